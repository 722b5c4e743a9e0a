// Public interface of the settings module: the settings sets, list and sort
// definitions and the dialogs the engine runs through its hooks. Each area
// has a header of its own, included here.
#pragma once

#include "vorlan/settings/config_entries.h"
#include "vorlan/settings/config_sets.h"
#include "vorlan/settings/data_field_page.h"
#include "vorlan/settings/embedded_settings.h"
#include "vorlan/settings/field_changes.h"
#include "vorlan/settings/filter_page.h"
#include "vorlan/settings/list_sort_definitions.h"
#include "vorlan/settings/password_dialog.h"
#include "vorlan/settings/settings_file.h"
#include "vorlan/settings/settings_pages.h"
#include "vorlan/settings/sort_dialog.h"
#include "vorlan/settings/string_lists.h"
#include "vorlan/settings/view_sort_page.h"
