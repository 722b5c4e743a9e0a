// Public interface of the database engine: the database object model,
// field types, records, filters, the pool of open databases, the identity
// index, views and tree walks, sorting and linked databases.
#pragma once

#include "vorlan/engine/datatype.h"
#include "vorlan/engine/dbmanager.h"
#include "vorlan/engine/environment.h"
#include "vorlan/engine/extended.h"
#include "vorlan/engine/fieldinfo.h"
#include "vorlan/engine/filters.h"
#include "vorlan/engine/host_window.h"
#include "vorlan/engine/identity.h"
#include "vorlan/engine/items.h"
#include "vorlan/engine/links.h"
#include "vorlan/engine/number_text.h"
#include "vorlan/engine/pool.h"
#include "vorlan/engine/seams.h"
#include "vorlan/engine/sort.h"
#include "vorlan/engine/stored_form.h"
#include "vorlan/engine/text_compare.h"
#include "vorlan/engine/views.h"
