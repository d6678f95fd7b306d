// Movie file names as the runtime keeps them: without the ".swf" the host
// and the scripts may give (compared without regard to case).
#pragma once

#include <cstddef>

namespace KivStageNames {

constexpr size_t kMaxMovieName = 512;

// `name` without a trailing ".swf", in `buffer` when it had one (cut to the
// buffer); null stays null.
const char* WithoutSwf(const char* name, char* buffer, size_t size);

}  // namespace KivStageNames
