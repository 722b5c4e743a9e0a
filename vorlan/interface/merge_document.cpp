// Merged documents.
#include "vorlan/interface/merge_document.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/kernel/kernel_time.h"
#include "platform/kernel/text.h"
#include "vorlan/BASE_SOURCE/common_utils.h"

namespace vorlan_interface {

namespace {

// Windows-1252 lower-case map of every byte.
const std::array<unsigned char, 256>& LowerTable() {
  // Built on the first call and then shared; the language makes this initialisation of a local
  // static run once even with several threads.
  static const std::array<unsigned char, 256> table = [] {
    std::array<unsigned char, 256> t{};
    std::array<char, 256> bytes{};
    for (int i = 0; i < 256; ++i) bytes[static_cast<size_t>(i)] = static_cast<char>(i);
    // The length is passed explicitly, so the zero byte at index 0 does not end the conversion
    // early.
    CharLowerBuffA(bytes.data(), 256);
    for (int i = 0; i < 256; ++i) t[static_cast<size_t>(i)] = static_cast<unsigned char>(bytes[static_cast<size_t>(i)]);
    return t;
  }();
  return table;
}

// The length check comes first because text is a position inside a larger buffer; without it the
// loop could read past the end. An empty name matches everything, so callers must exclude it.
bool StartsWithNoCase(const char* text, size_t length, const std::string& name) {
  if (name.size() > length) return false;
  const auto& lower = LowerTable();
  for (size_t i = 0; i < name.size(); ++i)
    if (lower[static_cast<unsigned char>(text[i])] != lower[static_cast<unsigned char>(name[i])])
      return false;
  return true;
}

bool WriteWhole(const std::string& path, const std::string& bytes) {
  const std::string native = NativePathFromAnsi(path);
  // With O_NOFOLLOW the open fails when the last path component is a symbolic link.
  const int fd = open(native.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  // The mode given to open applies only to a newly created file; this also narrows an existing one
  // to 0600.
  bool ok = fchmod(fd, 0600) == 0;
  size_t done = 0;
  while (ok && done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // A result of 0 counts as failure, since done would not advance and the loop would never end.
    if (n <= 0) ok = false;
    else done += static_cast<size_t>(n);
  }
  // close may report a write error held back until then, so its result counts too.
  if (close(fd) != 0) ok = false;
  // A file that existed before is removed as well; its old content went with O_TRUNC.
  if (!ok) unlink(native.c_str());
  return ok;
}

}  // namespace

TTemplateKind TemplateKindOf(const char* templatePath) {
  const std::string path = templatePath ? templatePath : "";
  if (EndsWithNoCase(path, ".rtf")) return TTemplateKind::Rtf;
  // ".shtml" needs its own test, as it does not end in ".html".
  if (EndsWithNoCase(path, ".htm") || EndsWithNoCase(path, ".shtml") ||
      EndsWithNoCase(path, ".html"))
    return TTemplateKind::Html;
  return TTemplateKind::Text;
}

std::string TranslateValue(const std::string& value, TTemplateKind kind) {
  if (kind == TTemplateKind::Text) return value;
  std::string out;
  out.reserve(value.size() + value.size() / 8);
  for (char c : value) {
    // Dropping the carriage return makes "\r\n" one break; a lone one vanishes.
    if (c == '\r') continue;
    if (kind == TTemplateKind::Rtf) {
      if (c == '\\' || c == '{' || c == '}') {
        out += '\\';
        out += c;
      } else if (c == '\n') {
        // The blank ends the control word, so text that follows is not read as part of it.
        out += "\\par ";
      } else {
        out += c;
      }
    } else {
      switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\n': out += "<br>"; break;
        default: out += c;
      }
    }
  }
  return out;
}

std::string MergeText(const std::string& templateText,
                      const std::vector<std::pair<std::string, std::string>>& fields,
                      const std::string& dateText) {
  static const std::string kDate = "DATE";
  std::string out;
  out.reserve(templateText.size() + templateText.size() / 4);
  const char* text = templateText.data();
  const size_t size = templateText.size();
  size_t at = 0;
  while (at < size) {
    const void* found = std::memchr(text + at, '$', size - at);
    // Without a further "$" this is size: the rest of the template is copied and the loop ends.
    const size_t dollar = found ? static_cast<size_t>(static_cast<const char*>(found) - text) : size;
    out.append(text + at, dollar - at);
    if (dollar >= size) break;
    const char* after = text + dollar + 1;
    const size_t rest = size - dollar - 1;
    const std::pair<std::string, std::string>* best = nullptr;
    for (const auto& field : fields) {
      // An empty name would match at every "$" and swallow it.
      if (field.first.empty()) continue;
      // Only a strictly longer name replaces best, so the first of equal names wins. With fields
      // "Name" and "Name2", "$Name2" takes the second, while "$Names" gives the value of "Name"
      // followed by "s".
      if ((!best || field.first.size() > best->first.size()) && StartsWithNoCase(after, rest, field.first))
        best = &field;
    }
    if (best) {
      out += best->second;
      at = dollar + 1 + best->first.size();
    } else if (StartsWithNoCase(after, rest, kDate)) {
      out += dateText;
      at = dollar + 1 + kDate.size();
    } else {
      // Only the "$" itself is consumed, so "$$Name" gives "$" and then the value.
      out += '$';
      at = dollar + 1;
    }
  }
  return out;
}

std::string MergeDateText() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  char text[32];
  // 5 March 2024 gives "05.03.2024". Three 16-bit numbers, two dots and the zero need at most 18
  // bytes.
  std::snprintf(text, sizeof text, "%02d.%02d.%d", now.wDay, now.wMonth, now.wYear);
  return text;
}

bool MergeDocument(TDBManager* database, EntryId entry, const char* templatePath,
                   const std::string& templateText, const char* outputPath) {
  if (!database || !outputPath || !*outputPath) return false;
  const TTemplateKind kind = TemplateKindOf(templatePath);
  std::vector<std::pair<std::string, std::string>> fields;
  const int count = database->GetFieldCount();
  fields.reserve(static_cast<size_t>(count));
  std::string shown;
  for (int i = 0; i < count; ++i) {
    const TDBFieldInfo* field = database->GetField(i);
    if (!field) continue;
    // shown is reused for every field; clearing it keeps the previous value from carrying over.
    shown.clear();
    database->GetDisplayValue(entry, field, false, shown, true, true);
    // Only values are translated, so the template's own markup stays as it is.
    fields.emplace_back(field->name, TranslateValue(shown, kind));
  }
  // The merge is finished in memory before the output is opened and truncated.
  return WriteWhole(outputPath, MergeText(templateText, fields, MergeDateText()));
}

}  // namespace vorlan_interface
