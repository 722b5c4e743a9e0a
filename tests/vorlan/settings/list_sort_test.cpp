// List views and sort definitions: the manager stream byte for byte, the
// older stream form, definition versions, Add and Copy within a kind and
// damaged streams.
#include "vorlan/settings/list_sort_definitions.h"

#include <gtest/gtest.h>

#include "tests/support/hex_bytes.h"

namespace {

using vorlan_test::Bytes;
using vorlan_test::BytesOf;
using vorlan_test::FileOf;
using vorlan_test::Hex;
using vorlan_test::StringHex;

// Serializes the manager into memory and returns the raw bytes, so that two managers can be
// compared by what they store rather than field by field.
Bytes Written(TListAndSortDisplayFieldInfoMananger& manager) {
  TMemFile file(1024);
  manager.Write(file);
  return BytesOf(file);
}

// Current name "Ansicht"; the list view "Ansicht" with the column "Name"
// titled "Titel"; the sort definition "Sort" (categories, not recursive,
// described "d", notifying) by "Ort" descending, then "Name" with
// punctuation as symbol, read-only, width 50, Extra 9.
const std::string kManagerStream =
    "F3 EE 27 04 01 00 00 00 " + StringHex("Ansicht") + "02 00 00 00 "
    // the list view
    "59 4D 52 41 04 00 00 00 00 00 00 00 00 FE FF FF FF 00 01 00 " + StringHex("Ansicht") +
    "00 00 00 00 00 01 00 00 00 "
    "59 4D 52 41 02 00 00 00 00 00 00 00 FF 01 00 00 64 00 00 00 " + StringHex("Name") +
    StringHex("Titel") + "00 00 00 00 "
    "00 00 00 00 "
    // the sort definition
    "59 4D 52 41 04 00 00 00 00 00 00 00 01 FE FF FF FF 01 00 00 " + StringHex("Sort") +
    StringHex("d") + "01 02 00 00 00 "
    "59 4D 52 41 02 00 00 00 00 00 00 00 FF 00 00 00 64 00 00 00 " + StringHex("Ort") +
    StringHex("") + "00 00 00 00 "
    "59 4D 52 41 02 00 00 00 09 00 00 00 02 01 01 01 32 00 00 00 " + StringHex("Name") +
    StringHex("") + "00 00 00 00 "
    "00 00 00 00 ";

// Builds in memory the same content that kManagerStream spells out in bytes. The two must be
// changed together: a field set here to another value, or entries appended in another order, makes
// the byte comparison fail.
TListAndSortDisplayFieldInfoMananger GoldenManager() {
  TListAndSortDisplayFieldInfoMananger manager;
  manager.SetCurrentName("Ansicht");
  TListAndSortDisplayFieldInfoData view;
  view.Name = "Ansicht";
  TListSortAndDisplayFieldInfo name;
  name.FieldName = "Name";
  name.Caption = "Titel";
  view.Columns.push_back(name);
  manager.AppendEntry(view);
  TListAndSortDisplayFieldInfoData sort;
  sort.Name = "Sort";
  sort.Kind = 1;
  sort.SortCategories = 1;
  sort.Recursive = 0;
  sort.Description = "d";
  sort.NotifyControls = 1;
  TListSortAndDisplayFieldInfo place;
  place.FieldName = "Ort";
  place.Ascending = 0;
  TListSortAndDisplayFieldInfo key;
  key.FieldName = "Name";
  key.Alignment = 2;
  key.PunctuationAsSymbol = 1;
  key.ReadOnly = 1;
  key.Width = 50;
  key.Extra = 9;
  // Column order is sort order and is written as it stands: "Ort" is the first key, "Name" the
  // second.
  sort.Columns = {place, key};
  manager.AppendEntry(sort);
  return manager;
}

TEST(ListAndSort, ManagerStreamIsStoredByteForByte) {
  TListAndSortDisplayFieldInfoMananger manager = GoldenManager();
  const Bytes golden = Hex(kManagerStream);
  EXPECT_EQ(Written(manager), golden);

  TListAndSortDisplayFieldInfoMananger read;
  ASSERT_TRUE(read.Read(*FileOf(golden)));
  // Writing again what was read shows that no stored byte is lost or altered by the reader,
  // including those that no check below names.
  EXPECT_EQ(Written(read), golden);
  ASSERT_EQ(read.GetEntryCount(), 2);
  const TListAndSortDisplayFieldInfoData& sort = *read.EntryAtPosition(1);
  EXPECT_EQ(sort.Kind, 1);
  EXPECT_EQ(sort.NotifyControls, 1);
  ASSERT_EQ(sort.Columns.size(), 2u);
  EXPECT_EQ(sort.Columns[0].Ascending, 0);
  EXPECT_EQ(sort.Columns[1].Extra, 9);
  for (const auto& column : sort.Columns) EXPECT_EQ(column.FieldIndex, -1);
  // The search ignores case but respects the kind, and returns the position among all entries:
  // "SORT" of kind 1 is at 1, although it is the first of its kind. The same name under kind 0 is
  // not found.
  EXPECT_EQ(read.FindEntry("SORT", 1), 1);
  EXPECT_EQ(read.FindEntry("Sort", 0), -1);
  EXPECT_EQ(read.CountOfKind(0), 1);
  // IndexOfKind turns an index within a kind into a position among all entries. With one view at 0
  // and one sort at 1, index 0 of kind 1 gives 1, and index 1 of kind 1 gives -1 because there is
  // no second sort.
  EXPECT_EQ(read.IndexOfKind(0, 1), 1);
  EXPECT_EQ(read.IndexOfKind(1, 1), -1);
}

TEST(ListAndSort, OlderStreamAndDefinitionVersions) {
  // "YMRA" at once followed by the count; a version-1 definition.
  TListAndSortDisplayFieldInfoMananger manager;
  // The older form carries no current name, so a name set beforehand must survive the read.
  manager.SetCurrentName("kept");
  ASSERT_TRUE(manager.Read(*FileOf(Hex(
      "59 4D 52 41 01 00 00 00 "
      "59 4D 52 41 01 00 00 00 07 00 00 00 01 05 00 00 00 00 01 " + StringHex("Alt") +
      "00 00 00 00 00 00 00 00"))));
  EXPECT_STREQ(manager.GetCurrentName(), "kept");
  ASSERT_EQ(manager.GetEntryCount(), 1);
  // The 7 comes from the four bytes after the definition's version, the 5 from the four bytes
  // after the single kind byte.
  EXPECT_EQ(manager.EntryAtPosition(0)->Extra, 7);
  EXPECT_EQ(manager.EntryAtPosition(0)->StartEntry, 5);

  // Versions 1 to 4 (and 5 read like 4): IgnoreCategories from 2,
  // Description from 3, NotifyControls from 4.
  for (int version = 1; version <= 5; ++version) {
    SCOPED_TRACE(version);
    // The version is pasted in as one hex digit after a "0", which works for the single-digit
    // versions of this loop. The later bytes appear only from the version that introduced them, so
    // a version 1 stream goes straight from the flags to the name.
    std::string hex = "59 4D 52 41 0" + std::to_string(version) +
                      " 00 00 00 00 00 00 00 01 FE FF FF FF 00 01 ";
    if (version > 1) hex += "01 ";
    hex += StringHex("V");
    if (version > 2) hex += StringHex("D");
    if (version > 3) hex += "01 ";
    hex += "00 00 00 00 00 00 00 00";
    TListAndSortDisplayFieldInfoData def;
    auto file = FileOf(Hex(hex));
    ASSERT_TRUE(ReadListAndSortDefinition(def, *file));
    // Ending exactly at the end shows that the reader took each optional field when it was there
    // and skipped it when it was not. One field too many or too few would shift the position.
    EXPECT_EQ(file->Position(), file->Length());
    EXPECT_EQ(def.Version, version);
    EXPECT_EQ(def.IgnoreCategories, version > 1 ? 1 : 0);
    EXPECT_EQ(def.Description, version > 2 ? "D" : "");
    EXPECT_EQ(def.NotifyControls, version > 3 ? 1 : 0);
  }
}

TEST(ListAndSort, AddAndCopyWorkWithinTheSelectedKind) {
  TListAndSortDisplayFieldInfoMananger manager;
  // Trailing blanks are cut and leading ones kept, so "  Liste  " is stored as "  Liste".
  EXPECT_EQ(manager.Add("  Liste  "), 0);
  EXPECT_STREQ(manager.GetName(0), "  Liste");
  // A name that differs only in case counts as the same entry: its index comes back and nothing is
  // appended. A name of blanks alone is refused with -1.
  EXPECT_EQ(manager.Add("  LISTE"), 0);
  EXPECT_EQ(manager.Add("   "), -1);
  EXPECT_EQ(manager.GetEntryCount(), 1);
  EXPECT_STREQ(manager.GetFileFilter(), "Ansichts-Einstellung (*.view)|*.view|");
  // From here on Add, Copy, Delete and GetName count within kind 1, while EntryAtPosition still
  // counts over all entries.
  manager.Selector = 1;
  EXPECT_STREQ(manager.GetFileFilter(), "Sortier-Einstellung (*.sort)|*.sort|");
  // The name exists already, but as a list view, so a second entry is made. Its index is 0 within
  // the sorts and its position is 1 in the whole list.
  EXPECT_EQ(manager.Add("  Liste"), 0);
  EXPECT_EQ(manager.GetEntryCount(), 2);
  EXPECT_EQ(manager.EntryAtPosition(1)->Kind, 1);
  TListAndSortDisplayFieldInfoData* sort = manager.EntryAtPosition(1);
  sort->Columns.resize(3);
  // A copy without a new name appends nothing.
  EXPECT_EQ(manager.Copy(0, nullptr), 0);
  // The trailing blank is cut here too. The copy gets index 1 among the sorts and position 2
  // overall, and takes the three columns of its source along.
  EXPECT_EQ(manager.Copy(0, "Zweite "), 1);
  EXPECT_EQ(manager.GetEntryCount(), 3);
  EXPECT_EQ(manager.EntryAtPosition(2)->Columns.size(), 3u);
  EXPECT_EQ(manager.EntryAtPosition(2)->Name, "Zweite");
  EXPECT_EQ(manager.Copy(9, "x"), -1);
  // The pointer taken before the copy still addresses the same entry, so appending does not move
  // existing entries.
  EXPECT_EQ(manager.EntryAtPosition(1), sort);
  // Index 0 means the first sort, at position 1. The view at position 0 stays, and "Zweite" moves
  // up to index 0 of its kind.
  EXPECT_TRUE(manager.Delete(0));
  EXPECT_EQ(manager.GetEntryCount(), 2);
  EXPECT_STREQ(manager.GetName(0), "Zweite");
  manager.Selector = 0;
  EXPECT_STREQ(manager.GetName(0), "  Liste");

  TListAndSortDisplayFieldInfoMananger copy;
  copy.Selector = 1;
  // Assignment takes over the entries but leaves the target's Selector alone: copy keeps 1
  // although manager has 0. The written bytes are equal all the same, so the Selector is not part
  // of the stream.
  copy = manager;
  EXPECT_EQ(copy.Selector, 1);
  EXPECT_EQ(Written(copy), Written(manager));
}

TEST(ListAndSort, RefusedAndDamagedStreams) {
  const Bytes golden = Hex(kManagerStream);
  TListAndSortDisplayFieldInfoMananger manager;
  // A wrong signature is answered with false, whereas a stream that ends too early throws.
  EXPECT_FALSE(manager.Read(*FileOf(Hex("00 00 00 00 00 00 00 00"))));
  // A wrong column marker refuses the definition; the one before stays.
  Bytes bytes = golden;
  // The search runs over hex text, where an offset is not a byte offset. Converting the text
  // before the match to bytes and taking the size gives the offset in the stream. The pattern ends
  // in 09, the Extra of the last column, which makes it match only there.
  const size_t secondColumn = Hex(kManagerStream.substr(0, kManagerStream.find("59 4D 52 41 02 00 00 00 09"))).size();
  bytes[secondColumn] = 0;
  EXPECT_FALSE(manager.Read(*FileOf(bytes)));
  EXPECT_EQ(manager.GetEntryCount(), 1);

  // The byte offset at which the second definition starts, which is also where the first one is
  // complete.
  const size_t firstEnd = Hex(kManagerStream.substr(0, kManagerStream.find("59 4D 52 41 04 00 00 00 00 00 00 00 01"))).size();
  for (size_t n = 0; n < golden.size(); ++n) {
    SCOPED_TRACE(n);
    TListAndSortDisplayFieldInfoMananger read;
    // Every cut from 0 bytes up to one short of the whole must throw. Definitions completed before
    // the cut stay in the manager: below firstEnd there are none, from firstEnd on there is one.
    EXPECT_THROW(read.Read(*FileOf(Bytes(golden.begin(), golden.begin() + n))),
                 TMemFileReadWriteException);
    EXPECT_EQ(read.GetEntryCount(), n < firstEnd ? 0 : 1);
  }
  // Read as little-endian numbers these are 0x7FFFFFFF and 0x0FFFFFFF, with no data behind them.
  // The read must end in the file's exception.
  for (const char* count : {"FF FF FF 7F", "FF FF FF 0F"}) {
    TListAndSortDisplayFieldInfoMananger read;
    EXPECT_THROW(read.Read(*FileOf(Hex("59 4D 52 41 " + std::string(count)))),
                 TMemFileReadWriteException);
  }
  // A negative count reads no definition; a column count beyond the data
  // fails before anything is read.
  EXPECT_TRUE(manager.Read(*FileOf(Hex("59 4D 52 41 FF FF FF FF"))));
  EXPECT_EQ(manager.GetEntryCount(), 0);
  TListAndSortDisplayFieldInfoData def;
  EXPECT_THROW(ReadListAndSortDefinition(def, *FileOf(Hex(
                   "59 4D 52 41 01 00 00 00 00 00 00 00 01 FE FF FF FF 00 01 00 00 00 00 "
                   "FF FF FF 7F 00 00 00 00"))),
               TMemFileReadWriteException);
}

}  // namespace
