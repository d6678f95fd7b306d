// Return codes of the legacy C API and of the Zod9 classes.
#pragma once

namespace Zod9 {

// Legacy codes: 0 or a handle on success.
constexpr int SND_NOTIMELEFT = -7;
constexpr int SND_INVALIDHANDLE = -8;
constexpr int SND_NOTHINGFREE = -9;
constexpr int SND_NOTINITIALIZED = -10;
constexpr int SND_QUEUEFULL = -13;
constexpr int SND_RESTOREUNINITIALIZED = -14;

// Results of the Zod9 classes.
constexpr int RESULT_OK = 0;
constexpr int RESULT_OUTOFMEMORY = -2;
constexpr int RESULT_INVALIDOBJECT = -4;
constexpr int RESULT_BUSY = -5;
constexpr int RESULT_ALREADYSETUP = -7;

// A legacy code in the Zod9 result space.
int ToResult(int legacyCode);

}  // namespace Zod9
