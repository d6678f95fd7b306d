// The media tests play into the sound layer's null sink.
#include "tests/support/null_audio_environment.h"
