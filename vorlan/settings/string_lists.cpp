// Stored form of field-name lists.
#include "vorlan/settings/string_lists.h"

#include <string>

#include "vorlan/BASE_SOURCE/serialize.h"

namespace {
constexpr int64_t kSmallestString = 4;  // the length alone
}  // namespace

void BaseFileReadStringList(TUSStrings& list, TBaseFile& file) {
  list.SetCount(0);
  uint8_t bytes[4];
  file.Read(bytes, 4);
  const int32_t count = static_cast<int32_t>(GetLE32(bytes));
  BaseFileCheckCount(file, count, kSmallestString);
  std::string text;
  for (int32_t i = 0; i < count; ++i) {
    BaseFileReadString(text, file);
    list.Add(text);
  }
}

void BaseFileWriteStringList(const TUSStrings& list, TBaseFile& file) {
  uint8_t bytes[4];
  PutLE32(bytes, static_cast<uint32_t>(list.GetCount()));
  file.Write(bytes, 4);
  for (int32_t i = 0; i < list.GetCount(); ++i) BaseFileWriteString(list.At(i), file);
}
