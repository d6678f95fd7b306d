// The viewer sound now lives in its own module below the shell.
#pragma once

#include "host/viewersound/viewer_sound.h"
