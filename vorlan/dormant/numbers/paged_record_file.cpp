// PagedRecordFile: header and record transfers on a stdio stream, the free
// chain, and the block cache with its hash buckets and LRU ring.
#include "vorlan/dormant/numbers/paged_record_file.h"

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "platform/kernel/crt.h"

namespace {

// Integers are stored least significant byte first on any host. The bytes are widened to unsigned
// before shifting, so a set top bit does not overflow a signed int.
int32_t GetInt(const uint8_t* p) {
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                              (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24));
}
void PutInt(uint8_t* p, int32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i));
}

}  // namespace

// Opens nothing; Open later refuses a record size below 4.
PagedRecordFile::PagedRecordFile(int16_t recordSize, int32_t cacheLimit, int16_t growthCount,
                                 int16_t writeThrough)
    : RecordSize(recordSize),
      CacheLimit(cacheLimit),
      GrowthCount(growthCount),
      WriteThrough(writeThrough != 0 ? 1 : 0) {}

// The result of Close is dropped here, so a caller who must know about failed writes has to call
// Close first.
PagedRecordFile::~PagedRecordFile() { Close(); }

// ---- transfers -----------------------------------------------------------------

// The stream is unbuffered (see Open), so its descriptor is read and
// written at the offset directly: one system call per transfer.
bool PagedRecordFile::ReadAt(int64_t offset, void* bytes, size_t n) {
  if (File == nullptr) return false;
  auto* p = static_cast<char*>(bytes);
  while (n > 0) {
    // A transfer may return fewer bytes than asked, so the loop goes on from where it stopped. End
    // of file gives 0 and fails the call, even when part of the range was read.
    const ssize_t got = pread(fileno(File), p, n, static_cast<off_t>(offset));
    if (got <= 0) {
      if (got < 0 && errno == EINTR) continue;
      return false;
    }
    p += got;
    n -= static_cast<size_t>(got);
    offset += got;
  }
  return true;
}

bool PagedRecordFile::WriteAt(int64_t offset, const void* bytes, size_t n) {
  if (File == nullptr) return false;
  const auto* p = static_cast<const char*>(bytes);
  while (n > 0) {
    // Writing beyond the end extends the file; AllocateNumber relies on this to add records.
    const ssize_t put = pwrite(fileno(File), p, n, static_cast<off_t>(offset));
    if (put <= 0) {
      if (put < 0 && errno == EINTR) continue;
      return false;
    }
    p += put;
    n -= static_cast<size_t>(put);
    offset += put;
  }
  return !WriteThrough || fflush(File) == 0;
}

bool PagedRecordFile::WriteHeader() {
  // Layout: record size in bytes 0 and 1, free chain head at 4, the two user values at 8 and 12,
  // zeros elsewhere.
  uint8_t header[kHeaderSize] = {};
  header[0] = static_cast<uint8_t>(RecordSize);
  header[1] = static_cast<uint8_t>(static_cast<uint16_t>(RecordSize) >> 8);
  PutInt(header + 4, FreeHead);
  PutInt(header + 8, UserFirst);
  PutInt(header + 12, UserSecond);
  if (!WriteAt(0, header, kHeaderSize)) return false;
  // Cleared only after a successful write, so a failed header stays pending and Flush tries it
  // again.
  HeaderChanged = 0;
  return true;
}

// True also when there is nothing to write or the write is deferred; false means an attempted
// write failed.
bool PagedRecordFile::WriteHeaderIfThrough() { return !HeaderChanged || !WriteThrough || WriteHeader(); }

// Derived from the file's size on each call, so it follows every write that extends the file. An
// incomplete record at the end is not counted, and -1 means no open file or a failed query.
int64_t PagedRecordFile::RecordCount() {
  struct stat st;
  if (File == nullptr || fstat(fileno(File), &st) != 0) return -1;
  const int64_t length = st.st_size;
  return length < kHeaderSize ? 0 : (length - kHeaderSize) / RecordSize;
}

// ---- open and close -------------------------------------------------------------

bool PagedRecordFile::Open(const char* name, int16_t mode) {
  // A record must hold the 4-byte link of the free chain.
  if (File != nullptr || name == nullptr || RecordSize < 4) return false;
  HeaderChanged = 0;
  FreeHead = UserFirst = UserSecond = 0;
  bool created = false;
  // Mode 0 needs an existing file, 1 creates one when opening fails, 2 starts with an empty file,
  // and 3 opens for reading only.
  switch (mode) {
    case 0:
      File = _fsopen(name, "r+b", _SH_DENYNO);
      break;
    case 1:
      File = _fsopen(name, "r+b", _SH_DENYNO);
      if (File == nullptr) {
        File = _fsopen(name, "w+b", _SH_DENYNO);
        created = true;
      }
      break;
    case 2:
      File = _fsopen(name, "w+b", _SH_DENYNO);
      created = true;
      break;
    case 3:
      File = _fsopen(name, "rb", _SH_DENYNO);
      break;
    default:
      return false;
  }
  if (File == nullptr) return false;
  // Has to come before any other operation on the stream. With no stdio buffer, the descriptor
  // transfers in ReadAt and WriteAt cannot disagree with buffered data.
  setvbuf(File, nullptr, _IONBF, 0);
  bool ok;
  if (created) {
    ok = WriteHeader();
  } else {
    uint8_t header[kHeaderSize];
    // The stored record size must match this object's, because record positions are computed from
    // it.
    ok = ReadAt(0, header, kHeaderSize) &&
         static_cast<int16_t>(header[0] | (header[1] << 8)) == RecordSize;
    if (ok) {
      FreeHead = GetInt(header + 4);
      UserFirst = GetInt(header + 8);
      UserSecond = GetInt(header + 12);
    }
  }
  // Back to the closed state, so that Open can be tried again on this object.
  if (!ok) {
    fclose(File);
    File = nullptr;
    FreeHead = UserFirst = UserSecond = 0;
  }
  return ok;
}

bool PagedRecordFile::Close() {
  if (File == nullptr) return true;
  // Each step runs even when an earlier one failed, so nothing stays allocated. Flush writes the
  // pending changes, then Trim frees every block, including those checked out: all record pointers
  // are dead after this.
  const bool flushed = Flush();
  const bool trimmed = Trim(0, true);
  const bool closed = fclose(File) == 0;  // buffered writes fail here too
  File = nullptr;
  Issued.clear();
  return flushed && trimmed && closed;
}

// ---- records ----------------------------------------------------------------------

int32_t PagedRecordFile::AllocateNumber(uint8_t* bytes) {
  int32_t number;
  // A free record is reused first; 0 marks an empty chain, as record numbers start at 1. bytes is
  // the caller's block, used as scratch space and left holding the new record's contents.
  if (FreeHead != 0) {
    // A damaged chain must not hand out a live record a second time.
    const int32_t r = FreeHead;
    const int64_t count = RecordCount();
    if (r < 1 || r > count || FindCached(r) != nullptr || Issued.count(r) != 0 || !ReadRecord(r, bytes)) {
      return 0;
    }
    const int32_t next = GetInt(bytes);
    // The link must stay inside the file and not point at its own record. FreeHead is still
    // unchanged here, so a refused chain is left as it was.
    if (next == r || next < 0 || next > count) return 0;
    FreeHead = next;
    HeaderChanged = 1;
    number = r;
  } else {
    const int64_t k = RecordCount();
    if (k < 0) return 0;
    std::memset(bytes, 0, static_cast<size_t>(RecordSize));
    const int32_t g = GrowthCount > 1 ? GrowthCount : 1;
    if (k + g > INT32_MAX) return 0;
    // Grows the file by g records, of which the last is returned and the others are chained. With
    // 10 records, an empty chain and GrowthCount 4, records 11, 12 and 13 are linked 13 -> 12 ->
    // 11, FreeHead is 13 and 14 is returned.
    for (int32_t j = 1; j < g; ++j) {
      PutInt(bytes, FreeHead);
      if (!WriteRecord(static_cast<int32_t>(k + j), bytes)) return 0;
      FreeHead = static_cast<int32_t>(k + j);
      HeaderChanged = 1;
    }
    number = static_cast<int32_t>(k + g);
    if (!WriteRecord(number, bytes)) return 0;
  }
  if (!WriteHeaderIfThrough()) return 0;
  // Clears the link in memory. Free records are written with zeros after it, so a new record
  // starts out all zero.
  PutInt(bytes, 0);
  return number;
}

void* PagedRecordFile::NewRecord(int32_t* number) {
  if (number != nullptr) *number = 0;
  if (File == nullptr) return nullptr;
  TRecordBlock* block = GetBlock();
  if (block == nullptr) return nullptr;
  const int32_t r = AllocateNumber(block->Data());
  if (r == 0) {
    // The block still has Number 0, so it goes back as a blank one.
    ReleaseBlock(block);
    return nullptr;
  }
  block->Number = r;
  // Changed, so its bytes reach the file even when released unchanged: on
  // disk the record may still hold a chain link.
  block->Changed = 1;
  PushBucket(block);
  // Remembered until DeleteRecord or Close, so that AllocateNumber can refuse this number if the
  // chain offers it again.
  Issued.insert(r);
  if (number != nullptr) *number = r;
  return block->Data();
}

void* PagedRecordFile::GetRecord(int32_t r) {
  if (r <= 0 || File == nullptr) return nullptr;
  if (TRecordBlock* block = FindCached(r)) {
    if (!InRing(block)) return nullptr;  // checked out to someone else
    // Leaving the ring checks the block out: it can't be evicted, but it stays in its bucket,
    // where a second GetRecord finds it and is refused.
    Unlink(block);
    return block->Data();
  }
  TRecordBlock* block = GetBlock();
  if (block == nullptr) return nullptr;
  if (!ReadRecord(r, block->Data())) {
    ReleaseBlock(block);
    return nullptr;
  }
  block->Number = r;
  PushBucket(block);
  return block->Data();
}

bool PagedRecordFile::ReleaseRecord(void* record, uint8_t changed) {
  TRecordBlock* block = LiveBlock(record);
  if (block == nullptr || InRing(block) || block->Number == 0) return false;
  // The flag is set but not cleared here, so an earlier MarkDirty or the mark from NewRecord still
  // counts when changed is 0.
  if (changed) block->Changed = 1;
  // When the write fails, the block stays checked out with its change, and the release can be
  // repeated.
  return ReleaseBlock(block);
}

bool PagedRecordFile::DeleteRecord(void* record) {
  TRecordBlock* block = LiveBlock(record);
  if (block == nullptr || InRing(block) || block->Number == 0) return false;
  // The free record is built aside: when its write fails, the record and
  // its pending change stay as they were.
  std::vector<uint8_t> bytes(static_cast<size_t>(RecordSize), 0);
  // Puts the record at the front of the free chain: with FreeHead 13, deleting record 5 stores 13
  // in it and makes 5 the new head.
  PutInt(bytes.data(), FreeHead);
  if (!WriteRecord(block->Number, bytes.data())) return false;
  block->Changed = 0;
  std::memcpy(block->Data(), bytes.data(), bytes.size());
  FreeHead = block->Number;
  HeaderChanged = 1;
  Issued.erase(block->Number);
  if (!WriteHeaderIfThrough()) return false;
  // Must precede clearing Number, which selects the bucket and the index entry to remove.
  RemoveFromBucket(block);
  block->Number = 0;
  return ReleaseBlock(block);
}

int32_t PagedRecordFile::RecordNumber(void* record) {
  TRecordBlock* block = LiveBlock(record);
  return block == nullptr ? 0 : block->Number;
}

void PagedRecordFile::MarkDirty(void* record) {
  if (TRecordBlock* block = LiveBlock(record)) block->Changed = 1;
}

bool PagedRecordFile::IsValidRecord(const void* record) const { return LiveBlock(record) != nullptr; }

TRecordBlock* PagedRecordFile::LiveBlock(const void* record) const {
  // The address is looked up in Live before anything behind it is read, so a stale or foreign
  // pointer is refused without being dereferenced. A released record that is still cached passes,
  // which is why ReleaseRecord and DeleteRecord also test InRing.
  if (record == nullptr || Live.count(record) == 0) return nullptr;
  // The record bytes directly follow the block header, so one block back is the header.
  auto* block = reinterpret_cast<TRecordBlock*>(const_cast<uint8_t*>(static_cast<const uint8_t*>(record))) - 1;
  return block->Tag == kLiveTag ? block : nullptr;
}

// ---- header values ----------------------------------------------------------------

void PagedRecordFile::GetUserValues(int32_t* first, int32_t* second) const {
  if (first != nullptr) *first = UserFirst;
  if (second != nullptr) *second = UserSecond;
}

bool PagedRecordFile::SetUserValues(int32_t first, int32_t second) {
  // Equal values cause no header write.
  if (first == UserFirst && second == UserSecond) return true;
  UserFirst = first;
  UserSecond = second;
  HeaderChanged = 1;
  return WriteHeaderIfThrough();
}

// ---- flushing -----------------------------------------------------------------------

bool PagedRecordFile::Flush() {
  // The outcome is judged at the end through HeaderChanged, which a successful write clears.
  if (HeaderChanged) WriteHeader();
  int failed = 0;
  // Walks the buckets and not the ring, because checked-out blocks are missing from the ring. They
  // are written as they stand and marked unchanged, so edits made after a Flush must be reported
  // again through MarkDirty or ReleaseRecord.
  for (TRecordBlock* bucket : Buckets) {
    for (TRecordBlock* b = bucket; b != nullptr; b = b->BucketNext) {
      if (!b->Changed) continue;
      if (WriteRecord(b->Number, b->Data())) {
        b->Changed = 0;
      } else {
        // One failed record does not stop the others; it keeps its change for a later attempt.
        ++failed;
      }
    }
  }
  return !HeaderChanged && failed == 0;
}

bool PagedRecordFile::ReleaseAll() {
  if (HeaderChanged) WriteHeader();
  bool none = true;
  for (TRecordBlock* bucket : Buckets) {
    for (TRecordBlock* b = bucket; b != nullptr; b = b->BucketNext) {
      if (InRing(b)) continue;
      // Puts checked-out blocks back without writing them; their changes stay pending. The
      // holders' pointers must not be used any more, since the block may soon serve another
      // record. The result is true when nothing was checked out.
      LinkTail(b);
      none = false;
    }
  }
  return none;
}

bool PagedRecordFile::SetCacheLimit(int32_t bytes) {
  bytes = std::max(bytes, 0);
  // Trimming comes first, so the old limit remains in force when a pending change can't be
  // written.
  if (!Trim(bytes, false)) return false;
  CacheLimit = bytes;
  return true;
}

// A one-time reduction; CacheLimit itself stays.
bool PagedRecordFile::TrimCache(int32_t bytes) { return Trim(std::max(bytes, 0), false); }

// ---- the cache ------------------------------------------------------------------------

TRecordBlock* PagedRecordFile::GetBlock() {
  TRecordBlock* block = nullptr;
  // Recycles the block at the ring's head, which is a blank one or the one released longest ago.
  // Its old bytes are not cleared, because both callers overwrite the whole record next.
  auto takeHead = [this]() -> TRecordBlock* {
    TRecordBlock* b = LruHead;
    Unlink(b);
    if (b->Changed) {
      // On failure the block keeps its change and counts as checked out.
      if (!WriteRecord(b->Number, b->Data())) return nullptr;
      b->Changed = 0;
    }
    if (b->Number != 0) RemoveFromBucket(b);
    b->Number = 0;
    return b;
  };
  const uint32_t need = static_cast<uint32_t>(RecordSize) + InUse + static_cast<uint32_t>(kBlockHeader);
  // The limit is soft: when every block is checked out, the ring is empty and a new block is
  // allocated in spite of it.
  if (need > static_cast<uint32_t>(CacheLimit) && LruHead != nullptr) {
    block = takeHead();
    if (block == nullptr) return nullptr;
    return block;
  }
  void* memory = ::operator new(sizeof(TRecordBlock) + static_cast<size_t>(RecordSize), std::nothrow);
  // When memory runs out, a cached block is recycled even though the limit would allow another.
  if (memory == nullptr) return LruHead != nullptr ? takeHead() : nullptr;
  // Zeroing gives a blank block: Number 0, unchanged and linked nowhere.
  std::memset(memory, 0, sizeof(TRecordBlock) + static_cast<size_t>(RecordSize));
  block = static_cast<TRecordBlock*>(memory);
  block->Tag = kLiveTag;
  Live.insert(block->Data());
  InUse += static_cast<uint32_t>(RecordSize);
  return block;
}

bool PagedRecordFile::ReleaseBlock(TRecordBlock* block) {
  // InUse includes this block. With 1000-byte records and a limit of 4000, releasing one of four
  // blocks finds 4000 >= 4000 and frees it, leaving 3000.
  const bool over = static_cast<int32_t>(InUse) >= CacheLimit;
  // A block about to be freed must be written now; otherwise the write waits unless WriteThrough
  // is set. Failure returns before any list is touched.
  if (block->Changed && (over || WriteThrough)) {
    if (!WriteRecord(block->Number, block->Data())) return false;
    block->Changed = 0;
  }
  if (!over) {
    // Records join the tail and are evicted last; blank blocks go to the head and are reused
    // first.
    if (block->Number != 0) {
      LinkTail(block);
    } else {
      LinkHead(block);
    }
    return true;
  }
  if (block->Number != 0) RemoveFromBucket(block);
  FreeBlock(block);
  return true;
}

// The caller must already have taken the block out of the ring and its bucket. Removing it from
// Live makes later uses of its pointer fail in LiveBlock.
void PagedRecordFile::FreeBlock(TRecordBlock* block) {
  InUse -= static_cast<uint32_t>(RecordSize);
  block->Tag = 0;
  Live.erase(block->Data());
  ::operator delete(block);
}

bool PagedRecordFile::Trim(int32_t limit, bool all) {
  if (!all) {
    // Trimming goes on until InUse is strictly below the limit, so a limit of 0 empties the whole
    // ring. Checked-out blocks count in InUse but are not freed in this mode.
    if (LruHead == nullptr || static_cast<int64_t>(InUse) < limit) return true;
  } else {
    // For closing, checked-out blocks join the ring too, so that the loop below frees them all;
    // limit is then ignored.
    for (TRecordBlock* bucket : Buckets) {
      for (TRecordBlock* b = bucket; b != nullptr; b = b->BucketNext) {
        if (!InRing(b)) LinkHead(b);
      }
    }
    if (LruHead == nullptr) return true;
  }
  int failed = 0;
  while (LruHead != nullptr) {
    TRecordBlock* b = LruHead;
    Unlink(b);
    if (b->Changed && !WriteRecord(b->Number, b->Data())) {
      if (!all) {
        // Put back where it was, still in its bucket and with its change, so nothing is lost by
        // the failed trim.
        LinkHead(b);
        return false;
      }
      ++failed;  // the change is lost; the file is being closed
    }
    if (b->Number != 0) RemoveFromBucket(b);
    FreeBlock(b);
    if (!all && static_cast<int64_t>(InUse) < limit) break;
  }
  return failed == 0;
}

// ByNumber serves lookups and Buckets serves walks over all numbered blocks. PushBucket and
// RemoveFromBucket update both, so they hold the same blocks.
TRecordBlock* PagedRecordFile::FindCached(int32_t r) const {
  const auto it = ByNumber.find(r);
  return it == ByNumber.end() ? nullptr : it->second;
}

void PagedRecordFile::PushBucket(TRecordBlock* block) {
  // The low 8 bits choose one of 256 chains: record 300 goes to bucket 44. The number must not be
  // cached already, or the index would lose the older block.
  TRecordBlock*& head = Buckets[static_cast<uint32_t>(block->Number) & 0xFF];
  block->BucketNext = head;
  head = block;
  ByNumber[block->Number] = block;
}

void PagedRecordFile::RemoveFromBucket(TRecordBlock* block) {
  ByNumber.erase(block->Number);
  // p points at the link that leads to the current block, so the first block of a chain is removed
  // in the same way as a later one.
  for (TRecordBlock** p = &Buckets[static_cast<uint32_t>(block->Number) & 0xFF]; *p != nullptr;
       p = &(*p)->BucketNext) {
    if (*p == block) {
      *p = block->BucketNext;
      block->BucketNext = nullptr;
      return;
    }
  }
}

void PagedRecordFile::LinkTail(TRecordBlock* block) {
  if (LruHead == nullptr) {
    // A lone block is its own neighbour on both sides, which Unlink recognises.
    block->LruNext = block->LruPrev = block;
    LruHead = block;
    return;
  }
  block->LruNext = LruHead;
  block->LruPrev = LruHead->LruPrev;
  // The old tail is reached through LruHead->LruPrev, so this must happen before that link is
  // overwritten.
  LruHead->LruPrev->LruNext = block;
  LruHead->LruPrev = block;
}

void PagedRecordFile::LinkHead(TRecordBlock* block) {
  LinkTail(block);
  // In a ring, the place after the tail is also the place before the head, so moving LruHead is
  // all that is needed.
  LruHead = block;
}

// The block must be in the ring, since its neighbours are followed without a check. Both links end
// up null, as in a newly allocated block.
void PagedRecordFile::Unlink(TRecordBlock* block) {
  if (block->LruNext == block) {
    LruHead = nullptr;
  } else {
    block->LruPrev->LruNext = block->LruNext;
    block->LruNext->LruPrev = block->LruPrev;
    if (LruHead == block) LruHead = block->LruNext;
  }
  block->LruNext = block->LruPrev = nullptr;
}
