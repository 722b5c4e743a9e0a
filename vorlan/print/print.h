// Public interface of the print module: print layouts, .prn files and the
// table print-out. Each area has a header of its own, included here.
#pragma once

#include "vorlan/print/print_layout.h"
#include "vorlan/print/print_out.h"
#include "vorlan/print/print_units.h"
#include "vorlan/print/prn_file.h"
