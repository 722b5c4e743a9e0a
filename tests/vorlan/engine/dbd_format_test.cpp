// The .dbd reader and writer against golden files written byte by byte by
// tools/make_dbd_golden.py, and against damaged files.
#include <gtest/gtest.h>

#include <bzlib.h>

#include <climits>
#include <stdexcept>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/test_support.h"
#include "tests/vorlan/engine/fake_environment.h"
#include "tests/vorlan/engine/memory_file.h"
#include "vorlan/engine/dbd_codec.h"
#include "vorlan/engine/dbmanager.h"
#include "vorlan/engine/pool.h"

namespace {

// The encrypted golden files open with this password. Tests that load them either set it on the
// database beforehand or hand it over through a prompt.
const char kPassword[] = "geheim123";

// Copies the whole file, embedded zero bytes included, and turns each char into a uint8_t, so
// bytes from 0x80 up compare as positive numbers in the tests.
std::vector<uint8_t> Golden(const std::string& name) {
  const std::string bytes = vorlan_test::ReadFile(vorlan_test::DataPath("engine/dbd/" + name));
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// Answers every password prompt with the given texts in turn, then Cancel.
class PromptScript {
 public:
  // Replaces the global password hook for the lifetime of the object. The lambda captures this, so
  // the object must stay in place and outlive any load that may prompt, which is why tests declare
  // it before the database.
  explicit PromptScript(std::vector<std::string> answers) : answers_(std::move(answers)) {
    saved_ = EngineHooks().askPassword;
    EngineHooks().askPassword = [this](TDBManager&, std::string& password) {
      // Counts the calls that end in Cancel too: a script with one wrong answer ends with asked at
      // 2, one prompt for the answer and one for the Cancel.
      ++asked;
      if (next_ >= answers_.size()) return false;
      password = answers_[next_++];
      return true;
    };
  }
  // Puts the earlier hook back, as the installed lambda would otherwise point into a destroyed
  // object. Scripts must therefore end in the reverse order of their creation.
  ~PromptScript() { EngineHooks().askPassword = saved_; }
  int asked = 0;

 private:
  std::vector<std::string> answers_;
  size_t next_ = 0;
  std::function<bool(TDBManager&, std::string&)> saved_;
};

bool LoadBytes(TDBManager& database, const std::vector<uint8_t>& bytes) {
  MemoryFile file(bytes);
  return database.Load(file);
}

// A failed write is reported without stopping the test, and whatever reached the stream is still
// returned, so a comparison in the caller may fail as well.
std::vector<uint8_t> WriteBytes(TDBManager& database) {
  MemoryFile file;
  EXPECT_TRUE(database.Write(file));
  return file.Bytes();
}

// One golden file and the header values expected from it. The version also decides which branches
// of the field checks apply, so it must match the file named beside it.
struct GoldenCase {
  const char* name;
  int version;
  bool packed;
  bool encrypted;
};

class GoldenFiles : public testing::TestWithParam<GoldenCase> {
 protected:
  FakeEnvironment environment_;
};

TEST_P(GoldenFiles, LoadFieldForField) {
  const GoldenCase& c = GetParam();
  TDBManager database;
  // Taken before the load, because files up to version 10 carry no database identifier and the
  // test then expects this one to survive.
  const std::string ownIdentifier = database.identifier;
  // Set for every case, encrypted or not, so that no case depends on a password prompt.
  database.password = kPassword;
  ASSERT_TRUE(LoadBytes(database, Golden(c.name)));
  EXPECT_EQ(database.version, c.version);
  EXPECT_EQ(database.compressed, c.packed ? 1 : 0);
  EXPECT_EQ(database.encrypted, c.encrypted ? 1 : 0);
  EXPECT_EQ(database.loadFailed, 0);

  ASSERT_EQ(database.GetFieldCount(), 2);
  EXPECT_EQ(database.GetField(0)->name, "Name");
  EXPECT_EQ(database.GetField(0)->caption, "Titel Name");
  EXPECT_EQ(database.GetField(0)->type.initialValue, "neu");
  EXPECT_EQ(database.GetField(0)->valuePosition, 0);
  EXPECT_EQ(database.GetField(1)->name, "Betrag");
  EXPECT_EQ(database.GetField(1)->type.dataType, kDataTypeNumber);
  EXPECT_EQ(database.GetField(1)->valuePosition, 1);
  // The field type block has a version of its own, separate from the file's: 4 in files from
  // version 10 on, 1 in the older ones.
  EXPECT_EQ(database.GetField(1)->type.blockVersion, c.version >= 10 ? 4u : 1u);

  const TDBCategoryInfo* category = database.GetCategoryInfo(0);
  ASSERT_NE(category, nullptr);
  EXPECT_EQ(category->displayText, "Kunden A");
  EXPECT_EQ(category->name, "Kunden");
  EXPECT_EQ(category->parentCategoryId, -1);
  EXPECT_EQ(category->expanded, 1);

  const TDBRecordData* first = database.GetRecord(0);
  const TDBRecordData* second = database.GetRecord(1);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  // The umlaut is the single byte 0xFC, so the text has six bytes. It must come through the load
  // unchanged, without conversion to a multi-byte encoding.
  EXPECT_EQ(first->title, "M\xFCller");
  EXPECT_EQ(first->values, (std::vector<std::string>{"M\xFCller", "12.50"}));
  EXPECT_EQ(second->values.size(), 2u);
  EXPECT_EQ(first->modifiedTime.wYear, 2006);
  EXPECT_EQ(first->modifiedTime.wMilliseconds, 400);
  EXPECT_EQ(first->createdTime.wYear, 2005);
  EXPECT_EQ(first->reserved, 1u);
  // From here on the expectations follow what each file version stores. The cases below pick
  // versions on both sides of each limit, for instance 3 and 4 for this one, 4 and 5 for the
  // filters, and 6 and 10 for the type block.
  if (c.version > 3) {
    EXPECT_EQ(first->identifier, "0A1B2C3D-0001-4abc-8899-AABBCCDDEEFF");
    EXPECT_EQ(first->recordVersion, 2);
    EXPECT_EQ(second->values[1], "0.00");
  } else {
    // The old form carries no identifier: a fresh one is made.
    EXPECT_FALSE(first->identifier.empty());
    EXPECT_NE(first->identifier, second->identifier);
    EXPECT_EQ(first->recordVersion, 0);
  }

  ASSERT_EQ(database.EntryIndex().Count(), 3);
  const TDBCategoryData* entry = database.GetEntry(1);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->recordId, 0);
  EXPECT_EQ(entry->categoryId, 0);
  EXPECT_EQ(entry->userValues[2], 9);
  EXPECT_EQ(database.GetEntry(0)->isCategory, 1);

  if (c.version > 1) {
    EXPECT_EQ(database.nextCategoryId, 1);
    EXPECT_EQ(database.nextRecordId, 2);
    EXPECT_EQ(database.nextEntryId, 3);
  } else {
    // Version 1 leaves the counters at 0 although ids up to 2 are in use. The load must not raise
    // them here, as it does for counters that are not 0.
    EXPECT_EQ(database.nextCategoryId, 0);
    EXPECT_EQ(database.nextRecordId, 0);
    EXPECT_EQ(database.nextEntryId, 0);
  }
  EXPECT_EQ(database.defaultPrintLayout, c.version > 3 ? "Standard" : "");
  if (c.version > 4) {
    ASSERT_EQ(database.filters.size(), 1u);
    EXPECT_EQ(database.filters[0]->Name, "Kunden M");
    EXPECT_EQ(database.defaultFilter, "Kunden M");
  } else {
    EXPECT_TRUE(database.filters.empty());
  }
  if (c.version > 10) {
    EXPECT_EQ(database.identifier, "11223344-5566-4788-99AA-BBCCDDEEFF00");
  } else {
    EXPECT_EQ(database.identifier, ownIdentifier);
  }
  // Files after version 11 bring a cursor, entry 1 in these. With the older ones the cursor ends
  // on the root.
  EXPECT_EQ(database.cursor, c.version > 11 ? 1 : kEntryRoot);
  EXPECT_TRUE(database.Views().IsMainRootExpanded());
}

// The version, packing and encryption given here are compared with what the load finds, so a new
// golden file needs a matching line. Version 14 appears in all four combinations of the two flags.
INSTANTIATE_TEST_SUITE_P(
    Dbd, GoldenFiles,
    testing::Values(GoldenCase{"v1.dbd", 1, false, false}, GoldenCase{"v3.dbd", 3, false, false},
                    GoldenCase{"v4.dbd", 4, false, false}, GoldenCase{"v5.dbd", 5, false, false},
                    GoldenCase{"v6.dbd", 6, false, false}, GoldenCase{"v10.dbd", 10, false, false},
                    GoldenCase{"v10_packed.dbd", 10, true, false},
                    GoldenCase{"v13.dbd", 13, false, false},
                    GoldenCase{"v14_plain.dbd", 14, false, false},
                    GoldenCase{"v14_packed.dbd", 14, true, false},
                    GoldenCase{"v14_encrypted.dbd", 14, false, true},
                    GoldenCase{"v14_both.dbd", 14, true, true}),
    [](const testing::TestParamInfo<GoldenCase>& info) {
      // Test names may hold only letters, digits and underscores, so the extension is cut off:
      // "v10_packed.dbd" becomes "v10_packed". The part before the dot must thus be unique among
      // the cases.
      std::string name = info.param.name;
      name = name.substr(0, name.find('.'));
      return name;
    });

TEST(DbdWrite, Version14SavesByteIdentical) {
  FakeEnvironment environment;
  for (const char* name : {"v14_plain.dbd", "v14_packed.dbd"}) {
    TDBManager database;
    const std::vector<uint8_t> golden = Golden(name);
    ASSERT_TRUE(LoadBytes(database, golden)) << name;
    // For the packed file this also pins the packing parameters, since another block size would
    // change the stored bytes even where the unpacked body is the same.
    EXPECT_EQ(WriteBytes(database), golden) << name;
  }
}

TEST(DbdWrite, WritingOverALongerStreamCutsIt) {
  FakeEnvironment environment;
  for (const char* name : {"v14_plain.dbd", "v14_both.dbd"}) {
    TDBManager database;
    database.password = kPassword;
    const std::vector<uint8_t> golden = Golden(name);
    ASSERT_TRUE(LoadBytes(database, golden));
    // The stream starts at three times the golden size, filled with 0xEE. A write that left the
    // old tail in place would give a longer result than the write to an empty stream below and
    // fail the comparison.
    MemoryFile longer(std::vector<uint8_t>(golden.size() * 3, 0xEE));
    ASSERT_TRUE(database.Write(longer));
    EXPECT_EQ(longer.Bytes(), WriteBytes(database)) << name;
  }
}

TEST(DbdWrite, EncryptedRoundTripAndOlderFileWrittenAsVersion14) {
  FakeEnvironment environment;
  TDBManager database;
  database.password = kPassword;
  ASSERT_TRUE(LoadBytes(database, Golden("v14_both.dbd")));
  const std::vector<uint8_t> written = WriteBytes(database);
  TDBManager again;
  again.password = kPassword;
  ASSERT_TRUE(LoadBytes(again, written));
  // Saving the reloaded database must repeat the same bytes, so the encrypted output has to depend
  // on content and password alone and may not change from one save to the next.
  EXPECT_EQ(WriteBytes(again), written);

  TDBManager old;
  ASSERT_TRUE(LoadBytes(old, Golden("v3.dbd")));
  const std::vector<uint8_t> upgraded = WriteBytes(old);
  // Byte 4 is the low byte of the version, right after the four magic bytes.
  EXPECT_EQ(upgraded[4], 14);
  TDBManager reread;
  ASSERT_TRUE(LoadBytes(reread, upgraded));
  // Version 3 has no record identifiers, so the load makes them up. The upgraded file must store
  // those very values, or each load would give the record a new identity.
  EXPECT_EQ(reread.GetRecord(0)->identifier, old.GetRecord(0)->identifier);
}

// A packed body of more than one unpacking block reads back.
TEST(DbdWrite, PackedBodyOverManyBlocksRoundTrips) {
  FakeEnvironment environment;
  TDBManager database;
  database.compressed = 1;
  std::string title;
  uint32_t seed = 1;
  for (int i = 0; i < 100000; ++i) {
    // A fixed generator keeps the title the same on each run; the unsigned product wraps by
    // definition. The letter comes from the upper bits, as the low ones repeat quickly. The first
    // step gives 1103527590, shifted 16838, modulo 26 is 16, so the title starts with 'q'.
    seed = seed * 1103515245u + 12345u;
    title += static_cast<char>('a' + (seed >> 16) % 26);
  }
  // Eleven titles of a little over 100000 letters make a body of more than 1.1 million bytes. The
  // number in front keeps the titles distinct.
  for (int i = 0; i < 11; ++i) database.NewRecord((std::to_string(i) + title).c_str());
  const std::vector<uint8_t> written = WriteBytes(database);
  // Byte 10 is the compressed flag. Without this check a body stored unpacked would pass the round
  // trip and prove nothing about unpacking.
  ASSERT_EQ(written[10], 1);
  TDBManager again;
  ASSERT_TRUE(LoadBytes(again, written));
  // The same bytes but the cursor (bytes 60 to 63), which the load sets.
  std::vector<uint8_t> rewritten = WriteBytes(again);
  ASSERT_EQ(rewritten.size(), written.size());
  std::copy(written.begin() + 60, written.begin() + 64, rewritten.begin() + 60);
  EXPECT_TRUE(rewritten == written);
}

// Marks one record and one entry as temporary and expects WriteBody to leave them out, then adds
// up the stored length of the record that remains.
TEST(DbdWrite, RecordLengthCountsItsOwnFieldAndSkipsTemporaryItems) {
  FakeEnvironment environment;
  TDBManager database;
  TDBFieldInfo field;
  field.name = "A";
  database.InsertField(field, -1);
  // The pointer is used again after another record has been added and after the write, so the test
  // relies on record objects keeping their address.
  TDBRecordData* kept = database.NewRecord("kept");
  kept->SetValue(0, "xyz");
  database.NewRecord("scratch")->temporary = 1;
  database.NewEntry(-1, kept->recordId, false, -1, -1);
  database.NewEntry(-1, 1, false, -1, -1)->temporary = 1;
  MemoryFile body;
  ASSERT_TRUE(database.WriteBody(body));
  TDBManager reread;
  TDBFieldInfo same;
  same.name = "A";
  MemoryFile again(body.Bytes());
  ASSERT_TRUE(reread.ReadBody(again));
  EXPECT_EQ(reread.RecordIndex().Count(), 1);
  EXPECT_EQ(reread.EntryIndex().Count(), 1);
  const TDBRecordData* record = reread.GetRecord(kept->recordId);
  ASSERT_NE(record, nullptr);
  // 4 + 4 + 4 + 16 + 16 + 1 + strings + the value count.
  EXPECT_EQ(record->storedLength, 4u + 4 + 4 + 16 + 16 + 1 + (4 + record->identifier.size()) +
                                      (4 + 4) + 4 + (4 + 3));
  // WriteBody also puts the computed length into the record it wrote, so both sides agree without
  // a reload.
  EXPECT_EQ(kept->storedLength, record->storedLength);
}

TEST(DbdWrite, ForcedPackingOrEncryptionFailureFailsAndKeepsFlags) {
  FakeEnvironment environment;
  TDBManager database;
  database.compressed = 1;
  database.encrypted = 1;
  database.password = "abcdef";
  // The codec is shared by all databases in the process, so each replacement is followed by a
  // reset. The one after this step also lets the next write get past packing to the encryption
  // that throws.
  dbengine::BodyCodec().pack = [](const char*, uint32_t, std::vector<char>&) { return false; };
  MemoryFile first;
  EXPECT_FALSE(database.Write(first));
  dbengine::ResetBodyCodec();
  // Failure by exception instead of by return value: Write has to catch it and report false like
  // the packing failure before.
  dbengine::BodyCodec().encrypt = [](const char*, const uint8_t*, int, uint8_t**, int*) {
    throw std::runtime_error("Crypto: Error#5!");
  };
  MemoryFile second;
  EXPECT_FALSE(database.Write(second));
  dbengine::ResetBodyCodec();
  // A failed save must leave flags and password as they were, or the next save would quietly write
  // the database unpacked or unencrypted.
  EXPECT_EQ(database.compressed, 1);
  EXPECT_EQ(database.encrypted, 1);
  EXPECT_EQ(database.password, "abcdef");
  // An empty password stores the packed body unencrypted, as written.
  database.password.clear();
  MemoryFile third;
  ASSERT_TRUE(database.Write(third));
  // The flag is cleared in the database as well as in the file, so the two agree after the save.
  EXPECT_EQ(database.encrypted, 0);
  EXPECT_EQ(third.Bytes()[10], 1);
  EXPECT_EQ(third.Bytes()[11], 0);
}

// ---- damaged input -------------------------------------------------------

std::vector<uint8_t> Patched(std::vector<uint8_t> bytes, size_t offset, std::vector<uint8_t> with) {
  for (size_t i = 0; i < with.size(); ++i) bytes[offset + i] = with[i];
  return bytes;
}

// The format stores numbers with the low byte first: 100000, or 0x000186A0, becomes A0 86 01 00.
std::vector<uint8_t> LE32(uint32_t v) {
  return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
          static_cast<uint8_t>(v >> 24)};
}

// Offset of the first occurrence of needle at or after from.
size_t Find(const std::vector<uint8_t>& bytes, const std::string& needle, size_t from = 0) {
  // Adding on the left avoids subtracting from an unsigned size, which would wrap for input
  // shorter than the needle.
  for (size_t i = from; i + needle.size() <= bytes.size(); ++i)
    if (std::memcmp(bytes.data() + i, needle.data(), needle.size()) == 0) return i;
  ADD_FAILURE() << "not found: " << needle;
  return 0;
}

TEST(DbdDamaged, EveryPrefixOfEveryGoldenFileFailsCleanly) {
  FakeEnvironment environment;
  // Answers any prompt with Cancel at once, so a cut file cannot set off a series of questions.
  PromptScript cancel({});
  for (const char* name : {"v1.dbd", "v5.dbd", "v14_plain.dbd", "v14_both.dbd"}) {
    const std::vector<uint8_t> golden = Golden(name);
    // Runs from the empty file to the file without its last byte. Even that last cut must fail, so
    // a load may not accept a body whose end is incomplete.
    for (size_t n = 0; n < golden.size(); ++n) {
      TDBManager database;
      database.password = kPassword;
      const std::vector<uint8_t> prefix(golden.begin(), golden.begin() + n);
      EXPECT_FALSE(LoadBytes(database, prefix)) << name << " cut at " << n;
      EXPECT_EQ(database.loadFailed, 1);
    }
  }
}

TEST(DbdDamaged, TableOfBrokenHeadersAndBodies) {
  FakeEnvironment environment;
  PromptScript cancel({});
  const std::vector<uint8_t> plain = Golden("v14_plain.dbd");
  const std::vector<uint8_t> packed = Golden("v14_packed.dbd");
  const std::vector<uint8_t> encrypted = Golden("v14_encrypted.dbd");
  // The body of the plain file starts after the header of 20 + 4 + 36 + 4 + 1 bytes.
  const size_t bodyStart = 65;
  const size_t fieldCount = bodyStart + 12;
  // Steps back over the four-byte length to reach it, since a text is stored as its length
  // followed by its characters. Searching from bodyStart keeps a match in the header out.
  const size_t firstName = Find(plain, "Name", bodyStart) - 4;
  // The count sits before the category's marker, id, parent, reserved
  // word, expanded byte and the display text's length.
  const size_t categoryCount = Find(plain, "Kunden A") - 25;
  // The record count precedes the first record's marker and version 2.
  const size_t recordCount = Find(plain, std::string("\xF3\xEE\x27\x04\x02", 5), categoryCount) - 4;
  // The first value count follows the first record's title.
  const size_t valueCount = Find(plain, "M\xFC" "ller", recordCount) + 6;
  // A tiny packed body under a huge plain size.
  std::vector<uint8_t> tiny(plain.begin(), plain.begin() + bodyStart);
  // The flag and the stored size are made to fit the three packed letters, so that the plain size
  // patched in below is the one thing wrong in those cases.
  tiny[10] = 1;
  char packedBytes[600];
  unsigned int packedLength = sizeof packedBytes;
  char abc[] = "abc";
  ASSERT_EQ(BZ2_bzBuffToBuffCompress(packedBytes, &packedLength, abc, 3, 9, 0, 30), BZ_OK);
  tiny = Patched(tiny, 16, LE32(packedLength));
  tiny.insert(tiny.end(), packedBytes, packedBytes + packedLength);
  // 1.6 KB-style bomb: 16 MiB of packed zeros under the largest plain size.
  std::vector<uint8_t> bomb(plain.begin(), plain.begin() + bodyStart);
  bomb[10] = 1;
  {
    // The packed zeros fit easily into 4096 bytes. The stream itself is valid and unpacks to 16
    // MiB, far short of the claimed size, so the load finds the mismatch only by unpacking.
    std::vector<char> zeros(16 << 20, '\0'), out(4096);
    unsigned int length = static_cast<unsigned int>(out.size());
    ASSERT_EQ(BZ2_bzBuffToBuffCompress(out.data(), &length, zeros.data(),
                                       static_cast<unsigned int>(zeros.size()), 9, 0, 30),
              BZ_OK);
    bomb = Patched(bomb, 12, LE32(0x7FFFFFFFu));
    bomb = Patched(bomb, 16, LE32(length));
    bomb.insert(bomb.end(), out.begin(), out.begin() + length);
  }
  // Keeps the header with its encrypted flag and replaces the body by 100 equal bytes, with a
  // stored size to match. The size check thus passes and the failure has to come from the later
  // steps.
  std::vector<uint8_t> shortEncrypted(encrypted.begin(), encrypted.begin() + bodyStart);
  shortEncrypted = Patched(shortEncrypted, 16, LE32(100));
  shortEncrypted.resize(bodyStart + 100, 0x5A);

  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  // Offsets 4, 10, 11, 12, 16 and 20 are the version, the compressed and encrypted flags, the
  // plain size, the stored size and the identifier length. Each case starts from a file that
  // loads, apart from the small packed ones built above. The end marker is 0x41524D59, stored as
  // the letters YMRA, so the bad one differs in its last letter only.
  const std::vector<Case> cases = {
      {"bad magic", Patched(plain, 0, {'Y', 'M', 'R', 'B'})},
      {"version 0", Patched(plain, 4, {0, 0})},
      {"version 15", Patched(plain, 4, {15, 0})},
      {"version -1", Patched(plain, 4, {0xFF, 0xFF})},
      {"compressed flag 2", Patched(plain, 10, {2})},
      {"encrypted flag 2", Patched(plain, 11, {2})},
      {"stored size beyond the file", Patched(packed, 16, LE32(100000))},
      {"plain size 2^31", Patched(tiny, 12, LE32(0x80000000u))},
      {"plain size 2^32-1", Patched(tiny, 12, LE32(0xFFFFFFFFu))},
      {"plain size 2^31-1 over a tiny body", Patched(tiny, 12, LE32(0x7FFFFFFFu))},
      {"plain size 2^31-1 over 16 MiB of packed zeros", bomb},
      {"unpacked length below plain size", Patched(packed, 12, LE32(plain.size() - bodyStart + 1))},
      {"unpacked length above plain size", Patched(packed, 12, LE32(plain.size() - bodyStart - 1))},
      {"decrypted length other than plain size", Patched(encrypted, 12, LE32(10))},
      {"identifier length 2^31-1", Patched(plain, 20, LE32(0x7FFFFFFFu))},
      {"identifier length 0x80000000", Patched(plain, 20, LE32(0x80000000u))},
      {"field name length 2^31-1", Patched(plain, firstName, LE32(0x7FFFFFFFu))},
      {"field name length 0x80000000", Patched(plain, firstName, LE32(0x80000000u))},
      {"field count 65535", Patched(plain, fieldCount, {0xFF, 0xFF})},
      {"category count 2^32-1", Patched(plain, categoryCount, LE32(0xFFFFFFFFu))},
      {"record count 2^32-1", Patched(plain, recordCount, LE32(0xFFFFFFFFu))},
      {"value count 2^32-1", Patched(plain, valueCount, LE32(0xFFFFFFFFu))},
      {"unknown record marker", Patched(plain, recordCount + 4, {0, 0, 0, 0})},
      {"negative category counter", Patched(plain, bodyStart, LE32(0xFFFFFFFFu))},
      {"negative entry counter", Patched(plain, bodyStart + 8, LE32(0x80000000u))},
      {"bad end marker", Patched(plain, plain.size() - 4, {'Y', 'M', 'R', 'B'})},
      {"100-byte encrypted body", shortEncrypted},
  };
  for (const Case& c : cases) {
    TDBManager database;
    database.password = kPassword;
    EXPECT_FALSE(LoadBytes(database, c.bytes)) << c.what;
    EXPECT_EQ(database.loadFailed, 1) << c.what;
  }
}

// A body assembled from items, for the id rules.
class BodyBuilder {
 public:
  // Writes all that precedes the categories, 143 bytes: three counters, an empty field list and
  // blocks without content. Categories, Records and Entries then append in this order, the order
  // in which ReadBody expects them. Each must be called once, with an empty list if there is
  // nothing to add.
  BodyBuilder() {
    for (int32_t c : {5, 6, 7}) Int(c);
    bytes_.insert(bytes_.end(), {0, 0});                                     // no fields
    Int(0x0427EEF3), Int(1), Int(0), Int(0);                                 // list and sort
    Int(0);                                                                  // layout name
    Int(0);                                                                  // layouts
    bytes_.push_back(1), Int(0), Int(0);                                     // filters
    for (int i = 0; i < 6; ++i) Int(0x0427EEF3), Int(1), Int(0), Int(0);     // settings sets
  }
  void Categories(const std::vector<std::pair<int32_t, int32_t>>& idAndParent) {
    Int(static_cast<int32_t>(idAndParent.size()));
    // Each item takes 26 bytes: marker, id, parent, reserved word, a zero expanded byte, an empty
    // first text and the one-letter second text. The comma operators keep the bytes in reading
    // order.
    for (auto [id, parent] : idAndParent) {
      Int(0x41524D59), Int(id), Int(parent), Int(0);
      bytes_.push_back(0);
      Int(0), Int(1), bytes_.push_back('c');
    }
  }
  void Records(const std::vector<int32_t>& ids) {
    Int(static_cast<int32_t>(ids.size()));
    for (int32_t id : ids) {
      // The record length is written as 0, which the load accepts. The 33 zero bytes are two
      // 16-byte times and one single byte; the last three numbers are an empty identifier, an
      // empty title and no values.
      Int(0x0427EEF3), bytes_.push_back(2), Int(0), Int(id), Int(1);
      bytes_.insert(bytes_.end(), 33, 0);
      Int(0), Int(0), Int(0);
    }
  }
  void Entries(const std::vector<std::pair<int32_t, int32_t>>& idAndCategory) {
    Int(static_cast<int32_t>(idAndCategory.size()));
    for (auto [id, category] : idAndCategory) {
      Int(0x41524D59), Int(id), Int(category), Int(-1);
      bytes_.push_back(1);
      // The 16-bit 3 is a count, and the three zeros after it are the values it announces.
      Int(-1), bytes_.insert(bytes_.end(), {3, 0}), Int(0), Int(0), Int(0);
    }
    // The end marker closes the body, so Entries has to be the last of the three calls.
    Int(0x41524D59);
  }
  std::vector<uint8_t> Bytes() const { return bytes_; }
  // Overwrites one of the three counters at the start: index 0 for categories, 1 for records, 2
  // for entries. As these bytes exist from the constructor on, it can be called at any point.
  void Counter(int index, int32_t value) {
    for (int i = 0; i < 4; ++i) bytes_[4 * index + i] = static_cast<uint8_t>(value >> (8 * i));
  }

 private:
  void Int(int32_t v) {
    for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  std::vector<uint8_t> bytes_;
};

// Calls ReadBody directly, without a header. Bad input may end in false or in an exception there,
// and both count as a refused body.
bool ReadBodyBytes(TDBManager& database, const std::vector<uint8_t>& bytes) {
  MemoryFile file(bytes);
  try {
    return database.ReadBody(file);
  } catch (...) {
    return false;
  }
}

TEST(DbdIds, NegativeOrRepeatedIdsFailAndCountersRise) {
  FakeEnvironment environment;
  struct Case {
    const char* what;
    std::vector<std::pair<int32_t, int32_t>> categories;
    std::vector<int32_t> records;
    std::vector<std::pair<int32_t, int32_t>> entries;
    bool loads;
  };
  const std::vector<Case> cases = {
      {"fine", {{1, -1}}, {0, 9}, {{4, 1}}, true},
      {"negative category", {{-1, -1}}, {}, {}, false},
      {"repeated category", {{1, -1}, {1, -1}}, {}, {}, false},
      {"negative record", {}, {-3}, {}, false},
      {"repeated record", {}, {2, 2}, {}, false},
      {"negative entry", {{1, -1}}, {}, {{-5, 1}}, false},
      {"repeated entry", {{1, -1}}, {}, {{3, 1}, {3, 1}}, false},
  };
  for (const Case& c : cases) {
    BodyBuilder body;
    body.Categories(c.categories);
    body.Records(c.records);
    body.Entries(c.entries);
    TDBManager database;
    EXPECT_EQ(ReadBodyBytes(database, body.Bytes()), c.loads) << c.what;
    if (c.loads) {
      EXPECT_EQ(database.nextCategoryId, 5);   // above 1 already
      // The builder stores 5, 6 and 7. Record 9 is not below its counter of 6, so that becomes 10,
      // while category 1 and entry 4 leave theirs alone.
      EXPECT_EQ(database.nextRecordId, 10);    // raised past 9
      EXPECT_EQ(database.nextEntryId, 7);
    }
  }
  // Counters of 0 stay 0, as files converted from version 1 have them.
  {
    BodyBuilder zero;
    // Ids 3, 4 and 5 would raise any other counter, so this shows that 0 is exempt from the rule.
    for (int i = 0; i < 3; ++i) zero.Counter(i, 0);
    zero.Categories({{3, -1}});
    zero.Records({4});
    zero.Entries({{5, 3}});
    TDBManager database;
    ASSERT_TRUE(ReadBodyBytes(database, zero.Bytes()));
    EXPECT_EQ(database.nextCategoryId, 0);
    EXPECT_EQ(database.nextRecordId, 0);
    EXPECT_EQ(database.nextEntryId, 0);
  }
  // A counter at INT32_MAX loads and stays there; the largest id an item
  // can have (INT32_MAX - 1) raises a counter to INT32_MAX, where the next
  // new item is refused.
  {
    BodyBuilder body;
    // Only the record counter starts at the limit. The other two start at 5 and 7 and reach it
    // through the ids below.
    body.Counter(1, INT32_MAX);
    body.Categories({{INT32_MAX - 1, -1}});
    body.Records({1});
    body.Entries({{INT32_MAX - 1, INT32_MAX - 1}});
    TDBManager database;
    ASSERT_TRUE(ReadBodyBytes(database, body.Bytes()));
    EXPECT_EQ(database.nextCategoryId, INT32_MAX);
    EXPECT_EQ(database.nextRecordId, INT32_MAX);
    EXPECT_EQ(database.nextEntryId, INT32_MAX);
    EXPECT_EQ(database.NewRecord("neu"), nullptr);
  }
  // An id of INT32_MAX is beyond what a counter can pass: the load fails.
  {
    BodyBuilder body;
    body.Categories({{1, -1}});
    body.Records({1});
    // The category and record are valid, so the refusal can only come from the entry's id.
    body.Entries({{INT32_MAX, 1}});
    TDBManager database;
    EXPECT_FALSE(ReadBodyBytes(database, body.Bytes()));
  }
}

TEST(DbdCategories, MissingParentsAndCyclesBecomeTopLevelUnshownOnesGo) {
  FakeEnvironment environment;
  BodyBuilder body;
  // 1 -> 2 -> 3 -> 1 is a cycle (1 is listed first and is cut); 4 names a
  // missing parent; 5 -> 5 is its own parent; 6 is shown by no entry.
  body.Categories({{2, 3}, {1, 2}, {3, 1}, {4, 99}, {5, 5}, {6, -1}, {7, -2}});
  body.Records({});
  body.Entries({{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 7}});
  TDBManager database;
  ASSERT_TRUE(ReadBodyBytes(database, body.Bytes()));
  EXPECT_EQ(database.GetCategoryInfo(1)->parentCategoryId, -1);  // listed first
  EXPECT_EQ(database.GetCategoryInfo(2)->parentCategoryId, 3);
  EXPECT_EQ(database.GetCategoryInfo(3)->parentCategoryId, 1);
  EXPECT_EQ(database.GetCategoryInfo(4)->parentCategoryId, -1);
  EXPECT_EQ(database.GetCategoryInfo(5)->parentCategoryId, -1);
  EXPECT_EQ(database.GetCategoryInfo(7)->parentCategoryId, -1);
  // Its parent is valid; it goes only because no entry refers to it.
  EXPECT_EQ(database.GetCategoryInfo(6), nullptr);
}

TEST(DbdFields, PositionsOutsideOrTakenGetTheLowestFreeOne) {
  FakeEnvironment environment;
  TDBManager source;
  for (const char* name : {"A", "B", "C", "D"}) {
    TDBFieldInfo field;
    field.name = name;
    source.InsertField(field, -1);
  }
  // Stored positions 3, 7, 3, -1 among four fields: 3 stays, the others
  // take 0, 1, 2 in field order.
  source.GetField(0)->valuePosition = 3;
  source.GetField(1)->valuePosition = 7;
  source.GetField(2)->valuePosition = 3;
  source.GetField(3)->valuePosition = -1;
  MemoryFile body;
  // WriteBody has to store the positions as they stand, for the repair under test belongs to
  // ReadBody.
  ASSERT_TRUE(source.WriteBody(body));
  TDBManager database;
  MemoryFile again(body.Bytes());
  ASSERT_TRUE(database.ReadBody(again));
  // The first field to claim 3 keeps it. Then 7 lies outside 0 to 3, the second 3 is taken and -1
  // is negative, so those fields get 0, 1 and 2.
  EXPECT_EQ(database.GetField(0)->valuePosition, 3);
  EXPECT_EQ(database.GetField(1)->valuePosition, 0);
  EXPECT_EQ(database.GetField(2)->valuePosition, 1);
  EXPECT_EQ(database.GetField(3)->valuePosition, 2);
}

// The blocks build on each other: the password accepted in the second is remembered outside the
// database object, under the file's path, and the last two look it up. Their order must stay.
TEST(DbdPassword, CancelFailsAndEmptiesPasswordRightOneIsRemembered) {
  FakeEnvironment environment;
  const std::vector<uint8_t> bytes = Golden("v14_encrypted.dbd");
  {
    PromptScript script({"falsch1"});
    TDBManager database;
    database.path = "/daten/cancel.dbd";
    EXPECT_FALSE(LoadBytes(database, bytes));
    EXPECT_EQ(script.asked, 2);  // wrong once, then Cancel
    // The rejected answer may not stay behind in the database after the Cancel.
    EXPECT_TRUE(database.password.empty());
  }
  {
    PromptScript script({"falsch1", kPassword});
    TDBManager database;
    database.path = "/daten/kunden.dbd";
    ASSERT_TRUE(LoadBytes(database, bytes));
    EXPECT_EQ(script.asked, 2);
    EXPECT_EQ(database.password, kPassword);
  }
  {
    PromptScript script({});
    TDBManager database;
    // The leading blank is ignored when paths are compared, so the remembered password is found
    // and the load succeeds without a prompt.
    database.path = " /daten/kunden.dbd";  // the same file
    ASSERT_TRUE(LoadBytes(database, bytes));
    EXPECT_EQ(script.asked, 0);
  }
  {
    PromptScript script({});
    TDBManager database;
    database.path = "/DATEN/Kunden.dbd";  // another file: case counts
    EXPECT_FALSE(LoadBytes(database, bytes));
    EXPECT_EQ(script.asked, 1);
  }
}

}  // namespace
