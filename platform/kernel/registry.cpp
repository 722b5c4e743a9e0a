// The registry over a text file in the Windows folder.
#include "platform/kernel/registry.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/kernel/config_file.h"
#include "platform/kernel/error.h"
#include "platform/kernel/handle_table.h"
#include "platform/kernel/profile.h"
#include "platform/kernel/text.h"

namespace {

// Keeps the registry as one text file and answers the Reg calls from it. Each operation on a key
// takes the folder lock, has Load parse the file into a Hive, works on that copy and, if it
// changed something, has Save write all of it back. OpenKey and WithKey carry this sequence for
// most calls, while RegDeleteKeyA runs it itself. A handle holds just a key's path, so nothing in
// memory is shared between calls and the path is looked up anew each time. Lookups go by
// upper-cased names, while the spelling is kept beside them.
struct Value {
  std::string name;  // as first written; "" is the default value
  DWORD type = REG_SZ;
  std::string data;  // raw bytes; strings without their NUL
  bool derived = false;  // made from the settings on load, never stored
};

// The map that holds a Key is indexed by the upper-cased path; this copy keeps the case for the
// file and for enumeration.
struct Key {
  std::string path;  // full path as first written, "HKEY_...\a\b"
  std::map<std::string, Value> values;  // by upper-cased name
};

// Keys by upper-cased full path.
using Hive = std::map<std::string, Key>;

std::string Upper(const std::string& text) {
  std::string result = text;
  for (char& c : result) c = static_cast<char>(AnsiToUpper(static_cast<unsigned char>(c)));
  return result;
}

// Null means "not a predefined key", and callers use it as that test as well as for the name.
const char* RootName(HKEY key) {
  if (key == HKEY_CLASSES_ROOT) return "HKEY_CLASSES_ROOT";
  if (key == HKEY_CURRENT_USER) return "HKEY_CURRENT_USER";
  if (key == HKEY_LOCAL_MACHINE) return "HKEY_LOCAL_MACHINE";
  if (key == HKEY_USERS) return "HKEY_USERS";
  if (key == HKEY_CURRENT_CONFIG) return "HKEY_CURRENT_CONFIG";
  return nullptr;
}

// What an opened HKEY refers to. It has no pointer to a Key, because the Hive it was found in is
// gone when the call returns.
class KeyObject : public kernel_internal::KernelObject {
 public:
  std::string path;
};

// The full path of an open or predefined key; false for a bad handle.
bool PathOf(HKEY key, std::string& path) {
  // Predefined keys are constants that were never registered as handles, so they are recognised
  // before the handle lookup.
  if (const char* root = RootName(key)) {
    path = root;
    return true;
  }
  auto object = kernel_internal::LookupHandleAs<KeyObject>(reinterpret_cast<HANDLE>(key));
  if (!object) return false;
  path = object->path;
  return true;
}

// Joins a sub-key path (backslashes, no empty parts) to a key path.
std::string Join(const std::string& base, LPCSTR sub_key) {
  std::string path = base;
  if (!sub_key) return path;
  std::string part;
  for (const char* p = sub_key;; ++p) {
    // The end of the string counts as a separator, so the last part is added too. Empty parts are
    // dropped: "a\\b\" below HKEY_USERS gives "HKEY_USERS\a\b".
    if (*p == '\\' || *p == '\0') {
      if (!part.empty()) path += "\\" + part;
      part.clear();
      if (!*p) break;
    } else {
      part += *p;
    }
  }
  return path;
}

std::string FilePath() { return kernel_internal::NativeWindowsFolder() + "/registry.reg"; }

std::string Escape(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '\\' || c == '"') out += '\\';
    // Load cuts the file at each '\n' before it looks at quotes, so a raw one inside a string
    // would break the entry in two.
    if (c == '\n' || c == '\r') {
      out += c == '\n' ? "\\n" : "\\r";
      continue;
    }
    out += c;
  }
  return out + "\"";
}

// Expects i on the opening quote and leaves it one past the closing quote, where the caller reads
// on. False when either quote is missing.
bool Unescape(const std::string& text, size_t& i, std::string& out) {
  if (i >= text.size() || text[i] != '"') return false;
  out.clear();
  for (++i; i < text.size(); ++i) {
    if (text[i] == '"') {
      ++i;
      return true;
    }
    if (text[i] == '\\' && i + 1 < text.size()) {
      ++i;
      // Only n and r have a meaning of their own; any other character after a backslash stands for
      // itself, which covers the escaped quote and backslash.
      out += text[i] == 'n' ? '\n' : text[i] == 'r' ? '\r' : text[i];
    } else {
      out += text[i];
    }
  }
  return false;
}

void AddKey(Hive& hive, const std::string& path) {
  // Parents exist with their children.
  for (size_t slash = path.find('\\'); ; slash = path.find('\\', slash + 1)) {
    // For "A\b\c" the rounds add "A", "A\b" and "A\b\c"; in the last one slash is npos and substr
    // returns the whole path.
    const std::string prefix = path.substr(0, slash);
    auto& key = hive[Upper(prefix)];
    // Set only on a new entry, so a key keeps its first spelling when it is added again in another
    // case.
    if (key.path.empty()) key.path = prefix;
    if (slash == std::string::npos) break;
  }
}

void SetDefaultCommand(Hive& hive, const char* protocol) {
  const std::string path = std::string("HKEY_CLASSES_ROOT\\") + protocol + "\\shell\\open\\command";
  if (hive.count(Upper(path))) return;
  AddKey(hive, path);
  // Links open through the system's opener, WIN.INI [SHELL] OPENER.
  char opener[1024] = "";
  // This takes no folder lock, which matters because the callers of Load already hold the one for
  // the registry file.
  GetProfileStringA("SHELL", "OPENER", "xdg-open", opener, sizeof opener);
  // The default above covers only a missing entry. "OPENER=" with nothing after it gives an empty
  // string and needs this second fallback.
  std::string program = opener[0] ? opener : "xdg-open";
  hive[Upper(path)].values[""] = Value{"", REG_SZ, program + " \"%1\"", true};
}

Hive Load() {
  Hive hive;
  std::string contents;
  DWORD error = 0;
  kernel_internal::ReadWholeFile(FilePath(), contents, &error);
  Key* current = nullptr;
  size_t start = 0;
  while (start < contents.size()) {
    size_t end = contents.find('\n', start);
    if (end == std::string::npos) end = contents.size();
    std::string line = contents.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Comments are not kept in the Hive, so the next Save leaves them out.
    if (line.empty() || line[0] == ';') continue;
    // As the two brackets differ, a match has at least two characters and size() - 2 cannot wrap.
    if (line[0] == '[' && line.back() == ']') {
      const std::string path = line.substr(1, line.size() - 2);
      AddKey(hive, path);
      // AddKey has just made this entry with its path, so the lookup finds it and does not insert
      // a bare one.
      current = &hive[Upper(path)];
      continue;
    }
    // Values before the first key header have no owner and are skipped.
    if (!current) continue;
    Value value;
    size_t i = 0;
    // "@" stands for the default value; its name stays empty.
    if (line[0] == '@') {
      i = 1;
    } else if (!Unescape(line, i, value.name)) {
      continue;
    }
    if (i >= line.size() || line[i] != '=') continue;
    ++i;
    const std::string rest = line.substr(i);
    if (!rest.empty() && rest[0] == '"') {
      size_t j = 0;
      if (!Unescape(rest, j, value.data)) continue;
      value.type = REG_SZ;
    } else if (rest.compare(0, 6, "dword:") == 0) {
      const DWORD number = static_cast<DWORD>(std::strtoul(rest.c_str() + 6, nullptr, 16));
      value.type = REG_DWORD;
      // The number is held as its four bytes in memory order, the form in which RegQueryValueExA
      // hands it out.
      value.data.assign(reinterpret_cast<const char*>(&number), sizeof number);
    } else if (rest.compare(0, 4, "hex(") == 0) {
      char* after = nullptr;
      value.type = static_cast<DWORD>(std::strtoul(rest.c_str() + 4, &after, 16));
      // strtoul stops at the first character that is no hex digit, which must begin "):". For
      // "hex(3):01,ff" the type is 3 and the bytes 01 and ff follow.
      if (!after || std::strncmp(after, "):", 2) != 0) continue;
      for (const char* p = after + 2; *p;) {
        char* next = nullptr;
        const unsigned long byte = std::strtoul(p, &next, 16);
        // No digits at this place ends the list, so the loop cannot stand still on a stray
        // character.
        if (next == p) break;
        value.data += static_cast<char>(byte);
        p = *next == ',' ? next + 1 : next;
      }
    } else {
      continue;
    }
    // When a name appears twice under a key, the later line wins.
    current->values[Upper(value.name)] = value;
  }
  SetDefaultCommand(hive, "http");
  SetDefaultCommand(hive, "https");
  SetDefaultCommand(hive, "mailto");
  return hive;
}

LONG Save(const Hive& hive) {
  std::string out = "; Registry of the platform layer\n";
  for (const auto& [upper, key] : hive) {
    // A root without values needs no header, since AddKey makes it again with its sub-keys. Other
    // empty keys are written, or they would be lost.
    if (key.values.empty() && key.path.find('\\') == std::string::npos) continue;
    out += "\n[" + key.path + "]\n";
    for (const auto& [value_upper, value] : key.values) {
      if (value.derived) continue;
      out += value.name.empty() ? "@" : Escape(value.name);
      out += "=";
      if (value.type == REG_SZ) {
        out += Escape(value.data);
      } else if (value.type == REG_DWORD && value.data.size() == 4) {
        DWORD number;
        std::memcpy(&number, value.data.data(), 4);
        char text[16];
        std::snprintf(text, sizeof text, "dword:%08x", number);
        out += text;
      } else {
        char text[16];
        // Carries the type number, so types without a notation of their own, REG_EXPAND_SZ and
        // REG_MULTI_SZ among them, come back unchanged from Load.
        std::snprintf(text, sizeof text, "hex(%x):", value.type);
        out += text;
        for (size_t i = 0; i < value.data.size(); ++i) {
          // The comma comes before each byte but the first. The cast keeps bytes from 0x80 up from
          // printing as eight digits.
          std::snprintf(text, sizeof text, i ? ",%02x" : "%02x", static_cast<unsigned char>(value.data[i]));
          out += text;
        }
      }
      out += "\n";
    }
  }
  DWORD error = 0;
  return kernel_internal::ReplaceWholeFile(FilePath(), out, &error) ? ERROR_SUCCESS
                                                                     : static_cast<LONG>(error);
}

// The upper-cased paths of the direct sub-keys of a key, in order.
std::vector<const Key*> Children(const Hive& hive, const std::string& path) {
  std::vector<const Key*> children;
  // The closing backslash keeps "A\BC" from passing as a child of "A\B".
  const std::string prefix = Upper(path) + "\\";
  // The map is sorted, so the paths with this prefix lie next to each other and the first one
  // without it ends the search. The pointers collected hold only while the hive lives and these
  // entries stay.
  for (auto it = hive.lower_bound(prefix); it != hive.end() && it->first.compare(0, prefix.size(), prefix) == 0; ++it) {
    if (it->first.find('\\', prefix.size()) == std::string::npos) children.push_back(&it->second);
  }
  return children;
}

bool IsString(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ; }

// True when a sub-key path can be a section of the file: no line break or
// "]" in it, and no empty part (a leading or doubled "\"); one trailing
// "\" is allowed.
bool IsStorableSubKey(LPCSTR sub_key) {
  if (!sub_key) return true;
  const std::string_view path = sub_key;
  if (path.find_first_of("\r\n]") != std::string_view::npos) return false;
  if (!path.empty() && path.front() == '\\') return false;
  return path.find("\\\\") == std::string_view::npos;
}

LONG OpenKey(HKEY parent, LPCSTR sub_key, PHKEY result, bool create, LPDWORD disposition) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  // Needed only for creation, where the path becomes a line of the file. Opening merely looks the
  // path up.
  if (create && !IsStorableSubKey(sub_key)) return ERROR_INVALID_PARAMETER;
  std::string base;
  if (!PathOf(parent, base)) return ERROR_INVALID_HANDLE;
  const std::string path = Join(base, sub_key);
  const std::string file = FilePath();
  // Covers the load, the test and the save, so two processes creating the same key cannot both
  // find it missing.
  kernel_internal::FolderLock lock(file);
  Hive hive = Load();
  // A predefined key without a sub-key counts as existing even when the file has no entry for it.
  const bool exists = RootName(parent) && path == base ? true : hive.count(Upper(path)) > 0;
  if (!exists) {
    if (!create) return ERROR_FILE_NOT_FOUND;
    AddKey(hive, path);
    // A failed save returns before a handle is made, so the caller is left with the null result
    // and an untouched disposition.
    if (const LONG saved = Save(hive); saved != ERROR_SUCCESS) return saved;
  }
  if (disposition) *disposition = exists ? REG_OPENED_EXISTING_KEY : REG_CREATED_NEW_KEY;
  auto object = std::make_shared<KeyObject>();
  object->path = path;
  *result = reinterpret_cast<HKEY>(kernel_internal::RegisterHandle(object));
  return ERROR_SUCCESS;
}

// Runs `work` on the hive entry of an open key; saves when it says so.
template <class Work>
LONG WithKey(HKEY key, bool writes, Work work) {
  std::string path;
  if (!PathOf(key, path)) return ERROR_INVALID_HANDLE;
  kernel_internal::FolderLock lock(FilePath());
  Hive hive = Load();
  auto it = hive.find(Upper(path));
  if (it == hive.end()) {
    // An opened key without an entry was deleted after its handle was made. A predefined key may
    // simply have nothing stored yet, so it gets an empty entry to work on.
    if (!RootName(key)) return ERROR_KEY_DELETED;
    AddKey(hive, path);
    it = hive.find(Upper(path));
  }
  const LONG result = work(hive, it->second);
  // When work fails, its changes vanish with the local hive and the file stays as it was.
  if (writes && result == ERROR_SUCCESS) return Save(hive);
  return result;
}

LONG CopyName(const std::string& name, LPSTR buffer, LPDWORD size) {
  if (!size) return ERROR_INVALID_PARAMETER;
  // On entry size counts the NUL, on return it does not: "Run" needs at least 4 and reports 3. A
  // buffer that is too small also gets 3, so the caller must add one.
  if (!buffer || *size <= name.size()) {
    *size = static_cast<DWORD>(name.size());
    return ERROR_MORE_DATA;
  }
  std::memcpy(buffer, name.c_str(), name.size() + 1);
  *size = static_cast<DWORD>(name.size());
  return ERROR_SUCCESS;
}

LONG CopyData(const Value& value, LPDWORD type, LPBYTE data, LPDWORD size) {
  if (type) *type = value.type;
  // Strings are stored without their last NUL but handed out with it, so "abc" needs 4 bytes.
  const DWORD needed = static_cast<DWORD>(value.data.size() + (IsString(value.type) ? 1 : 0));
  if (!size) return data ? ERROR_INVALID_PARAMETER : ERROR_SUCCESS;
  // Without a buffer this is a question for the size and succeeds; a buffer that is too small gets
  // the same number with ERROR_MORE_DATA.
  if (!data) {
    *size = needed;
    return ERROR_SUCCESS;
  }
  if (*size < needed) {
    *size = needed;
    return ERROR_MORE_DATA;
  }
  std::memcpy(data, value.data.data(), value.data.size());
  if (IsString(value.type)) data[value.data.size()] = 0;
  *size = needed;
  return ERROR_SUCCESS;
}

}  // namespace

// The access rights are ignored, so a handle opened here for reading can also be used to write.
LONG RegOpenKeyExA(HKEY parent, LPCSTR sub_key, DWORD, REGSAM, PHKEY result) {
  return OpenKey(parent, sub_key, result, false, nullptr);
}

LONG RegOpenKeyA(HKEY parent, LPCSTR sub_key, PHKEY result) {
  return OpenKey(parent, sub_key, result, false, nullptr);
}

// Options, class, access rights and security attributes are ignored; only the path counts.
LONG RegCreateKeyExA(HKEY parent, LPCSTR sub_key, DWORD, LPSTR, DWORD, REGSAM, LPSECURITY_ATTRIBUTES,
                     PHKEY result, LPDWORD disposition) {
  return OpenKey(parent, sub_key, result, true, disposition);
}

LONG RegCreateKeyA(HKEY parent, LPCSTR sub_key, PHKEY result) {
  return OpenKey(parent, sub_key, result, true, nullptr);
}

LONG RegQueryValueExA(HKEY key, LPCSTR name, LPDWORD, LPDWORD type, LPBYTE data, LPDWORD size) {
  return WithKey(key, false, [&](Hive&, Key& entry) -> LONG {
    // A null name and an empty one both mean the default value.
    auto it = entry.values.find(Upper(name ? name : ""));
    if (it == entry.values.end()) return ERROR_FILE_NOT_FOUND;
    return CopyData(it->second, type, data, size);
  });
}

LONG RegSetValueExA(HKEY key, LPCSTR name, DWORD, DWORD type, const BYTE* data, DWORD size) {
  if (!data && size) return ERROR_INVALID_PARAMETER;
  return WithKey(key, true, [&](Hive&, Key& entry) -> LONG {
    Value value;
    value.name = name ? name : "";
    value.type = type;
    value.data.assign(reinterpret_cast<const char*>(data), size);
    // Takes off the one NUL that CopyData adds again. REG_MULTI_SZ keeps its inner NULs: "a", NUL,
    // "b", NUL, NUL loses the last and is read back as the same 5 bytes.
    if (IsString(type) && !value.data.empty() && value.data.back() == '\0') value.data.pop_back();
    if (type == REG_SZ || type == REG_EXPAND_SZ) value.data = value.data.c_str();  // up to the first NUL
    // Replaces the entry as a whole, so the spelling of the name comes from this call, as do type
    // and data.
    entry.values[Upper(value.name)] = value;
    return ERROR_SUCCESS;
  });
}

LONG RegDeleteKeyA(HKEY parent, LPCSTR sub_key) {
  // An empty name would join to the parent's own path and delete the parent.
  if (!sub_key || !*sub_key) return ERROR_BADKEY;
  std::string base;
  if (!PathOf(parent, base)) return ERROR_INVALID_HANDLE;
  const std::string path = Join(base, sub_key);
  kernel_internal::FolderLock lock(FilePath());
  Hive hive = Load();
  auto it = hive.find(Upper(path));
  if (it == hive.end()) return ERROR_FILE_NOT_FOUND;
  // Only a key without sub-keys can go, so a tree must be deleted from its leaves upward.
  if (!Children(hive, path).empty()) return ERROR_ACCESS_DENIED;
  hive.erase(it);
  // A default protocol command that is deleted stays deleted: keep an
  // empty key, so that the default does not return.
  if (Upper(path).rfind("HKEY_CLASSES_ROOT\\", 0) == 0 && path.find("\\shell\\open\\command") != std::string::npos) {
    AddKey(hive, path);
    hive[Upper(path)].values.clear();
  }
  return Save(hive);
}

LONG RegDeleteValueA(HKEY key, LPCSTR name) {
  return WithKey(key, true, [&](Hive&, Key& entry) -> LONG {
    // Not finding the name is an error result, which also keeps WithKey from saving.
    return entry.values.erase(Upper(name ? name : "")) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
  });
}

LONG RegEnumKeyExA(HKEY key, DWORD index, LPSTR name, LPDWORD name_size, LPDWORD, LPSTR key_class,
                   LPDWORD class_size, LPFILETIME last_write) {
  return WithKey(key, false, [&](Hive& hive, Key& entry) -> LONG {
    const std::vector<const Key*> children = Children(hive, entry.path);
    // The index counts the children in upper-cased order as the file stands now. With a, b, c,
    // deleting the one at 0 moves c to index 1, so a loop that deletes while counting up would
    // skip b.
    if (index >= children.size()) return ERROR_NO_MORE_ITEMS;
    const std::string& path = children[index]->path;
    if (key_class && class_size && *class_size) key_class[0] = '\0';
    // Neither a class nor a write time is stored, so both are reported as empty.
    if (class_size) *class_size = 0;
    if (last_write) *last_write = FILETIME{0, 0};
    return CopyName(path.substr(path.rfind('\\') + 1), name, name_size);
  });
}

LONG RegEnumValueA(HKEY key, DWORD index, LPSTR name, LPDWORD name_size, LPDWORD, LPDWORD type,
                   LPBYTE data, LPDWORD data_size) {
  return WithKey(key, false, [&](Hive&, Key& entry) -> LONG {
    if (index >= entry.values.size()) return ERROR_NO_MORE_ITEMS;
    // Values come in the order of their upper-cased names; the default value, with its empty name,
    // is first when it is set.
    auto it = entry.values.begin();
    std::advance(it, index);
    // The name goes first, and when it does not fit, type and data stay untouched so that the
    // caller can repeat the same index.
    const LONG named = CopyName(it->second.name, name, name_size);
    if (named != ERROR_SUCCESS) return named;
    return CopyData(it->second, type, data, data_size);
  });
}

LONG RegCloseKey(HKEY key) {
  // Predefined keys have no handle to release, so closing one does nothing and succeeds.
  if (RootName(key)) return ERROR_SUCCESS;
  // Checked before the release, so a handle that does not yield a KeyObject is refused and left
  // open.
  if (!kernel_internal::LookupHandleAs<KeyObject>(reinterpret_cast<HANDLE>(key))) return ERROR_INVALID_HANDLE;
  kernel_internal::ReleaseHandle(reinterpret_cast<HANDLE>(key));
  return ERROR_SUCCESS;
}
