// Decoding and splitting of delimited text files (see text_reader.h).
#include "platform/odbctext/text_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/kernel/text.h"

namespace odbctext {
namespace {

constexpr size_t kMaximumFileSize = size_t{1} << 30;

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Decodes the UTF-8 sequence at bytes[*at]; false (and *at unchanged) when
// it is malformed, overlong, a surrogate or beyond U+10FFFF.
bool DecodeUtf8(std::string_view bytes, size_t* at, char32_t* code_point) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
  const size_t i = *at;
  const unsigned char lead = byte(i);
  size_t length = 0;
  char32_t value = 0;
  unsigned char low = 0x80, high = 0xBF;  // range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, value = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, value = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, value = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return false;
  }
  if (i + length > bytes.size()) return false;
  if (byte(i + 1) < low || byte(i + 1) > high) return false;
  for (size_t k = 1; k < length; ++k) {
    if (!IsContinuation(byte(i + k))) return false;
    value = (value << 6) | (byte(i + k) & 0x3F);
  }
  *at = i + length;
  *code_point = value;
  return true;
}

std::string FromUtf8(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  size_t i = 0;
  while (i < bytes.size()) {
    const unsigned char byte = static_cast<unsigned char>(bytes[i]);
    if (byte < 0x80) {
      text.push_back(static_cast<char>(byte));
      ++i;
      continue;
    }
    char32_t code_point = 0;
    if (DecodeUtf8(bytes, &i, &code_point)) {
      text.push_back(static_cast<char>(AnsiCharFromUnicode(code_point)));
    } else {
      text.push_back('?');
      ++i;
    }
  }
  return text;
}

std::string FromUtf16(std::string_view bytes, bool big_endian) {
  std::string text;
  text.reserve(bytes.size() / 2 + 1);
  const auto unit = [&](size_t i) -> char32_t {
    const auto a = static_cast<unsigned char>(bytes[i]);
    const auto b = static_cast<unsigned char>(bytes[i + 1]);
    return big_endian ? (a << 8 | b) : (b << 8 | a);
  };
  size_t i = 0;
  while (i + 1 < bytes.size()) {
    const char32_t first = unit(i);
    i += 2;
    if (first >= 0xD800 && first <= 0xDBFF) {
      // A pair stands for a character beyond the code page: one '?'.
      if (i + 1 < bytes.size() && unit(i) >= 0xDC00 && unit(i) <= 0xDFFF) i += 2;
      text.push_back('?');
    } else if (first >= 0xDC00 && first <= 0xDFFF) {
      text.push_back('?');
    } else {
      text.push_back(static_cast<char>(AnsiCharFromUnicode(first)));
    }
  }
  if (i < bytes.size()) text.push_back('?');
  return text;
}

}  // namespace

TextEncoding DetectTextEncoding(std::string_view bytes) {
  if (bytes.starts_with("\xEF\xBB\xBF")) return TextEncoding::kUtf8WithMark;
  if (bytes.starts_with("\xFF\xFE")) return TextEncoding::kUtf16LittleEndian;
  if (bytes.starts_with("\xFE\xFF")) return TextEncoding::kUtf16BigEndian;
  bool non_ascii = false;
  size_t i = 0;
  while (i < bytes.size()) {
    if (static_cast<unsigned char>(bytes[i]) < 0x80) {
      ++i;
      continue;
    }
    char32_t code_point = 0;
    if (!DecodeUtf8(bytes, &i, &code_point)) return TextEncoding::kWindows1252;
    non_ascii = true;
  }
  return non_ascii ? TextEncoding::kUtf8 : TextEncoding::kWindows1252;
}

std::string DecodeToWindows1252(std::string_view bytes, TextEncoding* encoding) {
  const TextEncoding found = DetectTextEncoding(bytes);
  if (encoding) *encoding = found;
  switch (found) {
    case TextEncoding::kUtf8WithMark: return FromUtf8(bytes.substr(3));
    case TextEncoding::kUtf8: return FromUtf8(bytes);
    case TextEncoding::kUtf16LittleEndian: return FromUtf16(bytes.substr(2), false);
    case TextEncoding::kUtf16BigEndian: return FromUtf16(bytes.substr(2), true);
    case TextEncoding::kWindows1252: break;
  }
  return std::string(bytes);
}

bool ReadTextFile(const std::string& native_path, std::string* text, TextEncoding* encoding) {
  text->clear();
  const int fd = open(native_path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
      static_cast<unsigned long long>(info.st_size) >= kMaximumFileSize) {
    close(fd);
    return false;
  }
  std::string bytes(static_cast<size_t>(info.st_size), '\0');
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t got = read(fd, bytes.data() + done, bytes.size() - done);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += static_cast<size_t>(got);
  }
  close(fd);
  bytes.resize(done);  // a file that shrank while being read
  *text = DecodeToWindows1252(bytes, encoding);
  return true;
}

DelimitedReader::DelimitedReader(std::string_view text, DelimitedFormat format)
    : text_(text), format_(format), finished_(text.empty()) {
  if (format_.separator == '\n' || format_.separator == '\r') format_.separator = 0;
  if (format_.text_delimiter == format_.separator || format_.text_delimiter == '\n' ||
      format_.text_delimiter == '\r') {
    format_.text_delimiter = 0;
  }
}

bool DelimitedReader::Next(TextRecord* record) { return Scan(record, nullptr); }

bool DelimitedReader::NextText(std::string* record_text, int* line) {
  const int start_line = line_;
  if (!Scan(nullptr, record_text)) return false;
  if (line) *line = start_line;
  return true;
}

bool DelimitedReader::Scan(TextRecord* record, std::string* record_text) {
  if (finished_) return false;
  const std::string_view text = text_;
  const size_t size = text.size();
  const char separator = format_.separator;
  const char delimiter = format_.text_delimiter;
  size_t p = position_;
  size_t count = 0;
  if (record) record->line = line_;
  if (record_text) record_text->clear();

  // Ends the record at p (a line feed or the end of the text).
  const auto finish = [&] {
    if (p < size) {
      ++p;  // the line feed
      ++line_;
    } else {
      finished_ = true;
    }
    position_ = p;
    if (record) record->fields.resize(count);
    return true;
  };

  size_t look = p;
  while (look < size && text[look] == '\r') ++look;
  if (look == size || text[look] == '\n') {
    p = look;
    return finish();
  }

  for (;;) {
    TextField* field = nullptr;
    if (record) {
      if (count == record->fields.size()) record->fields.emplace_back();
      field = &record->fields[count];
      field->value.clear();
      field->quoted = false;
      field->line = line_;
    }
    ++count;
    const size_t field_start = p;
    const int field_line = line_;
    const size_t text_mark = record_text ? record_text->size() : 0;

    size_t q = p;
    if (delimiter && separator != ' ') {
      while (q < size && text[q] == ' ') ++q;
    }
    bool quoted = delimiter && q < size && text[q] == delimiter && q < unclosed_from_;
    if (quoted) {
      size_t r = q + 1;
      bool closed = false;
      while (r < size) {
        size_t run = r;
        while (run < size && text[run] != delimiter) {
          if (text[run] == '\n') ++line_;
          ++run;
        }
        if (field) field->value.append(text, r, run - r);
        if (run == size) break;
        if (run + 1 < size && text[run + 1] == delimiter) {
          if (field) field->value.push_back(delimiter);
          r = run + 2;
          continue;
        }
        r = run + 1;
        closed = true;
        break;
      }
      if (closed) {
        if (record_text) record_text->append(text, field_start, r - field_start);
        p = r;
        while (p < size && text[p] == ' ' && separator != ' ') ++p;
        if (record_text) record_text->append(p - r, ' ');
        if (field) field->quoted = true;
      } else {
        // Never closed: read the field again as unquoted.
        unclosed_from_ = q;
        line_ = field_line;
        p = field_start;
        if (field) field->value.clear();
        if (record_text) record_text->resize(text_mark);
        quoted = false;
      }
    }
    // Unquoted text, or what follows a closing delimiter.
    while (p < size) {
      size_t run = p;
      while (run < size && text[run] != '\n' && text[run] != '\r' &&
             !(separator && text[run] == separator)) {
        ++run;
      }
      if (field) field->value.append(text, p, run - p);
      if (record_text) record_text->append(text, p, run - p);
      p = run;
      if (p < size && text[p] == '\r') {
        ++p;  // dropped outside quotes
        continue;
      }
      break;
    }
    if (p < size && separator && text[p] == separator) {
      if (record_text) record_text->push_back(separator);
      ++p;
      continue;  // another field follows, perhaps an empty last one
    }
    return finish();
  }
}

std::vector<std::string> SplitRecordTexts(std::string_view text, DelimitedFormat format) {
  std::vector<std::string> records;
  DelimitedReader reader(text, format);
  std::string record;
  while (reader.NextText(&record)) records.push_back(record);
  return records;
}

std::vector<TextField> SplitRecordFields(std::string_view record_text, DelimitedFormat format) {
  DelimitedReader reader(record_text, format);
  TextRecord record;
  std::vector<TextField> fields;
  // A record's text holds no unquoted line feed, so the first record is all
  // of it; any further one (a caller's line with line feeds) is appended.
  while (reader.Next(&record)) {
    for (TextField& field : record.fields) fields.push_back(std::move(field));
  }
  return fields;
}

}  // namespace odbctext
