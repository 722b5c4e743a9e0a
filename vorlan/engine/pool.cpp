// The pool of open databases and the remembered passwords.
#include "vorlan/engine/pool.h"

#include <sys/stat.h>

#include "platform/kernel/kernel.h"

#include "vorlan/BASE_SOURCE/filesystem.h"
#include "vorlan/engine/environment.h"
#include "vorlan/engine/external_libraries.h"
#include "vorlan/engine/text_compare.h"

namespace {

// Rebuilds the opaque handle from the number an entry stores. Entries keep the plain integer, so
// lookups compare integers and nothing is read through the pointer. The value 0 would give the
// null handle, so numbering starts at 1.
TDBHandle ToHandle(uintptr_t value) { return reinterpret_cast<TDBHandle>(value); }

}  // namespace

bool SameFileName(const std::string& a, const std::string& b) {
  const std::string x = dbengine::TrimBlanks(a), y = dbengine::TrimBlanks(b);
  // Equal text matches without a look at the disk, so names of files that do not exist yet still
  // compare equal, and so do two empty names.
  if (x == y) return true;
  if (x.empty() || y.empty()) return false;
  struct stat sa, sb;
  // A name that stat cannot reach counts as a different file. Thus "a.dbd" and "./a.dbd" match by
  // device and inode once the file exists, but not before.
  if (::stat(NativeFileName(x.c_str()).c_str(), &sa) != 0) return false;
  if (::stat(NativeFileName(y.c_str()).c_str(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

TDBPoolManager::~TDBPoolManager() { CloseAll(); }

TDBHandle TDBPoolManager::Insert(std::unique_ptr<TDBManager> database, std::string name) {
  // Handles count up and are never reused; 2^64 of them do not run out.
  const uintptr_t handle = nextHandle_++;
  // Entries are appended, so positions follow the order of listing, and a search by name finds the
  // one listed earliest.
  entries_.push_back(Entry{std::move(database), std::move(name), handle});
  return ToHandle(handle);
}

TDBHandle TDBPoolManager::Add(std::unique_ptr<TDBManager> database) {
  if (database == nullptr) return nullptr;
  return Insert(std::move(database), std::string());
}

TDBHandle TDBPoolManager::Add(const char* name, std::unique_ptr<TDBManager>& database) {
  // The name is looked up before the null check, so a null database still gets the handle of an
  // entry listed under that name.
  const TDBHandle listed = FindHandleByName(name);
  if (listed != nullptr) return listed;
  if (database == nullptr) return nullptr;
  return Insert(std::move(database), dbengine::TrimBlanks(name != nullptr ? name : ""));
}

// The index holds only until the next change of entries_: erasing an entry moves all later ones
// down by one.
int TDBPoolManager::IndexOf(TDBHandle handle) const {
  const uintptr_t value = reinterpret_cast<uintptr_t>(handle);
  if (value == 0) return -1;
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i].handle == value) return static_cast<int>(i);
  }
  return -1;
}

// The pointer is borrowed. It stays good until the database is removed or closed; after Detach its
// life is up to the new owner.
TDBManager* TDBPoolManager::Find(TDBHandle handle) const {
  const int index = IndexOf(handle);
  return index < 0 ? nullptr : entries_[static_cast<size_t>(index)].database.get();
}

TDBHandle TDBPoolManager::FindHandle(const TDBManager* database) const {
  for (const Entry& entry : entries_) {
    // A null argument must be ruled out here, because CloseAll leaves an entry with a null
    // database listed while that database is being destroyed.
    if (database != nullptr && entry.database.get() == database) return ToHandle(entry.handle);
  }
  return nullptr;
}

TDBHandle TDBPoolManager::FindHandleByName(const char* name) const {
  const std::string wanted = name != nullptr ? name : "";
  for (const Entry& entry : entries_) {
    // Names whose text differs cost file system calls for each entry passed, so this is no lookup
    // for a tight loop.
    if (SameFileName(entry.name, wanted)) {
      return ToHandle(entry.handle);
    }
  }
  return nullptr;
}

TDBManager* TDBPoolManager::FindByName(const char* name) const {
  return Find(FindHandleByName(name));
}

std::unique_ptr<TDBManager> TDBPoolManager::Detach(TDBHandle handle) {
  const int index = IndexOf(handle);
  if (index < 0) return nullptr;
  // Ownership moves out before the erase; erasing an entry that still owned its database would
  // destroy it.
  std::unique_ptr<TDBManager> database = std::move(entries_[static_cast<size_t>(index)].database);
  entries_.erase(entries_.begin() + index);
  return database;
}

bool TDBPoolManager::Remove(TDBHandle handle) {
  std::unique_ptr<TDBManager> database = Detach(handle);
  // Destroyed after it left the pool.
  return database != nullptr;
}

void TDBPoolManager::CloseAll() {
  // The list is tested afresh on each round instead of being walked with an iterator, which a
  // change to the list during a close would invalidate.
  while (!entries_.empty()) {
    // Destroyed while its entry is still listed (the entry already
    // empty, so its handle finds nothing), then unlisted.
    entries_.front().database.reset();
    entries_.erase(entries_.begin());
  }
}

TDBHandle TDBPoolManager::GetHandle(int position) const {
  // The sign is checked before the cast, since -1 as size_t would be a huge index.
  if (position < 0 || position >= GetCount()) return nullptr;
  return ToHandle(entries_[static_cast<size_t>(position)].handle);
}

std::string TDBPoolManager::GetName(TDBHandle handle) const {
  const int index = IndexOf(handle);
  return index < 0 ? std::string() : entries_[static_cast<size_t>(index)].name;
}

bool TDBPoolManager::Rename(TDBHandle handle, const char* name) {
  const int index = IndexOf(handle);
  if (index < 0) return false;
  entries_[static_cast<size_t>(index)].name = dbengine::TrimBlanks(name != nullptr ? name : "");
  return true;
}

int TDBPoolManager::FindPassword(const char* path) const {
  for (size_t i = 0; i < passwords_.size(); ++i) {
    if (SameFileName(passwords_[i].path, path != nullptr ? path : "")) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

const std::string* TDBPoolManager::GetPassword(const char* path) const {
  const int index = FindPassword(path);
  // Points into passwords_, so a later SetPassword can change the text or, by adding an entry,
  // move it. Copy the string to keep it.
  return index < 0 ? nullptr : &passwords_[static_cast<size_t>(index)].password;
}

void TDBPoolManager::SetPassword(const char* path, const char* password) {
  const int index = FindPassword(path);
  // A null password is remembered as an empty one. GetPassword then returns a pointer to an empty
  // string, which differs from null for a path never set.
  const std::string text = password != nullptr ? password : "";
  if (index >= 0) {
    passwords_[static_cast<size_t>(index)].password = text;
    return;
  }
  // The path is stored as given, blanks included; SameFileName trims it at each comparison.
  passwords_.push_back(TPassWordSessionEntry{text, path != nullptr ? path : ""});
}

TDBPoolManager& DatabasePool() {
  // What closing databases at exit reaches must outlive the pool.
  EngineHooks();
  dbengine::EngineEnvironment();
  ExternalLibraries();
  RealFileSystem();  // a database still open at exit is saved through it
  // Function-local statics are destroyed in reverse order of construction. Being built after the
  // objects above, the pool goes first, and its destructor can still use them while it closes
  // databases.
  static TDBPoolManager pool;
  return pool;
}
