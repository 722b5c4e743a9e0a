// TCacheInterface: a numbered list of items whose data is held in memory
// within a byte budget. Selecting an item makes its data resident and, when
// the budget is exceeded, drops the data of the least recently used other
// items until it fits. Changed data is saved to a swap file before it is
// dropped and reloaded from there; unchanged data comes from the read-only
// source file again. A subclass says what an item is and how its data is
// made, loaded, saved and dropped.
//
// Swap file: a temporary file "tmp....tmp", int32 magic 0x0034C66B, then
// every saved copy appended in the subclass's form; it is emptied by Flush
// and deleted by the destructor.
//
// Add and Select hold the cache's critical section; the other operations
// take no lock, and callers keep other threads out while they use them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/kernel/kernel.h"
#include "platform/owl/file.h"
#include "vorlan/dormant/animation/cache_access.h"

struct TCacheInfo {
  uint32_t Size = 0;  // bytes in memory; 0 while not resident
  void* Item = nullptr;
  uint8_t Changed = 0;
  int32_t SwapPosition = 0;  // the newest saved copy; 0 for none
  TCacheAccessInfo Access;
};

struct TCacheFindInfo {
  int32_t Position;
  void* Item;
};

class TCacheInterface {
 public:
  static constexpr uint32_t kSwapMagic = 0x0034C66B;
  static constexpr uint32_t kDefaultBudget = 32000000;

  // source: a file the owner opened read-only (not owned), or null.
  TCacheInterface(TFile* source, const char* name);
  // Does not drop resident data; deletes the swap file.
  virtual ~TCacheInterface();
  TCacheInterface(const TCacheInterface&) = delete;
  TCacheInterface& operator=(const TCacheInterface&) = delete;

  // Drops the item's data; false when it cannot.
  virtual bool FreeItem(void* item, int32_t position, bool final) = 0;
  // Makes the data of an item with neither a source nor a saved copy; sets
  // info.Size.
  virtual bool CreateItem(void* item, TCacheInfo& info, int32_t position) = 0;
  // Reads the data from the source file (readOnly) or from the swap file at
  // the saved copy; sets info.Size.
  virtual bool LoadItem(TFile& file, void* item, TCacheInfo& info, bool readOnly) = 0;
  // Appends the data at the file's position.
  virtual bool SaveItem(TFile& swap, void* item) = 0;
  // Not used by the cache.
  virtual int32_t Reserved() { return 0; }
  // A frame source's data (selector 0: node info, 1: bitmap); null here.
  virtual void* GetFrameData(int32_t position, int32_t selector);

  // Adds an item at position (< 0 or beyond the end: at the end); size 0
  // means not resident. True.
  bool Add(uint32_t size, void* item, bool changed, int32_t position);
  // Makes the item resident, records the access, keeps the budget; freed
  // (when given) tells whether other items were dropped. The item, or null
  // out of range.
  void* Select(int32_t position, uint8_t* freed = nullptr);
  // Makes the item's data resident; the item, or null when it could not be
  // made or loaded (or out of range).
  void* Alloc(int32_t position);
  // Drops the item's data, saving changed data first when save is set.
  // False out of range or when the save fails (the data stays resident).
  bool Free(int32_t position, bool final, bool save);
  // Drops every item's data (changed data is not saved) and empties the
  // cache; the swap file keeps only its magic.
  void Flush();

  int32_t GetCount() const { return static_cast<int32_t>(Items.size()); }
  const TCacheInfo& GetInfo(int32_t position) const { return Items[static_cast<size_t>(position)]; }
  uint32_t GetBudget() const { return Budget; }
  uint32_t GetCurrentSize() const { return CurrentSize; }
  const std::string& GetSwapName() const { return SwapName; }
  TCacheAccessTree& GetAccessTree() { return AccessTree; }

 protected:
  bool InRange(int32_t position) const { return position >= 0 && position < GetCount(); }
  // The position of an item, -1 when the index has none that matches.
  int32_t FindPosition(void* item) const;
  bool OpenSwapFile();

  std::vector<TCacheInfo> Items;
  TCacheAccessTree AccessTree;
  std::unordered_multimap<const void*, int32_t> Index;
  uint32_t Budget = kDefaultBudget;
  uint32_t CurrentSize = 0;
  std::string SwapName;
  std::unique_ptr<TFile> Swap;
  TFile* Source;
  std::string Name;
  CRITICAL_SECTION Section;
};
