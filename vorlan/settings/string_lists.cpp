// Stored form of field-name lists.
#include "vorlan/settings/string_lists.h"

#include <string>

#include "vorlan/BASE_SOURCE/record_io.h"

namespace {
// Stores string lists through records, the two file functions wrapping the same record routines so
// that both ways share one format.
constexpr int64_t kSmallestString = 4;  // the length alone
}  // namespace

void ReadStringList(TUSStrings& list, TRecordReader& record) {
  list.SetCount(0);
  const int32_t count = record.Int32();
  // Checked before the loop, so a damaged count cannot drive it: 1000 strings need at least 4000
  // more bytes.
  record.CheckCount(count, kSmallestString);
  std::string text;
  for (int32_t i = 0; i < count; ++i) {
    record.String(text);
    list.Add(text);
  }
}

void AppendStringList(const TUSStrings& list, TRecordWriter& record) {
  record.Int32(list.GetCount());
  for (int32_t i = 0; i < list.GetCount(); ++i) record.String(list.At(i));
}

void BaseFileReadStringList(TUSStrings& list, TBaseFile& file) {
  TRecordReader record(file);
  ReadStringList(list, record);
}

void BaseFileWriteStringList(const TUSStrings& list, TBaseFile& file) {
  TRecordWriter record;
  AppendStringList(list, record);
  record.WriteTo(file);
}
