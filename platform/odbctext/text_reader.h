// The reader of delimited text files, shared by the text driver and by the
// exchange library's analysis of text sources.
//
// Decoding: a file's bytes become Windows-1252 text. A UTF-8 or UTF-16
// byte order mark decides the encoding; without one, bytes that are valid
// UTF-8 and hold at least one non-ASCII sequence are UTF-8, all others
// Windows-1252. A character that Windows-1252 cannot show becomes '?'.
//
// Splitting: a record is a line, ended by a line feed; carriage returns
// outside a quoted field are dropped. A field that starts with the text
// delimiter (blanks before it are allowed unless the separator is a blank)
// runs to its closing delimiter, with separators and line breaks inside;
// two delimiters inside stand for one, blanks after the closing one are
// dropped and other characters up to the separator are kept. A delimiter
// that is never closed does not swallow the rest of the file: that field,
// and every later one that starts with a delimiter, is read as unquoted.
// Unquoted fields are the bytes between separators as they stand. An empty
// record has no field; a record that ends with a separator ends with an
// empty field.
//
// All functions are pure or read one file; they are thread-safe.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace odbctext {

enum class TextEncoding {
  kWindows1252,
  kUtf8,                // valid UTF-8 without a byte order mark
  kUtf8WithMark,
  kUtf16LittleEndian,   // with its byte order mark
  kUtf16BigEndian,
};

// The encoding of a file's bytes, by the rules above.
TextEncoding DetectTextEncoding(std::string_view bytes);

// The bytes as Windows-1252 text, without the byte order mark. Never fails:
// an odd last byte of UTF-16 and every unpaired surrogate become '?'.
std::string DecodeToWindows1252(std::string_view bytes, TextEncoding* encoding = nullptr);

// Reads a whole file and decodes it. native_path is the file-system form
// (UTF-8); callers holding a Windows-1252 path convert it with
// NativePathFromAnsi. False, with text emptied, when the file cannot be
// opened or read or is 1 GiB or larger.
bool ReadTextFile(const std::string& native_path, std::string* text,
                  TextEncoding* encoding = nullptr);

struct DelimitedFormat {
  char separator = ';';       // 0: a record is one field
  char text_delimiter = '"';  // 0: no field is quoted
};

struct TextField {
  std::string value;    // without its delimiters, doubled ones made single
  bool quoted = false;  // the field started with the text delimiter
  int line = 0;         // line (from 1) on which the field starts
};

struct TextRecord {
  std::vector<TextField> fields;
  int line = 0;  // line (from 1) on which the record starts
};

// Reads the records of a text one after the other. The text must outlive
// the reader.
class DelimitedReader {
 public:
  DelimitedReader(std::string_view text, DelimitedFormat format);

  // The next record, also an empty one (no fields), into record, whose
  // buffers are reused. False when the text is used up. A text that ends
  // with a line feed ends with one empty record, as splitting at line feeds
  // gives.
  bool Next(TextRecord* record);

  // Like Next, but gives the record's own text (carriage returns outside
  // quotes dropped, delimiters kept) instead of its fields.
  bool NextText(std::string* record_text, int* line = nullptr);

 private:
  bool Scan(TextRecord* record, std::string* record_text);

  std::string_view text_;
  DelimitedFormat format_;
  size_t position_ = 0;
  int line_ = 1;
  bool finished_ = false;
  // The first position from which a delimiter was never closed; fields
  // starting with a delimiter at or after it are read as unquoted.
  size_t unclosed_from_ = std::string_view::npos;
};

// The records of a text as their own texts (see NextText).
std::vector<std::string> SplitRecordTexts(std::string_view text, DelimitedFormat format);

// The fields of one record's text (a text from SplitRecordTexts, or any
// line): the same rules, line breaks inside quotes included.
std::vector<TextField> SplitRecordFields(std::string_view record_text, DelimitedFormat format);

}  // namespace odbctext
