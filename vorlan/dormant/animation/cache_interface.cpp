// TCacheInterface: the item list, the access tree walk that keeps the
// budget, and the swap file.
#include "vorlan/dormant/animation/cache_interface.h"

#include <cstdio>

#include "platform/kernel/crt.h"
#include "vorlan/BASE_SOURCE/common_utils.h"
#include "vorlan/BASE_SOURCE/serialize.h"

namespace {

// Holds the critical section for a scope, so it is left on each return path and also when a
// subclass's LoadItem, SaveItem or FreeItem throws. A critical section may be entered again by the
// thread that owns it, so nested use on one thread does not block.
class TLock {
 public:
  explicit TLock(CRITICAL_SECTION& section) : Section(section) { EnterCriticalSection(&Section); }
  ~TLock() { LeaveCriticalSection(&Section); }
  TLock(const TLock&) = delete;
  TLock& operator=(const TLock&) = delete;

 private:
  CRITICAL_SECTION& Section;
};

// A pointer as the traces print it.
int TraceId(const void* p) { return static_cast<int>(reinterpret_cast<intptr_t>(p)); }

}  // namespace

TCacheInterface::TCacheInterface(TFile* source, const char* name)
    : Source(source), Name(name == nullptr ? "" : name) {
  Items.reserve(101);
  InitializeCriticalSection(&Section);
}

TCacheInterface::~TCacheInterface() {
  if (!Items.empty()) DebugTrace("!You should call Flush before deleting TCacheInterface!\n");
  Items.clear();
  Index.clear();
  DeleteCriticalSection(&Section);
  // The swap file has to be closed before the delete below, because Windows does not let _unlink
  // remove a file that is still open.
  Swap.reset();
  if (!SwapName.empty() && FileExists(SwapName.c_str())) _unlink(SwapName.c_str());
}

void* TCacheInterface::GetFrameData(int32_t, int32_t) { return nullptr; }

// The same item may be added at several positions, which is why the index is a multimap. Each hit
// is checked against Items, and the first one that still names the item is returned.
int32_t TCacheInterface::FindPosition(void* item) const {
  const auto range = Index.equal_range(item);
  for (auto it = range.first; it != range.second; ++it) {
    if (InRange(it->second) && Items[static_cast<size_t>(it->second)].Item == item) return it->second;
  }
  return -1;
}

bool TCacheInterface::Add(uint32_t size, void* item, bool changed, int32_t position) {
  TLock lock(Section);
  TCacheInfo info;
  info.Size = size;
  info.Item = item;
  info.Changed = changed ? 1 : 0;
  info.Access.Item = item;
  info.Access.Resident = size != 0 ? 1 : 0;
  if (position < 0 || position >= GetCount()) {
    position = GetCount();
  } else {
    // Inserting moves the later items up by one, so their index entries must follow: with items at
    // 0, 1 and 2, an insert at 1 turns entries 1 and 2 into 2 and 3. The new item's own entry is
    // added afterwards, so it is not shifted.
    for (auto& entry : Index) {
      if (entry.second >= position) ++entry.second;
    }
  }
  Items.insert(Items.begin() + position, info);
  AccessTree.Insert(info.Access, 0);
  Index.emplace(item, position);
  CurrentSize += size;
  DebugTrace("\nTCacheInterface(%s)::Add: Ptr=%d, Pos=%d, (%d,%d,%d)Items\n", Name.c_str(), TraceId(item),
             position, GetCount(), AccessTree.GetCount(), static_cast<int>(Index.size()));
  return true;
}

void* TCacheInterface::Select(int32_t position, uint8_t* freed) {
  TLock lock(Section);
  if (freed != nullptr) *freed = 0;
  if (!InRange(position)) return nullptr;
  void* const item = Items[static_cast<size_t>(position)].Item;
  // The tree finds a record by comparing its fields, so the record is taken out before the access
  // time, count or residency changes. Changed in place, it could no longer be found, and a stale
  // copy would stay in the order.
  AccessTree.RemoveKey(Items[static_cast<size_t>(position)].Access, 0);
  // When loading fails, Size stays 0 and the record goes back as not resident. The item is
  // returned all the same; its Size tells whether the data is there.
  Alloc(position);
  TCacheInfo& info = Items[static_cast<size_t>(position)];
  info.Access.LastAccess = GetTickCount64();
  info.Access.Count += 1.0;
  info.Access.Resident = info.Size != 0 ? 1 : 0;
  AccessTree.Insert(info.Access, 0);
  // A lone item is kept even when it is larger than the whole budget, since there is nothing else
  // to drop. The walk starts at the front of the tree, where the resident item with the oldest
  // access stands, and ends at the first record that is not resident. With 40,000,000 bytes held
  // against a budget of 32,000,000, dropping a front item of 10,000,000 leaves 30,000,000 and
  // stops the walk.
  if (GetCount() > 1 && CurrentSize > Budget) {
    if (freed != nullptr) *freed = 1;
    DebugTrace("\nTCacheInterface(%s)::Select: Begin freeing, Cursize=%d\n", Name.c_str(), static_cast<int>(CurrentSize));
    TCacheAccessInfo record;
    for (int32_t at = 0; at < AccessTree.GetCount() && AccessTree.GetAt(at, &record) && record.Resident;) {
      const int32_t other = record.Item == item ? -1 : FindPosition(record.Item);
      if (other < 0 || Items[static_cast<size_t>(other)].Size == 0) {
        ++at;
        continue;
      }
      Free(other, false, true);
      if (CurrentSize <= Budget) break;
      // A dropped record leaves the resident part: the next one moved up.
      if (Items[static_cast<size_t>(other)].Size != 0) ++at;
    }
    DebugTrace("TCacheInterface(%s)::Select: End freeing, Cursize=%d\n\n", Name.c_str(), static_cast<int>(CurrentSize));
  }
  return item;
}

void* TCacheInterface::Alloc(int32_t position) {
  if (!InRange(position)) return nullptr;
  TCacheInfo& info = Items[static_cast<size_t>(position)];
  if (info.Size != 0) {
    DebugTrace("TCacheInterface(%s)::Alloc: Item%d(%d) is cached size=%d, Cursize=%d\n", Name.c_str(), position,
               TraceId(info.Item), static_cast<int>(info.Size), static_cast<int>(CurrentSize));
    return info.Item;
  }
  bool ok;
  // A saved copy holds changes the source lacks, so it comes first.
  if (info.SwapPosition != 0 && Swap) {
    DebugTrace("TCacheInterface(%s)::Alloc: Loading changed item#%d at Pos %d\n", Name.c_str(), position,
               info.SwapPosition);
    ok = Swap->Seek(info.SwapPosition, TFile::beg) == info.SwapPosition && LoadItem(*Swap, info.Item, info, false);
  } else if (Source != nullptr) {
    DebugTrace("TCacheInterface(%s)::Alloc: Loading readonly-item#%d\n", Name.c_str(), position);
    ok = LoadItem(*Source, info.Item, info, true);
  } else {
    ok = CreateItem(info.Item, info, position);
  }
  // LoadItem or CreateItem may have set Size before failing, so it is put back to 0. CurrentSize
  // grows only after success and needs no correction here.
  if (!ok) {
    info.Size = 0;
    return nullptr;
  }
  CurrentSize += info.Size;
  DebugTrace("TCacheInterface(%s)::Alloc: Caching new item#%d size=%d, Cursize=%d\n", Name.c_str(), position,
             static_cast<int>(info.Size), static_cast<int>(CurrentSize));
  return info.Item;
}

// Creates the swap file at the first save. The four magic bytes put the first saved copy at
// position 4, which leaves SwapPosition 0 free to mean that no copy exists.
bool TCacheInterface::OpenSwapFile() {
  if (Swap) return true;
  char name[MAX_PATH];
  if (!CreateTempFileName(name, "tmp")) return false;
  auto file = std::make_unique<TFile>(name, TFile::ReadWrite | TFile::Create | TFile::Truncate,
                                      TFile::PermReadWrite);
  uint8_t magic[4];
  PutLE32(magic, kSwapMagic);
  if (!file->IsOpen() || !file->Write(magic, 4)) {
    file.reset();
    _unlink(name);
    return false;
  }
  SwapName = name;
  Swap = std::move(file);
  return true;
}

bool TCacheInterface::Free(int32_t position, bool final, bool save) {
  if (!InRange(position)) return false;
  TCacheInfo& info = Items[static_cast<size_t>(position)];
  if (info.Size != 0) {
    if (info.Changed && save) {
      // No swap file means nowhere to keep the changes: the data stays.
      bool saved = false;
      try {
        if (OpenSwapFile()) {
          const long end = Swap->SeekToEnd();
          if (end > 0) {
            DebugTrace("TCacheInterface(%s)::Free: Saving dirty item#%d at Pos%d\n", Name.c_str(), position,
                       static_cast<int>(end));
            saved = SaveItem(*Swap, info.Item);
            // The previous copy stays the one to load when this one failed.
            if (saved) info.SwapPosition = static_cast<int32_t>(end);
          }
        }
      } catch (...) {
        saved = false;
      }
      if (!saved) return false;
      // The saved copy now holds the changes, so a later drop need not write them again.
      // SwapPosition stays set, and Alloc goes on loading from the swap file rather than from the
      // source.
      info.Changed = 0;
    }
    // The size is kept aside because the trace needs it after info.Size is cleared. If FreeItem
    // refuses, the sizes and the tree record stay as they were, yet Free returns true; Select
    // therefore looks at Size to see whether the data went.
    const uint32_t size = info.Size;
    if (FreeItem(info.Item, position, final)) {
      CurrentSize -= size;
      info.Size = 0;
      AccessTree.RemoveKey(info.Access, 0);
      info.Access.Resident = 0;
      AccessTree.Insert(info.Access, 0);
      DebugTrace("TCacheInterface(%s)::Free: Item#%d(%d) %d Bytes freed, Cursize=%d\n", Name.c_str(), position,
                 TraceId(info.Item), static_cast<int>(size), static_cast<int>(CurrentSize));
    }
  } else if (final) {
    // A final call reaches FreeItem even when no data is resident, so the subclass hears of each
    // item once more before Flush empties the list.
    FreeItem(info.Item, position, final);
  }
  return true;
}

void TCacheInterface::Flush() {
  for (int32_t position = 0; position < GetCount(); ++position) Free(position, true, false);
  Items.clear();
  AccessTree.Clear();
  Index.clear();
  if (Swap) {
    uint8_t magic[4];
    PutLE32(magic, kSwapMagic);
    // Saved positions become worthless here, which is in order because the items that held them
    // are gone. The magic is written again so that the end is at 4: Free does not save into an
    // empty file.
    Swap->Length(0);
    Swap->SeekToBegin();
    Swap->Write(magic, 4);
  }
}
