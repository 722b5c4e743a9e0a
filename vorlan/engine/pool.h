// The pool of open databases: owns every open TDBManager, hands out the
// handles that hosts hold and remembers the passwords that opened or saved
// each database path for the library's lifetime. One caller thread; no
// locks.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "vorlan/engine/dbmanager.h"

// A host's handle of an open database. Opaque: it is never dereferenced.
// Each database gets a handle of its own that is never given out again,
// so a closed database's handle is not found even when its memory is
// reused.
typedef struct TDBHandle__* TDBHandle;

struct TPassWordSessionEntry {
  std::string password;
  std::string path;
};

class TDBPoolManager {
 public:
  TDBPoolManager() = default;
  // Closes and destroys every listed database (CloseAll).
  ~TDBPoolManager();
  TDBPoolManager(const TDBPoolManager&) = delete;
  TDBPoolManager& operator=(const TDBPoolManager&) = delete;

  // Lists an in-memory database under the empty name, taking it; its
  // handle. A null database gives a null handle.
  TDBHandle Add(std::unique_ptr<TDBManager> database);
  // Lists database under name (blanks trimmed). When a database of that
  // name is listed already, its handle is returned and database stays with
  // the caller; otherwise the pool takes database (leaving it null).
  TDBHandle Add(const char* name, std::unique_ptr<TDBManager>& database);

  // The listed database of handle, or null; the handle is only compared.
  TDBManager* Find(TDBHandle handle) const;
  // The handle of a listed database, or null.
  TDBHandle FindHandle(const TDBManager* database) const;
  // The first database listed under a name of the same file (SameFileName).
  TDBManager* FindByName(const char* name) const;
  TDBHandle FindHandleByName(const char* name) const;

  // Takes the database out of the pool and destroys it (closing it). False
  // when the handle is not listed.
  bool Remove(TDBHandle handle);
  // Takes the database out of the pool and hands it to the caller without
  // destroying it; null when the handle is not listed.
  std::unique_ptr<TDBManager> Detach(TDBHandle handle);
  // Destroys every listed database, first to last, and empties the lists.
  void CloseAll();

  int GetCount() const { return static_cast<int>(entries_.size()); }
  // The handle at position, null outside 0..count-1.
  TDBHandle GetHandle(int position) const;
  // The name a database was listed under, "" when not listed.
  std::string GetName(TDBHandle handle) const;

  // Lists the database of handle under a new name (blanks trimmed), the
  // handle kept. False when the handle is not listed.
  bool Rename(TDBHandle handle, const char* name);

  // Remembered passwords, found by a path of the same file (SameFileName).
  int FindPassword(const char* path) const;
  // The remembered password of path, null when none.
  const std::string* GetPassword(const char* path) const;
  // Adds an entry for a new path or replaces the listed one's password.
  void SetPassword(const char* path, const char* password);

 private:
  struct Entry {
    std::unique_ptr<TDBManager> database;
    std::string name;
    uintptr_t handle;
  };
  int IndexOf(TDBHandle handle) const;
  TDBHandle Insert(std::unique_ptr<TDBManager> database, std::string name);

  std::vector<Entry> entries_;
  std::vector<TPassWordSessionEntry> passwords_;
  uintptr_t nextHandle_ = 1;
};

// Two names of one file: equal once blanks are trimmed, or naming the same
// device and inode. Case counts, as it does on this system.
bool SameFileName(const std::string& a, const std::string& b);

// The library's one pool, built on first use.
TDBPoolManager& DatabasePool();
