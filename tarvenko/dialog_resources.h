// The calculator's resources as data: dialogs 102 and 100, the string
// table and icon 128.
#pragma once

#include "platform/user/user.h"

// The main dialog's template (resource 102).
const DialogTemplate& MainDialogTemplate();
// The about box's template (resource 100).
const DialogTemplate& AboutDialogTemplate();

// Registers the templates, string 101 and icon 128 with the window layer
// for `module` (null: any module). Idempotent; thread-safe.
void RegisterCalculatorResources(HINSTANCE module);
