// The query text of a single filter row.
#include <cctype>

#include "vorlan/interface/interface.h"

using namespace vorlan_interface;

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
