// The registry of dialog templates, string tables and icon resources.
#include <map>
#include <memory>
#include <mutex>
#include <cstring>

#include "platform/user/internal.h"

namespace user_internal {
namespace {

// Keeps dialog templates, strings and icons in maps keyed by module plus id or name, behind one
// mutex in a process-wide object that is created on first use and never destroyed. Registering
// replaces an entry with the same key. A lookup tries the given module, then the null module, then
// the first entry of any module with that id or name. Template and pixel data are copied into
// storage of their own, because lookups hand out pointers that are used after the lock is
// released.
struct Resources {
  std::mutex mutex;
  std::map<std::pair<HINSTANCE, std::string>, std::shared_ptr<DialogTemplate>> dialogs;
  std::map<std::pair<HINSTANCE, UINT>, std::string> strings;
  std::map<std::pair<HINSTANCE, int>, IconResource> icons;
  std::vector<std::shared_ptr<std::vector<uint32_t>>> pixels;
};

Resources& GetResources() {
  static Resources* resources = new Resources();
  return *resources;
}

// Both ways of writing an id meet in one key: MAKEINTRESOURCEA(102) and the text "#102" give
// "#102". Names are upper-cased, so "idd_about" finds "IDD_ABOUT".
std::string KeyOf(LPCSTR name) {
  if (!name) return {};
  // Tested before name[0] is read: such a value is a number in pointer form, not an address.
  if (IS_INTRESOURCE(name)) return "#" + std::to_string(reinterpret_cast<uintptr_t>(name));
  if (name[0] == '#') return name;
  std::string s = name;
  for (char& c : s) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

bool FindIconResource(HINSTANCE module, int id, IconResource* out) {
  Resources& r = GetResources();
  std::lock_guard<std::mutex> lock(r.mutex);
  auto it = r.icons.find({module, id});
  if (it == r.icons.end()) it = r.icons.find({nullptr, id});
  if (it == r.icons.end()) {
    for (auto& [key, icon] : r.icons)
      if (key.second == id) { *out = icon; return true; }
    return false;
  }
  *out = it->second;
  return true;
}

}  // namespace user_internal

using namespace user_internal;

void RegisterDialogTemplate(HINSTANCE module, const DialogTemplate& t) {
  Resources& r = GetResources();
  std::lock_guard<std::mutex> lock(r.mutex);
  // One copy serves both keys, so it lives until neither entry holds it.
  auto copy = std::make_shared<DialogTemplate>(t);
  if (t.id) r.dialogs[{module, KeyOf(MAKEINTRESOURCEA(t.id))}] = copy;
  if (!t.name.empty()) r.dialogs[{module, KeyOf(t.name.c_str())}] = copy;
}

const DialogTemplate* FindDialogTemplate(HINSTANCE module, LPCSTR name) {
  Resources& r = GetResources();
  std::lock_guard<std::mutex> lock(r.mutex);
  std::string key = KeyOf(name);
  auto it = r.dialogs.find({module, key});
  if (it == r.dialogs.end()) it = r.dialogs.find({nullptr, key});
  if (it == r.dialogs.end()) {
    for (auto& [k, t] : r.dialogs)
      if (k.second == key) return t.get();
    return nullptr;
  }
  return it->second.get();
}

void RegisterStringResources(HINSTANCE module, const StringResource* strings, size_t count) {
  Resources& r = GetResources();
  std::lock_guard<std::mutex> lock(r.mutex);
  for (size_t i = 0; strings && i < count; ++i)
    r.strings[{module, strings[i].id}] = strings[i].text ? strings[i].text : "";
}

void RegisterIconResource(HINSTANCE module, const IconResource& icon) {
  Resources& r = GetResources();
  std::lock_guard<std::mutex> lock(r.mutex);
  auto pixels = std::make_shared<std::vector<uint32_t>>(
      icon.pixels, icon.pixels + static_cast<size_t>(std::max(0, icon.width * icon.height)));
  // The buffer stays here even when its icon is replaced, so IconResource copies handed out
  // earlier keep valid pointers.
  r.pixels.push_back(pixels);
  IconResource stored = icon;
  stored.pixels = pixels->data();
  r.icons[{module, icon.id}] = stored;
}

int LoadStringA(HINSTANCE instance, UINT id, LPSTR buffer, int size) {
  Resources& r = GetResources();
  std::lock_guard<std::mutex> lock(r.mutex);
  auto it = r.strings.find({instance, id});
  if (it == r.strings.end()) it = r.strings.find({nullptr, id});
  if (it == r.strings.end()) {
    for (auto i = r.strings.begin(); i != r.strings.end(); ++i)
      if (i->first.second == id) { it = i; break; }
  }
  if (!buffer || size <= 0) return 0;
  buffer[0] = 0;
  // A missing id leaves an empty string in the buffer.
  if (it == r.strings.end()) return 0;
  // The size counts the terminator: with size 5, "Cancel" is cut to n = 4, giving "Canc" and a
  // return value of 4.
  int n = std::min<int>(size - 1, static_cast<int>(it->second.size()));
  std::memcpy(buffer, it->second.data(), static_cast<size_t>(n));
  buffer[n] = 0;
  return n;
}
