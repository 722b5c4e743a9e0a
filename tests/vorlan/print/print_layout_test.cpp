// Print layouts: defaults, the stored record byte for byte, the version
// gates, copies, damaged records and the database's layout list.
#include "vorlan/print/print_layout.h"

#include <gtest/gtest.h>

#include <cstring>

#include "tests/support/hex_bytes.h"
#include "tests/vorlan/print/layout_golden.h"
#include "vorlan/BASE_SOURCE/memfile.h"
#include "vorlan/engine/dbmanager.h"

namespace {

using namespace layout_golden;
using vorlan_test::Bytes;
using vorlan_test::BytesOf;
using vorlan_test::FileOf;
using vorlan_test::Hex;
using vorlan_test::StringHex;

// The little-endian int32 of a small number, as hex.
std::string Int32Hex(int value) {
  static const char* digits = "0123456789ABCDEF";
  std::string hex;
  for (int i = 0; i < 4; ++i) {
    // The lowest byte comes first, so 5 gives "05 00 00 00 ". The cast to unsigned keeps the shift
    // well defined for negative values, and the trailing space lets pieces be joined directly.
    const unsigned b = (static_cast<unsigned>(value) >> (8 * i)) & 0xFF;
    hex += digits[b >> 4];
    hex += digits[b & 15];
    hex += ' ';
  }
  return hex;
}

Bytes Written(TPrintData& layout) {
  TMemFile file(1024);
  // Write also stamps the current version into the layout and its columns, which is why the
  // parameter is not const.
  layout.Write(file);
  return BytesOf(file);
}

TPrintData ReadLayout(const Bytes& bytes) {
  auto file = FileOf(bytes);
  TPrintData layout;
  layout.Read(*file);
  // Every byte must have been consumed, so a field that is skipped by mistake shows up even when
  // the values look right.
  EXPECT_EQ(file->Position(), file->Length());
  return layout;
}

bool SameFont(const TChooseFontData& a, const TChooseFontData& b) {
  // Style is a pointer and is left out. LogFont is compared as raw memory, so bytes behind the end
  // of the face name count as well.
  return a.Flags == b.Flags && std::memcmp(&a.LogFont, &b.LogFont, sizeof a.LogFont) == 0 &&
         a.PointSize == b.PointSize && a.Color == b.Color && a.FontType == b.FontType &&
         a.SizeMin == b.SizeMin && a.SizeMax == b.SizeMax;
}

// The two-column layout "Liste": titles, a description, flags, landscape,
// one column summed and right-aligned with a heading.
const std::string kTwoColumnLayout =
    "05 00 00 00 80 10 00 00 02 " + StringHex("Kopf") + StringHex("") + StringHex("Liste") +
    kFonts + kFixedDefaults + "01 " + StringHex("Alle Orte") + StringHex("-") +
    StringHex("Nach Ort") + "02 00 00 00 " + DefaultColumn("Name", "Name") +
    "04 00 00 00 " + StringHex("Ort") + StringHex("Wohnort") + StringHex("Adresse") + kFont10 +
    "00 00 00 00 00 00 39 40 " + kDouble40 + "00 01 01 00 00 01 00 01 01 ";

TPrintData TwoColumnLayout() {
  TPrintData layout;
  // The values set from here on mirror kTwoColumnLayout, and a change to one needs the same change
  // to the other. Width 25.0, for example, is the double 00 00 00 00 00 00 39 40 there.
  layout.Flags = TPrintData::SingleLine | TPrintData::FitWidths;
  layout.Title1 = "Kopf";
  layout.Name = "Liste";
  layout.Landscape = 1;
  layout.Description = "Alle Orte";
  layout.IgnoreText = "-";
  layout.SortName = "Nach Ort";
  TPrintItem name;
  name.FieldName = name.Title = "Name";
  TPrintItem place;
  place.FieldName = "Ort";
  place.Title = "Wohnort";
  place.Heading = "Adresse";
  place.Width = 25.0;
  place.AutoWidth = 0;
  place.Alignment = kPrintAlignRight;
  place.Subtotals = 1;
  place.MaxHeight = 1;
  place.CenterTitle = 1;
  layout.Items.push_back(std::make_unique<TPrintItem>(name));
  layout.Items.push_back(std::make_unique<TPrintItem>(place));
  return layout;
}

TEST(PrintLayout, DefaultLayoutAndColumnAreStoredByteForByte) {
  TPrintData layout;
  // This size, with all texts empty, is the base from which the version test below computes its
  // sizes.
  EXPECT_EQ(Written(layout).size(), 599u);
  layout.Name = "Standard";
  EXPECT_EQ(Written(layout), Hex(DefaultLayout("Standard")));

  TPrintItem column;
  TMemFile file(256);
  column.Write(file);
  EXPECT_EQ(BytesOf(file).size(), 123u);
  EXPECT_EQ(BytesOf(file), Hex(DefaultColumn("", "")));
}

TEST(PrintLayout, TwoColumnLayoutWritesAndReadsTheGoldenRecord) {
  TPrintData layout = TwoColumnLayout();
  const Bytes golden = Hex(kTwoColumnLayout);
  EXPECT_EQ(Written(layout), golden);

  TPrintData read = ReadLayout(golden);
  EXPECT_EQ(read.Name, "Liste");
  EXPECT_EQ(read.Flags, TPrintData::SingleLine | TPrintData::FitWidths);
  EXPECT_EQ(read.Landscape, 1);
  EXPECT_EQ(read.SortName, "Nach Ort");
  ASSERT_EQ(read.Items.size(), 2u);
  EXPECT_EQ(read.Items[1]->Heading, "Adresse");
  EXPECT_EQ(read.Items[1]->Width, 25.0);
  EXPECT_EQ(read.Items[1]->Alignment, kPrintAlignRight);
  // MaxWidth stays 0 while MaxHeight was stored as 1, so swapping the two neighbours in Read would
  // be noticed.
  EXPECT_EQ(read.Items[1]->MaxWidth, 0);
  EXPECT_EQ(read.Items[1]->CenterTitle, 1);
  EXPECT_TRUE(SameFont(read.Title2Font, layout.Title2Font));
  EXPECT_EQ(read.Title2Font.Style, nullptr);
  // Writing the layout again covers the fields that are not checked one by one.
  EXPECT_EQ(Written(read), golden);
}

// A layout record of each version: the fields that version holds, with
// Landscape 1 and the three texts "D", "I", "S" where present.
TEST(PrintLayout, VersionGatesOfTheLayoutRecord) {
  // Version 6 is one past the current one: it is read like version 5 and keeps its number until
  // the layout is written.
  for (int version = 1; version <= 6; ++version) {
    SCOPED_TRACE(version);
    std::string hex = Head(Int32Hex(version)) + Zeros(8) + StringHex("V") + kFonts + kFixedDefaults;
    if (version >= 2) hex += "01 ";
    if (version >= 3) hex += StringHex("D");
    if (version >= 4) hex += StringHex("I");
    if (version >= 5) hex += StringHex("S");
    hex += "00 00 00 00 ";
    TPrintData read = ReadLayout(Hex(hex));
    EXPECT_EQ(read.Version, version);
    EXPECT_EQ(read.Landscape, version >= 2 ? 1 : 0);
    EXPECT_EQ(read.Description, version >= 3 ? "D" : "");
    EXPECT_EQ(read.IgnoreText, version >= 4 ? "I" : "");
    EXPECT_EQ(read.SortName, version >= 5 ? "S" : "");
    // Written back as version 5 with every field.
    const size_t texts = (version >= 3) + (version >= 4) + (version >= 5);
    // The 1 is the name "V", and each text present adds one letter. Version 4 has "D" and "I", so
    // 599 + 1 + 2 = 602.
    EXPECT_EQ(Written(read).size(), 599u + 1 + texts);
    EXPECT_EQ(read.Version, 5);
  }
}

// A column record of each version inside a layout of version 5: Heading
// "H" from 2, MaxWidth and MaxHeight 1 from 3, CenterTitle 1 from 4.
TEST(PrintLayout, VersionGatesOfTheColumnRecord) {
  // Version 5 is one past the current column version and is expected to hold the same fields as
  // version 4.
  for (int version = 1; version <= 5; ++version) {
    SCOPED_TRACE(version);
    std::string column = Int32Hex(version) + StringHex("F") + StringHex("T");
    if (version >= 2) column += StringHex("H");
    column += kFont10 + kDouble40 + kDouble40 + "01 01 FF 00 00 00 ";
    if (version >= 3) column += "01 01 ";
    if (version >= 4) column += "01 ";
    std::string layout = DefaultLayout("");
    // The default layout ends with its column count of zero, four bytes that take 12 characters as
    // "00 00 00 00 ". They are replaced by a count of 1 and the column itself.
    layout.replace(layout.size() - 12, 12, "01 00 00 00 " + column);
    TPrintData read = ReadLayout(Hex(layout));
    ASSERT_EQ(read.Items.size(), 1u);
    const TPrintItem& item = *read.Items[0];
    EXPECT_EQ(item.Version, version);
    EXPECT_EQ(item.Title, "T");
    EXPECT_EQ(item.Heading, version >= 2 ? "H" : "");
    EXPECT_EQ(item.MaxWidth, version >= 3 ? 1 : 0);
    EXPECT_EQ(item.MaxHeight, version >= 3 ? 1 : 0);
    EXPECT_EQ(item.CenterTitle, version >= 4 ? 1 : 0);
    // Called only for its effect on the version numbers; the bytes are not needed.
    Written(read);
    EXPECT_EQ(read.Items[0]->Version, 4);
  }
}

TEST(PrintLayout, AssignmentCopiesEverythingAndSelfAssignmentKeepsIt) {
  TPrintData source = TwoColumnLayout();
  TPrintData target = TwoColumnLayout();
  // The target gets three columns and the source is cut to one, so the assignment has to drop
  // surplus columns and not just overwrite the leading ones.
  target.Items.push_back(std::make_unique<TPrintItem>());
  source.Items.pop_back();
  target = source;
  EXPECT_EQ(Written(target), Written(source));
  TPrintData& alias = target;
  // An assignment that cleared Items before copying would lose the column here, as source and
  // target are the same object.
  target = alias;
  EXPECT_EQ(Written(target), Written(source));
  ASSERT_EQ(target.Items.size(), 1u);
}

// Every prefix of the two-column record, and stored counts and lengths
// beyond the data: the file's exception, the layout as it was.
TEST(PrintLayout, DamagedRecordsThrowAndLeaveTheLayoutUnchanged) {
  const Bytes golden = Hex(kTwoColumnLayout);
  std::vector<Bytes> damaged;
  // The loop stops one short of the full size, since the whole record is valid. The first prefix,
  // with n = 0, is an empty file.
  for (size_t n = 0; n < golden.size(); ++n) damaged.emplace_back(golden.begin(), golden.begin() + n);
  // Column count (after SortName) 2^31 - 1 and -1.
  const size_t countAt = Hex(kTwoColumnLayout.substr(0, kTwoColumnLayout.find("02 00 00 00 04 00 00 00"))).size();
  for (const char* count : {"FF FF FF 7F", "FF FF FF FF"}) {
    Bytes bytes = golden;
    const Bytes value = Hex(count);
    std::copy(value.begin(), value.end(), bytes.begin() + static_cast<long>(countAt));
    damaged.push_back(bytes);
  }
  // Title1's length beyond the data, and negative.
  for (const char* length : {"00 00 00 10", "FC FF FF FF"}) {
    Bytes bytes = golden;
    const Bytes value = Hex(length);
    // Title1's length follows the nine leading bytes of the record. As little-endian values the
    // two lengths are 268435456 and -4.
    std::copy(value.begin(), value.end(), bytes.begin() + 9);
    damaged.push_back(bytes);
  }
  for (const Bytes& bytes : damaged) {
    // The size identifies a shortened record, but the four with patched values all have the full
    // length.
    SCOPED_TRACE(bytes.size());
    auto file = FileOf(bytes);
    TPrintData layout;
    layout.Name = "unchanged";
    // The longest prefixes fail only near the end, after a whole column has been read, so Read
    // must not touch the layout before everything has succeeded.
    EXPECT_THROW(layout.Read(*file), TMemFileReadWriteException);
    EXPECT_EQ(layout.Name, "unchanged");
    EXPECT_TRUE(layout.Items.empty());
  }
}

TEST(PrintLayoutList, LayoutsKeepTheirAddressAndAreFoundIgnoringCase) {
  TPrintLayoutList list;
  TPrintData layout;
  layout.Name = "Übersicht";
  // Append stores a copy and returns a reference to it, so the address taken here is that of the
  // list's own layout.
  TPrintData* first = &list.Append(layout);
  // That many additions would move the first layout if the list held its layouts by value in a
  // growing array.
  for (int i = 0; i < 1000; ++i) list.Append(TPrintData());
  EXPECT_EQ(list.At(0), first);
  // The comparison folds the umlaut as well, but does not treat "Ue" as another spelling of it.
  EXPECT_EQ(list.IndexOfName("übersicht"), 0);
  EXPECT_EQ(list.IndexOfName("Uebersicht"), -1);
  EXPECT_TRUE(list.Remove(1));
  EXPECT_EQ(list.At(0), first);
  // An index past the end is refused with false, and a negative one below yields null.
  EXPECT_FALSE(list.Remove(5000));
  EXPECT_EQ(list.At(-1), nullptr);
}

TEST(PrintLayoutList, ReadsAndWritesTheCountedLayouts) {
  TPrintLayoutList list;
  list.Append(TwoColumnLayout());
  TPrintData plain;
  plain.Name = "Standard";
  list.Append(plain);
  TMemFile file(4096);
  list.WriteLayouts(file);
  const Bytes golden =
      vorlan_test::Concat({Hex("02 00 00 00"), Hex(kTwoColumnLayout), Hex(DefaultLayout("Standard"))});
  EXPECT_EQ(BytesOf(file), golden);

  TPrintLayoutList read;
  read.ReadLayouts(*FileOf(golden));
  ASSERT_EQ(read.GetLayoutCount(), 2);
  EXPECT_EQ(read.At(1)->Name, "Standard");

  // A count the data cannot hold fails before anything is read; a cut in
  // the second layout keeps the first only.
  TPrintLayoutList damaged;
  EXPECT_THROW(damaged.ReadLayouts(*FileOf(Hex("FF FF FF FF") )), TMemFileReadWriteException);
  // The list is still empty, so the count of 1 below comes from the second attempt alone.
  EXPECT_EQ(damaged.GetLayoutCount(), 0);
  // Three bytes less cuts into the column count that ends the second layout, while the first
  // layout is complete. Unlike a single layout, a list keeps what it had read before the
  // exception.
  const Bytes cut(golden.begin(), golden.end() - 3);
  EXPECT_THROW(damaged.ReadLayouts(*FileOf(cut)), TMemFileReadWriteException);
  EXPECT_EQ(damaged.GetLayoutCount(), 1);
}

TEST(PrintLayoutList, DatabasesCarryTheirLayoutsThroughTheEngine) {
  // The hooks come before the first database is built, and the list is then expected to be there
  // from the start.
  InstallPrintHooks();
  TDBManager source;
  TDBManager target;
  ASSERT_NE(PrintLayoutsOf(source), nullptr);
  PrintLayoutsOf(source)->Append(TwoColumnLayout());
  TMemFile file(4096);
  source.PrintLayouts().WriteLayouts(file);
  // After writing, the position is at the end of the file, and reading from there would find no
  // data.
  file.SeekToBegin();
  target.PrintLayouts().ReadLayouts(file);
  EXPECT_EQ(Written(*PrintLayoutsOf(target)->At(0)), Hex(kTwoColumnLayout));

  TDBManager copy;
  copy.PrintLayouts().CopyFrom(source.PrintLayouts());
  EXPECT_EQ(copy.PrintLayouts().GetLayoutCount(), 1);
  // The copy must hold layouts of its own, so that changing or clearing one database leaves the
  // other alone.
  EXPECT_NE(PrintLayoutsOf(copy)->At(0), PrintLayoutsOf(source)->At(0));
  copy.Clear(false, false);
  EXPECT_EQ(copy.PrintLayouts().GetLayoutCount(), 0);
}

}  // namespace
