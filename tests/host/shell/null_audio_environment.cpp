// The shell tests start the viewer sound; it plays into the null sink.
#include "tests/support/null_audio_environment.h"
