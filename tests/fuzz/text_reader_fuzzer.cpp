// Decodes arbitrary bytes and splits them as a delimited text, with the
// separator and text delimiter taken from the first two bytes: every
// record's line lies within the text, and splitting a record's own text
// again gives as many fields as reading it did, unless a delimiter was
// left open. The text also goes through the schema.ini reader, and every
// field through the typed-value readers.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <string>

#include "platform/odbctext/schema_ini.h"
#include "platform/odbctext/text_reader.h"
#include "platform/odbctext/text_values.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > (1 << 16)) return 0;
  const odbctext::DelimitedFormat format{static_cast<char>(data[0]), static_cast<char>(data[1])};
  const std::string text = odbctext::DecodeToWindows1252(
      std::string_view(reinterpret_cast<const char*>(data) + 2, size - 2));
  const int lines = 1 + static_cast<int>(std::count(text.begin(), text.end(), '\n'));

  odbctext::DelimitedReader fields_reader(text, format);
  odbctext::DelimitedReader text_reader(text, format);
  odbctext::TextRecord record;
  std::string record_text;
  const bool delimited = text.find(format.text_delimiter) != std::string::npos;
  while (fields_reader.Next(&record)) {
    if (!text_reader.NextText(&record_text)) abort();
    if (record.line < 1 || record.line > lines) abort();
    size_t length = 0;
    for (const odbctext::TextField& field : record.fields) {
      if (field.line < record.line || field.line > lines) abort();
      length += field.value.size();
      odbctext::ParseTextInteger(field.value);
      odbctext::ParseTextFloat(field.value, format.separator);
      odbctext::ParseTextDate(field.value);
    }
    if (length > text.size()) abort();
    if (!delimited && odbctext::SplitRecordFields(record_text, format).size() != record.fields.size()) abort();
  }
  if (text_reader.NextText(&record_text)) abort();
  const odbctext::TextFileLayout layout = odbctext::ParseSchemaIni(text, "a.csv");
  if (layout.columns.size() > 4096) abort();
  return 0;
}
