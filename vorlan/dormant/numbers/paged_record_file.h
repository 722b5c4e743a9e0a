// PagedRecordFile: fixed-size records in one binary file behind a 16-byte
// header, deleted records reused through a chain of free records, and a
// cache of records in memory under a byte budget.
//
// File (little-endian): int16 record size, 2 bytes 0, int32 first free
// record (0: none), two int32 application values; then record r (from 1)
// at 16 + (r - 1) * size. A free record holds the next free record's
// number in its first 4 bytes and zeros after them.
//
// A caller checks a record out (NewRecord, GetRecord), changes its bytes
// through the pointer and gives it back (ReleaseRecord); changed records
// reach the file when they leave the cache, on Flush or Close, or at once
// in write-through mode. Failures are results (null, 0, false); nothing
// is thrown or reported. One thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <unordered_map>
#include <unordered_set>

// The cache block in front of a record's bytes.
struct alignas(std::max_align_t) TRecordBlock {
  TRecordBlock* BucketNext;
  TRecordBlock* LruNext;  // both null while the record is checked out
  TRecordBlock* LruPrev;
  uint8_t Changed;
  int32_t Number;  // 0: no record
  uint32_t Tag;    // kLiveTag while the block exists
  uint8_t* Data() { return reinterpret_cast<uint8_t*>(this + 1); }
};

class PagedRecordFile {
 public:
  static constexpr uint32_t kLiveTag = 0x1F2E3C4B;
  static constexpr int32_t kHeaderSize = 16;
  // What a cache block costs beyond its record bytes.
  static constexpr int32_t kBlockHeader = static_cast<int32_t>(sizeof(TRecordBlock));

  // writeThrough: any non-zero value. A closed object with an empty cache.
  PagedRecordFile(int16_t recordSize, int32_t cacheLimit, int16_t growthCount, int16_t writeThrough);
  ~PagedRecordFile();
  PagedRecordFile(const PagedRecordFile&) = delete;
  PagedRecordFile& operator=(const PagedRecordFile&) = delete;

  // mode 0: existing file, read and write; 1: as 0, else a new file;
  // 2: a new file (an existing one emptied); 3: existing, read only. False
  // (closed) when the object is open, the record size is below 4, the
  // file cannot be opened, its header cannot be read or written, or its
  // record size differs.
  bool Open(const char* name, int16_t mode);
  // Writes the header and every changed record, frees the cache, closes.
  // Every record pointer becomes invalid. True when nothing failed.
  bool Close();

  // A new checked-out record of zero bytes and its number; null and 0 when
  // it fails (also when the free chain is damaged).
  void* NewRecord(int32_t* number);
  // The checked-out record r; null when r < 1, it is checked out already,
  // or it cannot be read.
  void* GetRecord(int32_t r);
  // Gives a checked-out record back; false when it is not checked out or a
  // write-back failed (it then stays checked out and changed).
  bool ReleaseRecord(void* record, uint8_t changed);
  // Frees a checked-out record into the free chain; false when a write
  // failed or the pointer is no checked-out record.
  bool DeleteRecord(void* record);
  // 0 for a pointer that is no record of this cache.
  int32_t RecordNumber(void* record);
  void MarkDirty(void* record);
  // True for a record pointer whose block exists. Any pointer may be
  // asked; nothing in front of it is read.
  bool IsValidRecord(const void* record) const;

  bool Flush();
  // Writes a changed header, then gives back every checked-out record
  // without writing it; true when none was checked out.
  bool ReleaseAll();
  bool SetCacheLimit(int32_t bytes);
  bool TrimCache(int32_t bytes);
  void GetUserValues(int32_t* first, int32_t* second) const;
  bool SetUserValues(int32_t first, int32_t second);
  TRecordBlock* FindCached(int32_t r) const;

  bool IsOpen() const { return File != nullptr; }
  uint32_t BytesInUse() const { return InUse; }
  int32_t FreeChainHead() const { return FreeHead; }

 private:
  bool ReadAt(int64_t offset, void* bytes, size_t n);
  bool WriteAt(int64_t offset, const void* bytes, size_t n);
  bool ReadRecord(int32_t r, uint8_t* bytes) { return ReadAt(RecordOffset(r), bytes, static_cast<size_t>(RecordSize)); }
  bool WriteRecord(int32_t r, const uint8_t* bytes) { return WriteAt(RecordOffset(r), bytes, static_cast<size_t>(RecordSize)); }
  int64_t RecordOffset(int32_t r) const { return kHeaderSize + static_cast<int64_t>(r - 1) * RecordSize; }
  bool WriteHeader();
  bool WriteHeaderIfThrough();
  int64_t RecordCount();
  int32_t AllocateNumber(uint8_t* bytes);
  TRecordBlock* GetBlock();
  bool ReleaseBlock(TRecordBlock* block);
  void FreeBlock(TRecordBlock* block);
  bool Trim(int32_t limit, bool all);
  TRecordBlock* LiveBlock(const void* record) const;
  void PushBucket(TRecordBlock* block);
  void RemoveFromBucket(TRecordBlock* block);
  void LinkTail(TRecordBlock* block);
  void LinkHead(TRecordBlock* block);
  void Unlink(TRecordBlock* block);
  static bool InRing(const TRecordBlock* block) { return block->LruNext != nullptr; }

  int16_t RecordSize;
  int32_t CacheLimit;
  uint32_t InUse = 0;
  int16_t GrowthCount;
  uint8_t WriteThrough;
  FILE* File = nullptr;
  uint8_t HeaderChanged = 0;
  int32_t FreeHead = 0;
  int32_t UserFirst = 0;
  int32_t UserSecond = 0;
  TRecordBlock* Buckets[256] = {};
  TRecordBlock* LruHead = nullptr;
  // The record pointers of every existing block, so a foreign pointer is
  // refused without touching memory in front of it.
  std::unordered_set<const void*> Live;
  // Records handed out by NewRecord since Open and not deleted: a damaged
  // chain that leads back to one of them is refused.
  std::unordered_set<int32_t> Issued;
  // The buckets' blocks by record number: a bucket's chain grows with the
  // cache, the lookup must not.
  std::unordered_map<int32_t, TRecordBlock*> ByNumber;
};
