// The folder of the host's own program, where the library, the options
// file and the sample data are looked for ("." when it cannot be read).
#pragma once

#include <string>

std::string ExecutableDirectory();
