// The batch settings file: encoding, a bounded parser, and the crash-safe
// write.
#include "kelmora/batch_settings.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>

#include "kelmora/target_files.h"
#include "platform/kernel/kernel.h"

namespace kelmora {

namespace {

// Settings files are small; a larger file is no settings file.
constexpr long kMaximumSettingsSize = 16 << 20;

// Writes the low byte first, whatever the machine's byte order: 300 in 4 bytes becomes 2C 01 00
// 00.
void PutInt(std::string& out, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
}
void PutText(std::string& out, const CString& text) {
  PutInt(out, static_cast<uint32_t>(text.GetLength()), 4);
  out.append(text.GetString(), static_cast<size_t>(text.GetLength()));
}

// Reads forward through the bytes, which it only refers to, so they must outlive it. at_ never
// passes the end, which keeps every size() - at_ from wrapping. After a false result the position
// is not meaningful and the caller gives up.
class Parser {
 public:
  explicit Parser(const std::string& bytes) : bytes_(bytes) {}
  bool Int(int bytes, int32_t& value) {
    if (bytes_.size() - at_ < static_cast<size_t>(bytes)) return false;
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(bytes_[at_ + static_cast<size_t>(i)]);
    at_ += static_cast<size_t>(bytes);
    // Two bytes are sign-extended, so F9 FF gives -7; one byte stays 0 to 255. A four-byte value
    // with its top bit set turns negative, which Text and Count refuse.
    value = bytes == 1 ? static_cast<int32_t>(v) : bytes == 2 ? static_cast<int16_t>(v) : static_cast<int32_t>(v);
    return true;
  }
  bool Text(CString& text) {
    int32_t length = 0;
    if (!Int(4, length) || length < 0 || static_cast<size_t>(length) > bytes_.size() - at_) return false;
    text = CString(bytes_.substr(at_, static_cast<size_t>(length)));
    at_ += static_cast<size_t>(length);
    return true;
  }
  // A count of items of at least `itemSize` bytes each that can be there.
  bool Count(int32_t& count, size_t itemSize) {
    // Dividing the bytes left by the item size bounds the count before anything is allocated: with
    // 10 bytes left and items of 4, at most 2 pass.
    return Int(4, count) && count >= 0 && static_cast<size_t>(count) <= (bytes_.size() - at_) / itemSize;
  }

 private:
  const std::string& bytes_;
  size_t at_ = 0;
};

}  // namespace

// The order must match DecodeBatchSettings exactly, since the file carries no tags. The count is
// repeated before names, types and contents because the decoder reads each list with its own.
std::string EncodeBatchSettings(const CBatchSettings& s) {
  std::string out;
  PutInt(out, s.m_ByIds ? 1 : 0, 1);
  PutInt(out, s.m_Underscores ? 1 : 0, 1);
  for (const CString* text : {&s.m_SourceDefinition, &s.m_TargetDefinition, &s.m_SourceFolder, &s.m_TargetFolder,
                              &s.m_SourceIdField, &s.m_TargetIdField})
    PutText(out, *text);
  const uint32_t n = static_cast<uint32_t>(s.m_Fields.size());
  PutInt(out, n, 4);
  for (const CBatchField& f : s.m_Fields) PutText(out, f.m_Name);
  PutInt(out, n, 4);
  for (const CBatchField& f : s.m_Fields) PutInt(out, static_cast<uint16_t>(f.m_Type), 2);
  PutInt(out, n, 4);
  for (const CBatchField& f : s.m_Fields) PutText(out, f.m_Content);
  return out;
}

// Fills a local object and assigns it only at the end, which keeps the caller's settings on
// failure. Bytes after the last content are ignored.
bool DecodeBatchSettings(const std::string& bytes, CBatchSettings& settings) {
  Parser p(bytes);
  CBatchSettings s;
  int32_t method = 0, underscores = 0;
  if (!p.Int(1, method) || !p.Int(1, underscores)) return false;
  s.m_ByIds = method != 0;
  s.m_Underscores = underscores != 0;
  for (CString* text : {&s.m_SourceDefinition, &s.m_TargetDefinition, &s.m_SourceFolder, &s.m_TargetFolder,
                        &s.m_SourceIdField, &s.m_TargetIdField})
    if (!p.Text(*text)) return false;
  int32_t names = 0, types = 0, contents = 0;
  // Even an empty text takes 4 bytes for its length, hence the item size.
  if (!p.Count(names, 4)) return false;
  s.m_Fields.resize(static_cast<size_t>(names));
  for (CBatchField& f : s.m_Fields)
    if (!p.Text(f.m_Name)) return false;
  if (!p.Count(types, 2)) return false;
  for (int32_t i = 0; i < types; ++i) {
    int32_t type = 0;
    if (!p.Int(2, type)) return false;
    // Types beyond the number of names are still read, to reach the contents behind them, but
    // dropped.
    if (i < names) s.m_Fields[static_cast<size_t>(i)].m_Type = static_cast<int16_t>(type);
  }
  if (!p.Count(contents, 4)) return false;
  for (int32_t i = 0; i < contents; ++i) {
    CString content;
    if (!p.Text(content)) return false;
    if (i < names) s.m_Fields[static_cast<size_t>(i)].m_Content = content;
  }
  settings = s;
  return true;
}

bool ReadBatchSettings(const CString& path, CBatchSettings& settings) {
  FILE* in = std::fopen(NativePathFromAnsi(path.str()).c_str(), "rb");
  if (!in) return false;
  std::string bytes;
  char chunk[65536];
  size_t n = 0;
  bool ok = true;
  while ((n = std::fread(chunk, 1, sizeof chunk, in)) > 0) {
    bytes.append(chunk, n);
    // Checked after each chunk, so an oversized file is given up at most one chunk past the limit.
    if (bytes.size() > static_cast<size_t>(kMaximumSettingsSize)) {
      ok = false;
      break;
    }
  }
  // fread returns 0 at the end and on an error alike; ferror tells them apart.
  ok = ok && !std::ferror(in);
  std::fclose(in);
  return ok && DecodeBatchSettings(bytes, settings);
}

bool ReplaceFileContents(const CString& path, const std::string& bytes) {
  TTargetFiles& files = *TargetFiles();
  const std::string target = NativePathFromAnsi(path.str());
  // Lies in the target's folder, so the rename stays within one file system.
  const std::string beside = target + ".~neu";
  const int fd = files.Open(beside.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return false;
  // Synced before the rename, so the final name does not come to stand for data not yet on disk.
  bool ok = files.Write(fd, bytes.data(), bytes.size()) && files.Sync(fd);
  // Close stands first in the condition, so the descriptor is closed even after a failed write.
  ok = files.Close(fd) && ok;
  ok = ok && files.Rename(beside.c_str(), target.c_str());
  if (!ok) files.Remove(beside.c_str());
  return ok;
}

bool WriteBatchSettings(const CString& path, const CBatchSettings& settings) {
  return ReplaceFileContents(path, EncodeBatchSettings(settings));
}

}  // namespace kelmora
