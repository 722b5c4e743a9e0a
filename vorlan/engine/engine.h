// Public interface of the database engine: the database object model,
// field types, records, filters, the pool of open databases and the
// identity index.
#pragma once

#include "vorlan/engine/datatype.h"
#include "vorlan/engine/dbmanager.h"
#include "vorlan/engine/environment.h"
#include "vorlan/engine/extended.h"
#include "vorlan/engine/fieldinfo.h"
#include "vorlan/engine/filters.h"
#include "vorlan/engine/identity.h"
#include "vorlan/engine/items.h"
#include "vorlan/engine/number_text.h"
#include "vorlan/engine/pool.h"
#include "vorlan/engine/seams.h"
#include "vorlan/engine/stored_form.h"
#include "vorlan/engine/text_compare.h"
