// Public interface of the kernel layer: the Windows kernel subset the
// project calls, on POSIX.
#pragma once

#include "platform/kernel/win_types.h"
