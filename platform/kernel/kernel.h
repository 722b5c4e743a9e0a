// Public interface of the kernel layer: the Windows kernel subset the
// project calls, on POSIX. Each area header documents its functions; this
// header includes them all.
#pragma once

#include "platform/kernel/win_types.h"
#include "platform/kernel/crt.h"
#include "platform/kernel/crypt.h"
#include "platform/kernel/error.h"
#include "platform/kernel/file.h"
#include "platform/kernel/handle.h"
#include "platform/kernel/kernel_time.h"
#include "platform/kernel/memory.h"
#include "platform/kernel/module.h"
#include "platform/kernel/profile.h"
#include "platform/kernel/registry.h"
#include "platform/kernel/system.h"
#include "platform/kernel/text.h"
#include "platform/kernel/thread.h"
