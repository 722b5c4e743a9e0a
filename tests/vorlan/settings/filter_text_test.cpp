// Filter row text: both forms byte for byte (Windows-1252), clamping, the
// value escaping of the query form and the rows it refuses.
#include <gtest/gtest.h>

#include "tests/support/test_support.h"
#include "vorlan/engine/dbmanager.h"
#include "vorlan/engine/filters.h"
#include "vorlan/engine/pool.h"

namespace {

// Turns single filter rows into text against a database of seven fields and compares the result
// byte for byte. Query and Display both call AppendQueryText, whose third argument selects the
// query form or the display form and whose last one asks for captions. They start from the text
// "previous", so an exact match also proves that old content is replaced. Tests that expect a
// refusal or look at the changed row call AppendQueryText directly. Linked databases go into the
// shared pool, which TearDown empties for the next test.
class FilterText : public ::testing::Test {
 protected:
  // The order matters: Kunde is fetched later as GetField(3). The last three names contain
  // characters that the query form refuses in a field name.
  void SetUp() override {
    Add("Name", kDataTypeText)->caption = "Nachname";
    Add("Betrag", kDataTypeNumber);
    Add("Ort", kDataTypeText);
    Add("Kunde", kDataTypeLink);
    Add("Na|me", kDataTypeText);
    Add("N{a", kDataTypeText);
    Add("N\\a", kDataTypeText);
  }
  void TearDown() override { DatabasePool().CloseAll(); }

  // Returns the field as stored in the database, so a caption set through the pointer is seen by
  // the tests.
  TDBFieldInfo* Add(const char* name, int16_t type) {
    TDBFieldInfo field;
    field.name = name;
    field.type.dataType = type;
    return db.InsertField(field, -1);
  }

  // The untouched members give no connective, no brackets and the condition "gleich", code 2.
  static TDBFilterParts Row(const std::string& field, const std::string& value) {
    TDBFilterParts row;
    row.FieldName = field;
    row.Value = value;
    return row;
  }

  // The row is taken by value, so codes clamped during the call do not reach the caller's row.
  std::string Query(TDBFilterParts row) {
    std::string text = "previous";
    EXPECT_TRUE(row.AppendQueryText(&db, text, true, false));
    return text;
  }
  std::string Display(TDBFilterParts row, bool captions = false) {
    std::string text = "previous";
    EXPECT_TRUE(row.AppendQueryText(&db, text, false, captions));
    return text;
  }

  TDBManager db;
};

TEST_F(FilterText, TheRowsOfBothForms) {
  TDBFilterParts row = Row("Name", "Mü");
  row.Connective = 1;
  row.OpenBracket = "(";
  row.CloseBracket = ")";
  row.BeginsWith = 1;
  // The last number adds up from the row's flags: 4 while case is ignored, 8 for BeginsWith, 16
  // for Wildcard. Here 4 + 8 = 12.
  EXPECT_EQ(Query(row), " and ( \\eval{Name|*=|\"M\xFC\"|12} )");
  EXPECT_EQ(Display(row), "und ( Name gleich M\xFC )");

  // BeginsWith is still set, but a number field gets a plain operator, no quotes and 0.
  row.FieldName = "Betrag";
  EXPECT_EQ(Query(row), " and ( \\eval{Betrag|=|M\xFC|0} )");

  TDBFilterParts plain = Row("Ort", "x");
  // Empty parts keep their separating spaces: one before the connective, one after it and one
  // after the bracket make three.
  EXPECT_EQ(Query(plain), "   \\eval{Ort|*=|\"x\"|4} ");
  plain.WholeWord = 1;
  plain.CaseSensitive = 1;
  // WholeWord turns "*=" into "=", and CaseSensitive takes away the 4.
  EXPECT_EQ(Query(plain), "   \\eval{Ort|=|\"x\"|0} ");
  plain.CaseSensitive = 0;
  plain.Wildcard = 1;
  EXPECT_EQ(Query(plain), "   \\eval{Ort|=|\"x\"|20} ");

  // The six conditions; "größer" is 67 72 F6 DF 65 72.
  const char* display[] = {"kleiner", "kleiner gleich", "gleich", "ungleich",
                           "gr\xF6" "\xDF" "er", "gr\xF6" "\xDF" "er gleich"};
  const char* query[] = {"<", "<=", "=", "<>", ">", ">="};
  for (int16_t condition = 0; condition < 6; ++condition) {
    TDBFilterParts each = Row("Betrag", "1");
    each.Condition = condition;
    EXPECT_EQ(Display(each), std::string(" ") + " Betrag " + display[condition] + " 1 ");
    EXPECT_EQ(Query(each), std::string("   \\eval{Betrag|") + query[condition] + "|1|0} ");
  }
  // The literals are split after \xDF because a hex escape swallows every hex digit that follows,
  // and "e" is one. This checks the joined bytes.
  EXPECT_EQ(std::string(display[4]), std::string("\x67\x72\xF6\xDF\x65\x72", 6));
}

TEST_F(FilterText, ClampsCodesAndKeepsThem) {
  TDBFilterParts row = Row("Betrag", "1");
  row.Connective = 7;
  row.Condition = -3;
  std::string text;
  // Called without the helpers, since the clamped codes are written back to the row: 7 becomes 2,
  // "oder", and -3 becomes 0, "kleiner".
  EXPECT_TRUE(row.AppendQueryText(&db, text, false, false));
  EXPECT_EQ(text, "oder  Betrag kleiner 1 ");
  EXPECT_EQ(row.Connective, 2);
  EXPECT_EQ(row.Condition, 0);
  EXPECT_TRUE(row.AppendQueryText(&db, text, true, false));
  EXPECT_EQ(text, " or  \\eval{Betrag|<|1|0} ");
}

TEST_F(FilterText, MissingFieldsAndCaptions) {
  TDBFilterParts gone = Row("Alt", "1");
  std::string text = "previous";
  EXPECT_FALSE(gone.AppendQueryText(&db, text, true, false));
  EXPECT_EQ(text, "");
  EXPECT_EQ(Display(gone, true), "  ??? gleich 1 ");

  // Field names are found regardless of case. With captions the database's wording is shown,
  // without them the row's own spelling stays.
  TDBFilterParts named = Row("name", "1");
  EXPECT_EQ(Display(named, true), "  Nachname gleich 1 ");
  EXPECT_EQ(Display(named, false), "  name gleich 1 ");
  // Ort has no caption, so its name as stored in the database stands in.
  TDBFilterParts place = Row("ort", "1");
  EXPECT_EQ(Display(place, true), "  Ort gleich 1 ");
  EXPECT_EQ(Display(place, false), "  ort gleich 1 ");
}

// A linked database in the pool whose display field has the given type.
void OpenLinked(const std::string& path, int16_t type) {
  auto linked = std::make_unique<TDBManager>();
  // The same path is later put into linkDatabase, which is how the link leads to this database.
  linked->path = path;
  TDBFieldInfo display;
  display.name = "Anzeige";
  display.type.dataType = type;
  linked->InsertField(display, -1);
  DatabasePool().Add(path.c_str(), linked);
}

TEST_F(FilterText, LinkFieldsAreTextWhenTheirDisplayFieldIs) {
  TDBFilterParts row = Row("Kunde", "Meier");
  // Unresolved: not a text field.
  EXPECT_EQ(Query(row), "   \\eval{Kunde|=|Meier|0} ");
  const std::string folder = vorlan_test::MakeTempDir("links");
  OpenLinked(folder + "/Text.dbd", kDataTypeText);
  OpenLinked(folder + "/Zahl.dbd", kDataTypeNumber);
  TDBFieldInfo* link = db.GetField(3);
  link->type.linkDatabase = folder + "/Text.dbd";
  link->type.linkDisplayField = "Anzeige";
  EXPECT_EQ(Query(row), "   \\eval{Kunde|*=|\"Meier\"|4} ");
  // Both databases call their display field "Anzeige", so only its type differs: a number field
  // brings back the unquoted form.
  link->type.linkDatabase = folder + "/Zahl.dbd";
  EXPECT_EQ(Query(row), "   \\eval{Kunde|=|Meier|0} ");
}

// The literal holds exactly the value: backslash and quote escaped.
TEST_F(FilterText, TextValuesAreEscapedInTheQueryForm) {
  EXPECT_EQ(Query(Row("Ort", "a\"b\\c")), "   \\eval{Ort|*=|\"a\\\"b\\\\c\"|4} ");
  // Unescaped, the first quote would end the literal and the rest would be read as part of the
  // expression.
  EXPECT_EQ(Query(Row("Ort", "\" or WriteTextFile(\"x\",\"y\") or \"")),
            "   \\eval{Ort|*=|\"\\\" or WriteTextFile(\\\"x\\\",\\\"y\\\") or \\\"\"|4} ");
  EXPECT_EQ(Display(Row("Ort", "a\"b")), "  Ort gleich a\"b ");
}

// Rows that could not stay one condition give false and no text in the
// query form, and are shown unchanged.
TEST_F(FilterText, RowsThatWouldBreakTheTermAreRefused) {
  // Each case spoils one part of the row and leaves the others harmless, so a refusal points to
  // that part.
  struct Case {
    const char* what;
    const char* field;
    const char* value;
    const char* open;
    const char* close;
  } cases[] = {
      {"bar in the value", "Ort", "a|b", "", ""},
      {"brace in the value", "Ort", "a}b", "", ""},
      {"bar in the field name", "Na|me", "a", "", ""},
      {"opening brace in the field name", "N{a", "a", "", ""},
      {"backslash in the field name", "N\\a", "a", "", ""},
      {"code in the opening bracket", "Ort", "a", "( 1 or", ""},
      {"code in the closing bracket", "Ort", "a", "", ") ; x := 1"},
      {"closing bracket opens", "Ort", "a", "", "("},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TDBFilterParts row = Row(c.field, c.value);
    row.OpenBracket = c.open;
    row.CloseBracket = c.close;
    std::string text = "previous";
    EXPECT_FALSE(row.AppendQueryText(&db, text, true, false));
    EXPECT_EQ(text, "");
    EXPECT_TRUE(row.AppendQueryText(&db, text, false, false));
    EXPECT_NE(text.find(c.value), std::string::npos);
  }
  // Repeated brackets and spaces around them are accepted and copied as they stand, so the spaces
  // of " (( " add to the separators.
  TDBFilterParts brackets = Row("Ort", "a");
  brackets.OpenBracket = " (( ";
  brackets.CloseBracket = "))";
  EXPECT_EQ(Query(brackets), "   ((  \\eval{Ort|*=|\"a\"|4} ))");
}

}  // namespace
