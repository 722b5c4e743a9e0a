// Public interface of the settings sets and configuration dialogs.
#pragma once

#include "vorlan/settings/sort_dialog.h"

// Installs the entry-sort dialog as the engine's sort-dialog hook. Call
// once at start-up (static libraries drop unreferenced initialisers).
void InstallSortDialogHook();
