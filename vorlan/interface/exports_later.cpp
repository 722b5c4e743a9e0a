// Exports whose engine parts are not built yet: each checks its handle
// and answers its failure value.
#include <cctype>

#include "vorlan/interface/interface.h"

using namespace vorlan_interface;

namespace {

template <class Result>
Result Refuse(VORLAN_DB db, Result failure) {
  Enter(db);
  return failure;
}

}  // namespace

VORLAN_EXPORT int VORLAN_Export(VORLAN_DB db, const char*, const char*, PathMapperCallback, int,
                                int, int, int*, int, char**, char**, ImportFieldCallback) {
  const TExportLock lock;
  return Refuse(db, 0);
}
VORLAN_EXPORT int VORLAN_Import(VORLAN_DB db, const char*, const char*, PathMapperCallback,
                                ImportProgressCallback, const char*, int, int* count, int**, int,
                                char**, char**, ImportFieldCallback) {
  const TExportLock lock;
  if (count) *count = 0;
  return Refuse(db, 0);
}
VORLAN_EXPORT int VORLAN_ImportDir(VORLAN_DB db, const char*, int, int, int, const char**) {
  const TExportLock lock;
  return Refuse(db, 0);
}

VORLAN_EXPORT int VORLAN_ConfigDataFields(VORLAN_DB db, HWND, const char*, int) {
  const TExportLock lock;
  return Refuse(db, 0);
}
VORLAN_EXPORT int VORLAN_ConfigView(VORLAN_DB db, HWND, const char*, const char*, int) {
  const TExportLock lock;
  return Refuse(db, 0);
}

// The query text of the one condition "field equals value", as a filter
// row gives it. Refused input (a value that would not stay one condition,
// a link value that is no integer) gives null with code 11.
VORLAN_EXPORT const char* VORLAN_GetInternalParseString(VORLAN_DB db, int fieldIndex,
                                                        const char* value, int options) {
  return Guarded<const char*>(nullptr, true, 21, [&]() -> const char* {
    TDBManager* database = Enter(db);
    if (!database) return nullptr;
    TDBFieldInfo* field = database->GetField(fieldIndex);
    if (!field) return nullptr;
    const std::string text = value ? value : "";
    if (field->type.dataType == kDataTypeLink) {
      size_t at = (!text.empty() && (text[0] == '-' || text[0] == '+')) ? 1 : 0;
      bool digits = at < text.size();
      for (; at < text.size(); ++at) digits = digits && std::isdigit(static_cast<unsigned char>(text[at]));
      if (!digits) {
        SetCode(11);
        return nullptr;
      }
    }
    TDBFilterParts row;
    row.Connective = 0;
    row.FieldName = field->name;
    row.Condition = 2;
    row.Value = text;
    row.WholeWord = (options & 2) == 0 ? 1 : 0;
    row.CaseSensitive = (options & 4) == 0 ? 1 : 0;
    row.BeginsWith = (options & 8) != 0 ? 1 : 0;
    row.Wildcard = (options & 16) != 0 ? 1 : 0;
    std::string& buffer = State().parseBuffer;
    buffer.clear();
    if (!row.AppendQueryText(database, buffer, true, false)) {
      buffer.clear();
      SetCode(11);
      return nullptr;
    }
    return buffer.c_str();
  });
}
