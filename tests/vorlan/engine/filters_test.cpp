// Stored form of the named filters.
#include <gtest/gtest.h>

#include "fake_environment.h"
#include "vorlan/engine/dbmanager.h"
#include "memory_file.h"
#include "vorlan/engine/stored_form.h"

namespace {

// Checks the stored bytes of named filters by writing them to a memory file and reading them back,
// at the level of the database's filter list, of one filter and of one row. Writes and reads share
// the stream's single position, so a test that reads back what it wrote first seeks to 0. Row
// fills just field name, condition and value; the other members keep their constructed defaults
// unless a test overrides them.
TDBFilterParts Row(const char* field, int16_t condition, const char* value) {
  TDBFilterParts row;
  row.FieldName = field;
  row.Condition = condition;
  row.Value = value;
  return row;
}

TEST(Filters, ListRoundTripsAndWritesCurrentVersions) {
  FakeEnvironment environment;
  TDBManager db;
  auto filter = std::make_unique<TDBFilterPartsItem>();
  filter->Name = "Große Beträge";
  filter->Rows.push_back(Row("Betrag", 4, "1000"));
  TDBFilterParts second = Row("Name", 2, "M*");
  // Filling the optional members too means that a byte missed on either side shifts the texts
  // behind it and fails the comparison.
  second.Connective = 2;
  second.OpenBracket = "(";
  second.CloseBracket = ")";
  second.Wildcard = 1;
  second.BeginsWith = 1;
  second.CaseSensitive = 1;
  second.WholeWord = 1;
  second.SpareOption = 1;
  filter->Rows.push_back(second);
  db.filters.push_back(std::move(filter));
  db.filters.push_back(std::make_unique<TDBFilterPartsItem>());  // no rows
  db.defaultFilter = "Fehlt";                                    // names no filter
  MemoryFile stream;
  db.WriteFilters(stream);
  // Writing also stamps the current versions into the objects in memory, which is why db is
  // checked here and not the copy.
  EXPECT_EQ(db.filterListVersion, 1);
  EXPECT_EQ(db.filters[0]->Version, 1);
  EXPECT_EQ(db.filters[0]->Rows[0].Version, 3);

  TDBManager other;
  stream.Seek(0);
  other.ReadFilters(stream);
  // Ending exactly at the last byte shows that the reader took neither less nor more than was
  // written.
  EXPECT_EQ(static_cast<size_t>(stream.Position()), stream.Bytes().size());
  EXPECT_EQ(other.defaultFilter, "Fehlt");
  ASSERT_EQ(other.filters.size(), 2u);
  EXPECT_EQ(other.filters[0]->Name, "Große Beträge");
  EXPECT_TRUE(other.filters[1]->Rows.empty());
  const TDBFilterParts& row = other.filters[0]->Rows[1];
  EXPECT_EQ(row.Connective, 2);
  EXPECT_EQ(row.Condition, 2);
  EXPECT_EQ(row.FieldName, "Name");
  EXPECT_EQ(row.Value, "M*");
  EXPECT_EQ(row.OpenBracket, "(");
  EXPECT_EQ(row.CloseBracket, ")");
  EXPECT_EQ(row.Wildcard, 1);
  EXPECT_EQ(row.BeginsWith, 1);
  EXPECT_EQ(row.CaseSensitive, 1);
  EXPECT_EQ(row.WholeWord, 1);
  EXPECT_EQ(row.SpareOption, 1);
}

TEST(Filters, EmptyFilterIsVersionNameAndZeroCount) {
  TDBFilterPartsItem filter;
  filter.Name = "F";
  MemoryFile stream;
  filter.Write(stream);
  // Version byte 1, the name as a little-endian 32-bit length 1 and its character, then a 32-bit
  // row count 0: 1 + 4 + 1 + 4 = 10 bytes.
  EXPECT_EQ(stream.Bytes(), (std::vector<uint8_t>{1, 1, 0, 0, 0, 'F', 0, 0, 0, 0}));
}

TEST(Filters, OldRowsKeepTheDefaultsTheyLack) {
  // Row version 1: no starts-with and no wildcard byte.
  MemoryFile stream;
  dbengine::WriteUInt8(stream, 1);
  dbengine::WriteInt16(stream, 1);
  dbengine::WriteInt16(stream, 5);
  dbengine::WriteUInt8(stream, 1);
  dbengine::WriteUInt8(stream, 0);
  dbengine::WriteUInt8(stream, 0);
  for (const char* text : {"(", ")", "Feld", "Wert"}) dbengine::WriteString(stream, text);
  stream.Seek(0);
  TDBFilterParts row;
  // Set before reading because version 1 has no byte for it: Read must leave the member as it
  // finds it.
  row.BeginsWith = 0;
  row.Read(stream);
  EXPECT_EQ(row.Version, 1);
  EXPECT_EQ(row.Connective, 1);
  EXPECT_EQ(row.Condition, 5);
  EXPECT_EQ(row.WholeWord, 1);
  EXPECT_EQ(row.BeginsWith, 0);
  EXPECT_EQ(row.Wildcard, 0);
  EXPECT_EQ(row.FieldName, "Feld");
  EXPECT_EQ(row.Value, "Wert");
}

TEST(Filters, ShortReadThrows) {
  FakeEnvironment environment;
  TDBManager db;
  // The data ends right after a 32-bit 5, so what that number announces cannot be read.
  MemoryFile stream(std::vector<uint8_t>{1, 0, 0, 0, 0, 5, 0, 0, 0});
  EXPECT_THROW(db.ReadFilters(stream), TMemFileReadWriteException);
}

}  // namespace
