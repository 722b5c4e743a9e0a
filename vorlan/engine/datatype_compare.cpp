// Comparison of two values of a field, as sorting and queries use it.
#include <cmath>

#include "vorlan/engine/datatype.h"
#include "vorlan/engine/fieldinfo.h"
#include "vorlan/engine/number_text.h"
#include "vorlan/engine/text_compare.h"

using dbengine::ParseExtended;
using dbengine::ParseInteger;
using dbengine::SplitText;

namespace {

// Orders two values of a field by the rules of its data type. CompareValues can first bring both
// texts into stored form, then turns numbers, yes/no values and dates into numeric keys for Sign,
// while text and links go to CompareSortText. The first key is also handed out through numberOut,
// which stays untouched for text, links, binary values and a null field.
template <class T>
int Sign(T a, T b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

long double NumberOf(std::string text) {
  for (char& c : text) {
    if (c == ',') c = '.';
  }
  long double value = 0;
  // A text that does not read as a number counts as 0 and so sorts level with "0".
  if (!ParseExtended(text.c_str(), value)) value = 0;
  return value;
}

// Gives each part its own decimal places, so comparing two keys compares year first and
// milliseconds last. For a date and time, "24.12.2023.8.30.5.250" becomes 20231224083005250.
long double DateNumberOf(const std::string& text, int16_t type) {
  std::vector<std::string> parts = SplitText(text, '.');
  // Pads short values with zeros and cuts long ones, so the loop below always finds seven parts.
  parts.resize(7, "0");
  long double value[7];
  for (int i = 0; i < 7; ++i) value[i] = ParseInteger(parts[i].c_str());
  // Parts foreign to the type are dropped. A date stored from the current time carries hours and
  // minutes, yet must equal the same day entered by hand.
  if (type == kDataTypeDate) {
    for (int i = 3; i < 7; ++i) value[i] = 0;
  } else if (type == kDataTypeTime) {
    for (int i = 0; i < 3; ++i) value[i] = 0;
  }
  // day, month, year, hour, minute, second, milliseconds
  return value[2] * 1e13L + value[1] * 1e11L + value[0] * 1e9L + value[3] * 1e7L + value[4] * 1e5L +
         value[5] * 1e3L + value[6];
}

}  // namespace

int CompareSortText(const char* text1, const char* text2, bool localeSort) {
  return localeSort ? dbengine::CompareTextLocale(text1, text2)
                    : dbengine::CompareTextExact(text1, text2);
}

int TDataTypeInfo::CompareValues(const TDBFieldInfo* field, const char* text1, const char* text2,
                                 bool convertFirst, bool localeSort, bool /*raw*/,
                                 long double* numberOut, TDBManager* database) {
  std::string first = text1 != nullptr ? text1 : "";
  std::string second = text2 != nullptr ? text2 : "";
  if (field == nullptr) return CompareSortText(first.c_str(), second.c_str(), localeSort);
  const TDataTypeInfo& type = field->type;
  // Without conversion, raw texts and plain copies compare alike.
  if (convertFirst) {
    // Converts from the caller's pointers, not from the copies, because the copies are the output.
    // A refused number leaves its copy empty.
    type.ConvertToStorage(text1, first, false, nullptr);
    type.ConvertToStorage(text2, second, false, nullptr);
  }
  switch (type.dataType) {
    case kDataTypeNumber: {
      const long double a = NumberOf(first);
      const long double b = NumberOf(second);
      if (numberOut != nullptr) *numberOut = a;
      return Sign(a, b);
    }
    case kDataTypeYesNo: {
      const int a = ParseInteger(first.c_str());
      const int b = ParseInteger(second.c_str());
      if (numberOut != nullptr) *numberOut = a;
      return Sign(a, b);
    }
    case kDataTypeDateTime:
    case kDataTypeDate:
    case kDataTypeTime: {
      const long double a = DateNumberOf(first, type.dataType);
      const long double b = DateNumberOf(second, type.dataType);
      if (numberOut != nullptr) *numberOut = a;
      return Sign(a, b);
    }
    case kDataTypeLink: {
      std::string shown1;
      std::string shown2;
      // Links sort by what the user sees, not by the stored entry id.
      CreateDisplayString(field, first.c_str(), shown1, true, false, database);
      CreateDisplayString(field, second.c_str(), shown2, true, false, database);
      return CompareSortText(shown1.c_str(), shown2.c_str(), localeSort);
    }
    case kDataTypeBinary:
      // Binary values are stored as empty text, so there is nothing to order.
      return 0;
    default:
      return CompareSortText(first.c_str(), second.c_str(), localeSort);
  }
}
