// String lists of the library: TUSStrings, the list of texts passed between
// all subsystems; TCookieStringList, a list with sorting, case-insensitive
// comparison, trimming and lower-casing; TDirectoryScanner, which finds the
// files below a folder that match a list of masks; and three in-place trims.
// Texts are Windows-1252. No list is thread-safe; each has one owner.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class TUSStrings {
 public:
  // An empty list; with allowDuplicates false a text equal (with case) to
  // one in the list is not added.
  explicit TUSStrings(bool allowDuplicates = true);
  // The pieces of text (up to its first NUL; null is empty) between
  // separators, each stripped of blanks; inner empty pieces are kept, an
  // empty last piece is not. "a; ;b;" gives "a", "", "b".
  TUSStrings(const char* text, char separator);
  // As above, but a separator splits only while maxSplits is -1 or the list
  // holds fewer than maxSplits entries; a split piece is stripped only with
  // trim, and addEmpty adds an empty text after it. The last piece is always
  // stripped and added only when not empty.
  TUSStrings(const char* text, char separator, int32_t maxSplits, bool trim, bool addEmpty);
  // A list that allows duplicates, with every text of other appended.
  TUSStrings(const TUSStrings& other);
  // Empties the list, then adds other's texts under this list's rule.
  TUSStrings& operator=(const TUSStrings& other);

  // Appends text unless duplicates are refused and it is present (-1).
  // Returns the index of the first text equal to it.
  int32_t Add(const std::string& text);
  int32_t Append(const std::string& text) { return Add(text); }
  // Empties the list, then appends every text of other.
  void Assign(const TUSStrings& other) { *this = other; }
  // Adds every text of other.
  void AppendAll(const TUSStrings& other);

  // The text at index; outside 0 .. count - 1 an empty text (for change: a
  // scratch text of this list, emptied on every such access).
  const std::string& operator[](int32_t index) const;
  std::string& operator[](int32_t index);
  const std::string& At(int32_t index) const { return (*this)[index]; }
  std::string& At(int32_t index) { return (*this)[index]; }

  int32_t GetCount() const { return static_cast<int32_t>(Items.size()); }
  // Keeps the first n texts (n >= count changes nothing); 0 empties.
  void SetCount(int32_t n);
  void Clear();
  bool GetAllowDuplicates() const { return AllowDuplicates; }
  void SetAllowDuplicates(bool allow) { AllowDuplicates = allow; }

  // Writes a uint16 count, then each text as a short string
  // (FileWriteShortString) to a run-time descriptor; returns the count.
  int32_t WriteToFile(int handle) const;
  // Empties the list and reads what WriteToFile wrote; stops at the end of
  // the file.
  void ReadFromFile(int handle);

 private:
  void Split(const char* text, char separator, int32_t maxSplits, bool trim, bool addEmpty);
  // The index of the first text equal to text, -1 when there is none.
  int32_t FindFirst(const std::string& text);
  void RebuildIndex();

  std::vector<std::string> Items;
  bool AllowDuplicates = true;
  std::string Scratch;
  // Hash of a text -> index of its first occurrence, so that Add does not
  // search the whole list; kept only for lists longer than 32 texts, which
  // are searched directly. Stale after a text was handed out for change or
  // the list was cut; rebuilt on the next Add.
  std::unordered_multimap<size_t, int32_t> FirstIndex;
  bool IndexStale = false;
};

// One item of a TCookieStringList.
struct TCookieString {
  int32_t Cookie = -1;
  std::string Text;
  bool CaseSensitive = false;
};

class TCookieStringList {
 public:
  TCookieStringList(bool sorted, bool caseSensitive, bool allowDuplicates, bool trim,
                    bool lowerCase, int32_t capacity = 0);

  // Adds a copy of text (null: empty), lower-cased and/or trimmed as the
  // list says. -1 for a refused duplicate. Otherwise the item's index: the
  // last one in an unsorted list, the place it took in a sorted list (after
  // the equal items already there).
  int32_t Add(const char* text, int32_t cookie = -1, bool wantSortedIndex = true);

  int32_t GetCount() const { return static_cast<int32_t>(Items.size()); }
  // The item at index, null outside.
  const TCookieString* Item(int32_t index) const;
  void Clear() { Items.clear(); }

 private:
  // <0, 0, >0 as stored's text sorts against text, with stored's case rule.
  static int Compare(const TCookieString& stored, const std::string& text);
  int32_t FindEqual(const std::string& text) const;

  std::vector<std::unique_ptr<TCookieString>> Items;
  bool Sorted;
  bool CaseSensitive;
  bool AllowDuplicates;
  bool Trim;
  bool LowerCase;
};

// Called per match when given to TDirectoryScanner::Scan; 0 stops the scan
// of the current folder.
typedef int32_t (*TScanFileCallback)(void* userData, const char* fullName);

class TDirectoryScanner {
 public:
  // Results sorted or in enumeration order, with or without duplicates and
  // lower-cased or not; capacity is the room reserved for them.
  TDirectoryScanner(bool sorted, bool recursive, int32_t capacity, bool allowDuplicates,
                    bool lowerCase);

  // Adds a file mask such as "*.*" (trimmed, lower-cased); -1 when an equal
  // mask is there already.
  int32_t AddMask(const char* mask);

  // Scans folder (trailing separators removed) for each mask in order. Files
  // of every attribute match and, of the folders, the hidden or system ones;
  // with foldersOnly only the other folders (hidden: a name starting with
  // "."). Names ending in "." + an entry of ignoreList (case ignored) are
  // skipped, and so are "." and "..". Without
  // a callback each match's full name is added to the results; with one the
  // callback receives it, and 0 ends the scan of that folder. A recursive
  // scanner then scans the subfolders in enumeration order; links to
  // folders are not followed. Resets the match count and total size; the
  // results accumulate across scans. A folder that cannot be read adds
  // nothing.
  void Scan(const char* folder, bool foldersOnly = false, void* userData = nullptr,
            TScanFileCallback callback = nullptr, const TUSStrings* ignoreList = nullptr);

  int32_t Count() const { return Results.GetCount(); }
  // The full name of result index, null outside.
  const char* Item(int32_t index) const;
  int32_t GetMatchCount() const { return MatchCount; }
  // Names the last scan left out because their caller's form is too long
  // for a path (see GetFindSkippedCount); 0 when it saw every name. A
  // folder left out counts for the masks and for the descent.
  int32_t GetSkippedCount() const { return SkippedCount; }
  long double GetTotalSize() const { return TotalSize; }

 private:
  bool ScanFolder(const std::string& folder, bool foldersOnly, void* userData,
                  TScanFileCallback callback, const TUSStrings* ignoreList, int depth);

  TCookieStringList Masks;
  TCookieStringList Results;
  bool Recursive;
  int32_t MatchCount = 0;
  int32_t SkippedCount = 0;
  long double TotalSize = 0;
};

// Removes the run of c at the start of buffer, in place (null: nothing).
void TrimLeadingChar(char* buffer, char c);
// Ends the text before the run of c at its end, in place.
void CutTrailingChar(char* buffer, char c);
// Removes every c from buffer in place; returns how many were removed.
int32_t RemoveChar(char* buffer, char c);
