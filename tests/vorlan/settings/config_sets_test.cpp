// Settings entries and their containers: the entry records byte for byte,
// the version gates of each kind, visibility by selector, Add and Copy,
// round trips, assignment and damaged streams.
#include "vorlan/settings/config_sets.h"

#include <gtest/gtest.h>

#include <functional>

#include "tests/support/hex_bytes.h"
#include "tests/support/test_support.h"
#include "vorlan/settings/config_entries.h"

namespace {

using vorlan_test::Bytes;
using vorlan_test::BytesOf;
using vorlan_test::FileOf;
using vorlan_test::Hex;
using vorlan_test::StringHex;

template <class T>
Bytes Written(T& thing) {
  TMemFile file(1024);
  thing.Write(file);
  return BytesOf(file);
}

// The calculation entry of eight name characters, script of three, flags 1.
const std::string kCalcRecord =
    "59 4D 52 41 01 00 00 00 02 00 00 00 FF FF FF FF 08 00 00 00 52 65 63 68 6E 75 6E 67 "
    "00 00 00 00 00 00 00 00 03 00 00 00 61 3D 31 01 00 00 00";

std::string CalcRecord(const std::string& tag, const std::string& name) {
  return "59 4D 52 41 01 00 00 00 02 00 00 00 " + tag + StringHex(name) + "00 00 00 00 " +
         "00 00 00 00 00 00 00 00 00 00 00 00 ";
}

// A calculation container with entries tagged 0, 1 and -1, current "B".
const std::string kTaggedStream = "F3 EE 27 04 01 00 00 00 " + StringHex("B") + "03 00 00 00 " +
                                  CalcRecord("00 00 00 00 ", "A") +
                                  CalcRecord("01 00 00 00 ", "B") +
                                  CalcRecord("FF FF FF FF ", "C");

TEST(ConfigEntries, CalculationRecordIsStoredByteForByte) {
  TCalcData calc;
  calc.Name = "Rechnung";
  calc.Script = "a=1";
  calc.Flags = kCalcAllRecords;
  EXPECT_EQ(Written(calc), Hex(kCalcRecord));

  TCalcData read;
  ASSERT_TRUE(read.Read(*FileOf(Hex(kCalcRecord))));
  EXPECT_EQ(read.Name, "Rechnung");
  EXPECT_EQ(read.Script, "a=1");
  EXPECT_EQ(read.Tag, -1);
  EXPECT_EQ(read.Flags, 1);
}

// For each kind: a record of its current version is read, one version
// above refused; the kind's part follows the header.
TEST(ConfigEntries, EachKindTakesItsVersionsAndRefusesNewerOnes) {
  struct Case {
    const char* kind;
    int highest;
    std::string part;
    std::function<bool(TBaseFile&)> read;
  };
  const std::string list = "02 00 00 00 " + StringHex("x") + StringHex("y");
  const std::vector<Case> cases = {
      {"clipboard", 2, "03 01 " + list, [](TBaseFile& f) { TClipBoardData e; return e.Read(f); }},
      {"field configuration", 2, list, [](TBaseFile& f) { TDBFieldConfigData e; return e.Read(f); }},
      {"file export", 1, "02 00 00 00 AA BB", [](TBaseFile& f) { TFileExpData e; return e.Read(f); }},
      {"e-mail", 2, list + StringHex("s") + StringHex("m") + StringHex("a") + "06 00 00 00",
       [](TBaseFile& f) { TEmailData e; return e.Read(f); }},
      {"replace", 1, list + StringHex("r") + "00 00 00 00",
       [](TBaseFile& f) { TReplaceData e; return e.Read(f); }},
      {"calculation", 1, StringHex("s") + "01 00 00 00",
       [](TBaseFile& f) { TCalcData e; return e.Read(f); }},
  };
  for (const Case& c : cases) {
    for (int version = 1; version <= c.highest + 1; ++version) {
      SCOPED_TRACE(std::string(c.kind) + " version " + std::to_string(version));
      Bytes bytes = Hex("59 4D 52 41 00 00 00 00 02 00 00 00 FF FF FF FF " + StringHex("n") +
                        StringHex("") + "00 00 00 00 " + c.part);
      bytes[4] = static_cast<uint8_t>(version);
      // An e-mail record of version 1 has no field list.
      if (std::string(c.kind) == "e-mail" && version == 1) bytes.erase(bytes.begin() + 29, bytes.begin() + 43);
      auto file = FileOf(bytes);
      EXPECT_EQ(c.read(*file), version <= c.highest);
      if (version <= c.highest) {
        EXPECT_EQ(file->Position(), file->Length());
      }
    }
  }
}

TEST(ConfigEntries, OlderRecordsAndListsReadAsThePartsSay) {
  // Header version 1: no Extra; header version 3: no tag, name,
  // description or Extra.
  TDBFieldConfigData first;
  first.Extra = 5;
  ASSERT_TRUE(first.Read(*FileOf(Hex("59 4D 52 41 02 00 00 00 01 00 00 00 07 00 00 00 " +
                                     StringHex("n") + StringHex("d") + "00 00 00 00"))));
  EXPECT_EQ(first.Tag, 7);
  EXPECT_EQ(first.Description, "d");
  EXPECT_EQ(first.Extra, 5);
  TDBFieldConfigData third;
  ASSERT_TRUE(third.Read(*FileOf(Hex("59 4D 52 41 02 00 00 00 03 00 00 00 01 00 00 00 " +
                                     StringHex("x")))));
  EXPECT_EQ(third.Tag, -1);
  EXPECT_EQ(third.Name, "");
  EXPECT_EQ(third.Fields.GetCount(), 1);

  // A name twice in the list is kept once, in copies too.
  TClipBoardData clip;
  ASSERT_TRUE(clip.Read(*FileOf(Hex("59 4D 52 41 01 00 00 00 02 00 00 00 FF FF FF FF " +
                                    StringHex("c") + StringHex("") + "00 00 00 00 01 02 " +
                                    "03 00 00 00 " + StringHex("a") + StringHex("b") +
                                    StringHex("a")))));
  EXPECT_EQ(clip.Fields.GetCount(), 2);
  EXPECT_EQ(clip.Version, 1);
  TClipBoardData copy = clip;
  EXPECT_EQ(copy.Fields.Add("a"), -1);
  Written(copy);
  EXPECT_EQ(copy.Version, 2);

  // An export definition of size 0 has no bytes and no buffer.
  TFileExpData exported;
  ASSERT_TRUE(exported.Read(*FileOf(Hex("59 4D 52 41 01 00 00 00 02 00 00 00 FF FF FF FF " +
                                        StringHex("e") + StringHex("") + "00 00 00 00 00 00 00 00"))));
  EXPECT_EQ(exported.Definition.GetData(), nullptr);
}

// Short lists are searched directly and long ones through an index: the
// refusal of duplicates holds on both sides of the change and after a
// text was changed in place.
TEST(ConfigEntries, FieldListsRefuseDuplicatesAtEveryLength) {
  TFieldNameList fields;
  for (int i = 0; i < 80; ++i) {
    const std::string name = "Feld " + std::to_string(i);
    ASSERT_EQ(fields.Add(name), i) << i;
    for (int j = 0; j <= i; j += 7) {
      ASSERT_EQ(fields.Add("Feld " + std::to_string(j)), -1) << i << " " << j;
    }
  }
  fields[40] = "neu";
  EXPECT_EQ(fields.Add("neu"), -1);
  EXPECT_EQ(fields.Add("Feld 40"), 80);
  TFieldNameList copy = fields;
  EXPECT_EQ(copy.Add("Feld 3"), -1);
  EXPECT_EQ(copy.GetCount(), 81);
}

// A file whose reads always fail, as a broken medium would.
class TBrokenFile : public TMemFile {
 public:
  TBrokenFile() : TMemFile(16) { Write("0123456789", 10); SeekToBegin(); }
  int32_t Read(void*, int32_t) override { throw TReadWriteException(); }
};

TEST(ExportDefinition, ReadFromReplacesOnlyOnSuccess) {
  TExportDefinition definition;
  definition.Assign("old", 3);
  TBrokenFile broken;
  EXPECT_FALSE(definition.ReadFrom(broken));
  ASSERT_EQ(definition.GetSize(), 3);
  auto file = FileOf(Hex("41 42 43 44"));
  file->Seek(1);
  EXPECT_TRUE(definition.ReadFrom(*file));
  EXPECT_EQ(definition.GetSize(), 3);
  EXPECT_EQ(definition.GetData()[0], 'B');
  TMemFile out(16);
  EXPECT_TRUE(definition.WriteTo(out));
  EXPECT_EQ(BytesOf(out), Hex("42 43 44"));
}

TEST(ConfigSets, EmptyStreamIsStoredByteForByte) {
  TBaseConfigClassContainer<TEmailData> set;
  set.SetCurrentName("Std");
  const Bytes golden = Hex("F3 EE 27 04 01 00 00 00 03 00 00 00 53 74 64 00 00 00 00");
  EXPECT_EQ(Written(set), golden);
  TBaseConfigClassContainer<TEmailData> read;
  ASSERT_TRUE(read.Read(*FileOf(golden)));
  EXPECT_STREQ(read.GetCurrentName(), "Std");
  EXPECT_EQ(read.AllEntries().size(), 0u);
}

TEST(ConfigSets, TaggedEntriesRoundTripAndShowBySelector) {
  TBaseConfigClassContainer<TCalcData> set;
  ASSERT_TRUE(set.Read(*FileOf(Hex(kTaggedStream))));
  EXPECT_EQ(Written(set), Hex(kTaggedStream));
  TBaseConfigClassContainer<TCalcData> again;
  ASSERT_TRUE(again.Read(*FileOf(Written(set))));
  EXPECT_EQ(Written(again), Hex(kTaggedStream));

  // Tags 0, 1, -1, 1 in that order.
  set.Selector = 1;
  ASSERT_EQ(set.Add("D"), 2);
  struct Row {
    int selector;
    int count;
    std::vector<std::string> names;
  } rows[] = {{1, 3, {"B", "C", "D"}}, {0, 2, {"A", "C"}}, {-1, 1, {"C"}}, {7, 1, {"C"}}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.selector);
    set.Selector = row.selector;
    EXPECT_EQ(set.GetCount(), row.count);
    for (int i = 0; i < row.count; ++i) EXPECT_STREQ(set.GetName(i), row.names[static_cast<size_t>(i)].c_str());
    EXPECT_EQ(set.GetName(row.count), nullptr);
    EXPECT_EQ(set.IndexOfVisible(row.count), -1);
  }
}

TEST(ConfigSets, AddCopyDeleteAndNames) {
  TBaseConfigClassContainer<TEmailData> set;
  set.Selector = 1;
  EXPECT_EQ(set.Add("Ärger"), 0);
  TEmailData* first = set.EntryAt(0);
  first->Fields.Add("Name");
  EXPECT_EQ(set.Add("ärger"), -1);
  EXPECT_EQ(set.GetCount(), 1);
  // The same name under another selector is another entry.
  set.Selector = 0;
  EXPECT_EQ(set.Add("ÄRGER"), 0);
  set.Selector = 1;
  EXPECT_EQ(set.GetCount(), 1);
  // A copy without a name keeps it and answers the first entry's index.
  EXPECT_EQ(set.Copy(0, nullptr), 0);
  EXPECT_EQ(set.GetCount(), 2);
  EXPECT_EQ(set.Copy(5, "x"), -1);
  EXPECT_EQ(set.Copy(0, "Kopie"), 2);
  TEmailData* copy = set.EntryAt(2);
  EXPECT_EQ(copy->Tag, 1);
  EXPECT_EQ(copy->Fields.Add("Name"), -1);
  copy->Fields.Add("Ort");
  EXPECT_EQ(first->Fields.GetCount(), 1);
  // Entries keep their address while others come.
  for (int i = 0; i < 500; ++i) set.Add(std::to_string(i).c_str());
  EXPECT_EQ(set.EntryAt(0), first);
  set.SetCurrentName("Ärger");
  EXPECT_TRUE(set.Delete(0));
  EXPECT_FALSE(set.Delete(1000));
  EXPECT_STREQ(set.GetCurrentName(), "Ärger");
  EXPECT_TRUE(set.SetDescription(0, "d"));
  EXPECT_STREQ(set.GetDescription(0), "d");
  EXPECT_FALSE(set.SetName(9999, "x"));
  EXPECT_STREQ(set.GetFileFilter(), "Email-Einstellung (*.email)|*.email|");
  EXPECT_EQ(set.CreatePage(0, nullptr, nullptr, "x"), nullptr);
}

TEST(ConfigSets, AssignmentCopiesEveryTagAndKeepsTheSelector) {
  TBaseConfigClassContainer<TCalcData> source;
  ASSERT_TRUE(source.Read(*FileOf(Hex(kTaggedStream))));
  TBaseConfigClassContainer<TCalcData> target;
  target.Selector = 1;
  target.Add("old");
  target = source;
  EXPECT_EQ(target.Selector, 1);
  EXPECT_EQ(target.AllEntries().size(), 3u);
  EXPECT_STREQ(target.GetCurrentName(), "B");
  EXPECT_NE(target.AllEntries()[0].get(), source.AllEntries()[0].get());
  EXPECT_EQ(Written(target), Written(source));
}

TEST(ConfigSets, RefusedStreamsAndRecords) {
  TBaseConfigClassContainer<TCalcData> set;
  set.SetCurrentName("kept");
  // Version 2 is refused and the container left empty, version kept.
  EXPECT_FALSE(set.Read(*FileOf(Hex("F3 EE 27 04 02 00 00 00 00 00 00 00 00 00 00 00"))));
  EXPECT_EQ(set.Version, 2);
  EXPECT_STREQ(set.GetCurrentName(), "kept");
  EXPECT_FALSE(set.Read(*FileOf(Hex("59 4D 52 41 01 00 00 00"))));
  // A refused record stops the read; the entries before it stay.
  Bytes bytes = Hex(kTaggedStream);
  bytes[bytes.size() - 37 + 4] = 2;  // the third record's version
  EXPECT_FALSE(set.Read(*FileOf(bytes)));
  EXPECT_EQ(set.AllEntries().size(), 2u);
  // A count of 0 or less reads no entry.
  EXPECT_TRUE(set.Read(*FileOf(Hex("F3 EE 27 04 01 00 00 00 00 00 00 00 FF FF FF FF"))));
  EXPECT_EQ(set.AllEntries().size(), 0u);
}

// Every prefix of the tagged stream: the file's exception, and only the
// records that were whole are kept.
TEST(ConfigSets, DamagedStreamsNeverKeepAHalfReadEntry) {
  const Bytes golden = Hex(kTaggedStream);
  const size_t head = 4 + 4 + 5 + 4;
  const size_t record = (golden.size() - head) / 3;
  for (size_t n = 0; n < golden.size(); ++n) {
    SCOPED_TRACE(n);
    TBaseConfigClassContainer<TCalcData> set;
    EXPECT_THROW(set.Read(*FileOf(Bytes(golden.begin(), golden.begin() + n))),
                 TMemFileReadWriteException);
    EXPECT_EQ(set.AllEntries().size(), n < head ? 0 : (n - head) / record);
  }
  struct Case {
    const char* what;
    std::string hex;
  } cases[] = {
      {"count 2^31 - 1", "F3 EE 27 04 01 00 00 00 00 00 00 00 FF FF FF 7F"},
      {"current name longer than the data", "F3 EE 27 04 01 00 00 00 FF FF FF 7F"},
      {"negative name length",
       "F3 EE 27 04 01 00 00 00 00 00 00 00 01 00 00 00 59 4D 52 41 01 00 00 00 02 00 00 00 "
       "FF FF FF FF FE FF FF FF 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"},
      {"field list count 2^31 - 1",
       "59 4D 52 41 02 00 00 00 02 00 00 00 FF FF FF FF 00 00 00 00 00 00 00 00 00 00 00 00 "
       "FF FF FF 7F 00 00 00 00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (std::string(c.what).rfind("field", 0) == 0) {
      TBaseConfigClassContainer<TDBFieldConfigData> set;
      const Bytes stream = vorlan_test::Concat({Hex("F3 EE 27 04 01 00 00 00 00 00 00 00 01 00 00 00"), Hex(c.hex)});
      EXPECT_THROW(set.Read(*FileOf(stream)), TMemFileReadWriteException);
      EXPECT_EQ(set.AllEntries().size(), 0u);
    } else {
      TBaseConfigClassContainer<TCalcData> set;
      EXPECT_THROW(set.Read(*FileOf(Hex(c.hex))), TMemFileReadWriteException);
      EXPECT_EQ(set.AllEntries().size(), 0u);
    }
  }
  // Definition sizes 2^31 - 1 and -1.
  for (const char* size : {"FF FF FF 7F", "FF FF FF FF"}) {
    TFileExpData entry;
    entry.Definition.Assign("keep", 4);
    EXPECT_THROW(entry.Read(*FileOf(Hex("59 4D 52 41 01 00 00 00 02 00 00 00 FF FF FF FF "
                                        "00 00 00 00 00 00 00 00 00 00 00 00 " +
                                        std::string(size) + " 01 02"))),
                 TMemFileReadWriteException);
    EXPECT_EQ(entry.Definition.GetSize(), 4);
  }
}

// The same stream through a file of the operating system: whole, and cut
// in its last record (the file's own exception, two entries kept).
TEST(ConfigSets, ReadsThroughAnOperatingSystemFile) {
  const std::string dir = vorlan_test::MakeTempDir();
  const Bytes golden = Hex(kTaggedStream);
  ASSERT_TRUE(vorlan_test::WriteFile(dir + "/whole", std::string(golden.begin(), golden.end())));
  ASSERT_TRUE(vorlan_test::WriteFile(dir + "/cut", std::string(golden.begin(), golden.end() - 2)));
  TBaseConfigClassContainer<TCalcData> set;
  TFileEx whole;
  ASSERT_TRUE(whole.Open((dir + "/whole").c_str(), FILEEX_READ));
  ASSERT_TRUE(set.Read(whole));
  EXPECT_EQ(set.AllEntries().size(), 3u);
  EXPECT_EQ(whole.Position(), whole.Length());
  TFileEx cut;
  ASSERT_TRUE(cut.Open((dir + "/cut").c_str(), FILEEX_READ));
  EXPECT_THROW(set.Read(cut), TReadWriteException);
  EXPECT_EQ(set.AllEntries().size(), 2u);
}

}  // namespace
