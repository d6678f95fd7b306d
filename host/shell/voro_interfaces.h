// The game boundary lives with the framework, which the shell builds on.
#pragma once

#include "host/framework/voro_interfaces.h"
