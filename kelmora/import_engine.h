// The import engine's lists that the wizard pages share with it.
#pragma once

#include <vector>

#include "platform/mfc/mfc_string.h"

namespace kelmora {

// The SQL types of the source fields, in their order.
std::vector<int>& SourceColumnTypes();
// The columns of a MySQL source as its column callback reported them.
std::vector<CString>& MySqlColumnNames();
std::vector<int>& MySqlColumnTypes();

}  // namespace kelmora
