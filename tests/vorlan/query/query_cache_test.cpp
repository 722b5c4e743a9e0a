// Queries bound to a database: identifier forms, field reads and writes,
// test mode, the first error that stays, nesting of temporary queries, and
// the built-ins that reach the window layer.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "platform/kernel/memory.h"
#include "platform/user/modal_responder.h"
#include "platform/user/user.h"
#include "platform/user/user_constants.h"
#include "tests/vorlan/query/query_fixture.h"
#include "vorlan/BASE_SOURCE/memfile.h"
#include "vorlan/engine/seams.h"
#include "vorlan/query/query_cache.h"

namespace {

using query_test::QueryFixture;
using query_test::ScratchFolder;

// GetField hands over a new[] array, so owned is set before the message is looked at and frees it
// on both paths. A failure comes back as text, which lets one comparison check values and errors
// alike.
std::string Read(QX_QueryCache& query, int index) {
  char* out = nullptr;
  const QX_Message message = query.GetField(out, index);
  std::unique_ptr<char[]> owned(out);
  if (message != nullptr) return std::string("error: ") + message;
  return out;
}

// The prefix tells a compile failure from an evaluation failure. Repeated calls reuse the same
// query, so state such as currentEntry carries over from one script to the next, and the DBInclude
// checks below depend on that.
std::string RunScript(QX_QueryCache& query, const char* script) {
  if (QX_Message message = query.Compile(script)) return std::string("compile: ") + message;
  char* out = nullptr;
  const QX_Message message = query.EvaluateString(out);
  std::unique_ptr<char[]> owned(out);
  if (message != nullptr) return std::string("error: ") + message;
  return out;
}

// Installs a filter lookup for the test's lifetime.
struct ScopedFilters {
  explicit ScopedFilters(std::map<std::string, std::string> filters) {
    // The lambda holds its own copy of the map, because the hook is called long after the
    // constructor's argument is gone. A name with an empty text still counts as found, which
    // differs from an unknown name.
    QueryHooks().filterQueryText = [filters](TDBManager&, const char* name, std::string& text) {
      auto found = filters.find(name);
      if (found == filters.end()) return false;
      text = found->second;
      return true;
    };
  }
  // Clears the hook instead of putting an earlier one back, so two of these must not overlap.
  ~ScopedFilters() { QueryHooks().filterQueryText = nullptr; }
};

// Each language character becomes one fixed letter, and a space becomes an underscore. In "1.
// Preis (EUR)" the leading digit gets an underscore in front, "." turns into w, "(" into o and ")"
// into p, which gives _1w_Preis_oEURp. Other characters such as the apostrophe, % and ß stay as
// they are.
TEST(QueryIdentifier, ReplacesLanguageCharactersAndGuardsALeadingDigit) {
  struct Case {
    const char* name;
    const char* identifier;
  } cases[] = {
      {"1. Preis (EUR)", "_1w_Preis_oEURp"},
      {" @?:+-*/&<>=^#$(){}[],;.\"", "_abcdefghijklmnopqrstuvwx"},
      {"Straße's 100%", "Straße's_100%"},
      {"9", "_9"},
      {"a9", "a9"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(MakeQueryIdentifier(c.name), c.identifier) << c.name;
}

TEST(QueryCache, FieldsAreDeclaredByIdentifierFormInScriptAndFilterMode) {
  QueryFixture fixture;
  QX_QueryCache script(&fixture.db, "", true);
  EXPECT_EQ(RunScript(script, "_1w_Preis_oEURp;"), "12.50");
  // The term names the field in other letter case and writes the number with a comma. The expanded
  // text shows both brought into one form: the identifier in lower case and 12,5 as 12.50.
  QX_QueryCache filter(&fixture.db, "\\eval{1. PREIS (EUR)|=|12,5}", false);
  EXPECT_EQ(filter.expandedText, "_1w_preis_oeurp=12.50;");
  EXPECT_EQ(filter.compileError, nullptr);
  EXPECT_TRUE(filter.Matches(fixture.entries[0]));
  EXPECT_FALSE(filter.Matches(fixture.entries[1]));
}

TEST(QueryCache, AFieldNamedLikeABuiltInIsNotDeclared) {
  QueryFixture fixture;
  TDBFieldInfo field;
  field.name = "Date";
  fixture.db.InsertField(field, -1);
  QX_QueryCache script(&fixture.db, "", true);
  // The call must still reach the built-in although a field has the same name. The result has 17
  // digits: year, month, day, then hours, minutes, seconds and milliseconds, all zero here.
  EXPECT_EQ(RunScript(script, "Date(\"1.2.2003\");"), "20030201000000000");
}

TEST(QueryCache, GetFieldPerTypeAndIndex) {
  QueryFixture fixture;
  QX_QueryCache query(&fixture.db, "", true);
  EXPECT_EQ(Read(query, 0), "Meier");
  EXPECT_EQ(Read(query, 1), "5.00");
  EXPECT_EQ(Read(query, 2), "20061224000000000");
  EXPECT_EQ(Read(query, 3), "1");
  EXPECT_EQ(Read(query, 4), "12.50");
  // 4095 is not a field but the entry's own text. The fixture has fields 0 to 4, so 5 and 4096 lie
  // just outside the two valid ranges.
  EXPECT_EQ(Read(query, 4095), "Erster");
  EXPECT_EQ(Read(query, -1), "error: illegaler Feldindex");
  EXPECT_EQ(Read(query, 5), "error: illegaler Feldindex");
  EXPECT_EQ(Read(query, 4096), "error: illegaler Feldindex");
  // A valid index on an entry without data reads as empty text, not as an error. That holds for
  // the root as well as for an id that does not exist.
  query.currentEntry = kEntryRoot;
  EXPECT_EQ(Read(query, 4095), "");
  EXPECT_EQ(Read(query, 0), "");
  query.currentEntry = 999;
  EXPECT_EQ(Read(query, 4095), "");
  EXPECT_EQ(Read(query, 1), "");
}

TEST(QueryCache, DateNumbersKeepAllDigits) {
  QueryFixture fixture;
  // 9999-12-31 23:59:59.999 needs more than a double's 53 bits.
  fixture.db.GetField(2)->type.dataType = kDataTypeDateTime;
  fixture.db.GetRecord(0)->values[2] = "31.12.9999.23.59.59.999";
  QX_QueryCache query(&fixture.db, "", true);
  // Doubles of this size lie 16 apart, so this odd number would come back changed if it passed
  // through one.
  EXPECT_EQ(Read(query, 2), "99991231235959999");
}

TEST(QueryCache, LinkFieldsReadTheirStoredValueAfterAnOption1Term) {
  QueryFixture fixture;
  TDBFieldInfo link;
  link.name = "Verweis";
  link.type.dataType = kDataTypeLink;
  fixture.db.InsertField(link, -1);
  TDBRecordData* record = fixture.db.GetRecord(0);
  // Values are stored by valuePosition, not by field index, so the position has to be looked up.
  // The new field is the sixth and has index 5.
  record->values[fixture.db.GetField(5)->valuePosition] = "7";
  // The hook is global, so the earlier one is kept and put back at the end, after the inner block
  // has destroyed both queries that use the replacement.
  const auto previous = EngineHooks().displayLinkValue;
  EngineHooks().displayLinkValue = [](const TDBFieldInfo&, const std::string& stored,
                                      TDBManager&) { return "Ziel " + stored; };
  {
    QX_QueryCache plain(&fixture.db, "\\eval{Verweis|=|\"Ziel 7\"}", false);
    EXPECT_EQ(plain.expandedText, "verweis=\"Ziel 7\";");
    EXPECT_TRUE(plain.Matches(fixture.entries[0]));
    EXPECT_EQ(Read(plain, 5), "Ziel 7");
    // The last part of the term, 1, sets linkFlags for field 5. From then on this query reads the
    // stored "7", while the query above, without the option, reads the display text "Ziel 7".
    QX_QueryCache stored(&fixture.db, "\\eval{Verweis|=|'7'|1}", false);
    EXPECT_EQ(stored.expandedText, "verweis=7;");
    EXPECT_EQ(stored.linkFlags[5], 1);
    EXPECT_TRUE(stored.Matches(fixture.entries[0]));
    EXPECT_EQ(Read(stored, 5), "7");
  }
  EngineHooks().displayLinkValue = previous;
}

// Input is converted on the way in: "7,5" is stored as 7.50, and the date text reads back as 17
// digits.
TEST(QueryCache, SetFieldWritesThroughTheBoundDatabase) {
  QueryFixture fixture;
  QX_QueryCache query(&fixture.db, "", true);
  EXPECT_EQ(query.SetField(0, "Huber"), nullptr);
  EXPECT_EQ(query.SetField(1, "7,5"), nullptr);
  EXPECT_EQ(query.SetField(2, "1.2.2003"), nullptr);
  EXPECT_EQ(query.SetField(3, "0"), nullptr);
  EXPECT_EQ(query.SetField(4095, "Neu"), nullptr);
  const TDBRecordData* record = fixture.db.GetRecord(0);
  EXPECT_EQ(record->values[fixture.db.GetField(0)->valuePosition], "Huber");
  EXPECT_EQ(record->values[fixture.db.GetField(1)->valuePosition], "7.50");
  EXPECT_EQ(Read(query, 2), "20030201000000000");
  EXPECT_EQ(Read(query, 3), "0");
  EXPECT_STREQ(fixture.db.GetEntryText(fixture.entries[0], false), "Neu");
  EXPECT_EQ(query.SetField(2, "99.99.2003"), QX_ErrDefs::AssignmentFailed);
  EXPECT_EQ(query.SetField(-1, "x"), QX_ErrDefs::IllegalFieldIndex);
  EXPECT_EQ(query.SetField(5, "x"), QX_ErrDefs::IllegalFieldIndex);
  // The five successful writes count, and so does the date that could not be converted: 5 + 1 = 6.
  // The two illegal indexes are refused before they are counted.
  EXPECT_EQ(query.setCount, 6);
}

TEST(QueryCache, TestModeCountsWritesAndChangesNothing) {
  QueryFixture fixture;
  QX_QueryCache query(&fixture.db, "", true);
  query.testMode = true;
  ASSERT_EQ(query.Compile("Name := \"x\"; Betrag := 1; 1;"), nullptr);
  EXPECT_TRUE(query.Matches(fixture.entries[1]));
  EXPECT_TRUE(query.Matches(fixture.entries[2]));
  // Two assignments on each of two entries make 4. An illegal index is still reported in test mode
  // and leaves the count alone.
  EXPECT_EQ(query.setCount, 4);
  EXPECT_EQ(query.SetField(7, "x"), QX_ErrDefs::IllegalFieldIndex);
  EXPECT_EQ(query.setCount, 4);
  EXPECT_EQ(fixture.db.GetRecord(1)->values[0], "Müller");
  EXPECT_EQ(fixture.db.GetRecord(2)->values[1], "1000.00");
}

// Comparisons read fields in place: a write on the other side must not
// change what was read first, and every evaluation sees the database as it
// is now, also after it was loaded again.
TEST(QueryCache, FieldsReadInPlaceFollowWritesAndReloads) {
  QueryFixture fixture;
  QX_QueryCache script(&fixture.db, "", true);
  ASSERT_STREQ(script.Compile("Name < (Name := \"zz\");"), nullptr);
  EXPECT_TRUE(script.Matches(fixture.entries[0]));   // "Meier" < "zz"
  EXPECT_FALSE(script.Matches(fixture.entries[0]));  // "zz" < "zz"
  // The write in the middle term must be visible to the last one, which reads Betrag as 1. For
  // Schmidt the first term is false and must stop the evaluation before Betrag := 1 runs, because
  // the filter below still needs his 1000.00.
  ASSERT_EQ(script.Compile("^Name *= ^\"ü\" and (Betrag := 1) = 1 and Betrag < 2;"), nullptr);
  EXPECT_TRUE(script.Matches(fixture.entries[1]));  // "MÜLLER" holds "Ü"
  EXPECT_FALSE(script.Matches(fixture.entries[2]));

  QX_QueryCache filter(&fixture.db, "\\eval{Betrag|>|500} and \\eval{Name|*=|\"MI\"|4}", false);
  ASSERT_EQ(filter.compileError, nullptr);
  EXPECT_TRUE(filter.Matches(fixture.entries[2]));  // Schmidt, 1000.00
  const int betrag = fixture.db.GetField(1)->valuePosition;
  fixture.db.GetRecord(2)->values[betrag] = "100.00";
  EXPECT_FALSE(filter.Matches(fixture.entries[2]));
  // Loaded again from its own bytes with Schmidt's amount raised: new
  // records under the same ids.
  fixture.db.GetRecord(2)->values[betrag] = "900.00";
  // The filter is not compiled again after the load, so it passes only if each evaluation looks
  // the record up anew. A record pointer or value kept from before would be out of date.
  TMemFile bytes(4096);
  ASSERT_TRUE(fixture.db.Write(bytes));
  ASSERT_TRUE(fixture.db.Load(bytes));
  EXPECT_TRUE(filter.Matches(fixture.entries[2]));
  EXPECT_FALSE(filter.Matches(fixture.entries[0]));
}

TEST(QueryCache, TheFirstEvaluationErrorStays) {
  QueryFixture fixture;
  // Fails on the first entry only ("Meier" has no 6th character).
  QX_QueryCache query(&fixture.db, "char_at(\\eval{Name|=|\"x\"|4}, 5) = \"x\"", false);
  ASSERT_EQ(query.compileError, nullptr);
  EXPECT_FALSE(query.Matches(fixture.entries[0]));
  EXPECT_EQ(query.compileError, QX_ErrDefs::InvalidStringIndex);
  // Once an error is set, Matches stays false for later entries too, but currentEntry still moves
  // to the entry asked about.
  EXPECT_FALSE(query.Matches(fixture.entries[2]));  // "Schmidt" would pass
  EXPECT_EQ(query.currentEntry, fixture.entries[2]);
}

TEST(QueryCache, ADatabaseWithoutFieldsCompilesNothing) {
  FakeEnvironment environment;
  TDBManager db;
  QX_QueryCache query(&db, "1;", false);
  // Building the query reports nothing. The missing query shows only when Matches is called, as
  // NoQuery.
  EXPECT_EQ(query.compileError, nullptr);
  EXPECT_FALSE(query.Matches(kEntryRoot));
  EXPECT_EQ(query.compileError, QX_ErrDefs::NoQuery);
}

TEST(QueryCache, TheEntryNameTermMatchesByName) {
  QueryFixture fixture;
  QX_QueryCache query(&fixture.db, "\\eval{|=|5}", false);
  EXPECT_FALSE(query.Matches(fixture.entries[0]));
  EXPECT_FALSE(query.Matches(fixture.entries[1]));
  EXPECT_TRUE(query.Matches(fixture.entries[2]));
}

TEST(QueryCache, FilterModeTouchesNoFile) {
  QueryFixture fixture;
  ScratchFolder folder;
  const std::string target = folder.path + "made/x.txt";
  // The three answers are joined before the comparison, and together they are just "00", so the
  // content of hello.txt is not among them. Not even the folder "made" may appear, which shows
  // that the write stopped before it prepared the path.
  QX_QueryCache query(&fixture.db,
                      "WriteTextFile(\"" + target + "\", \"a\", 0) & ReadTextFile(\"" +
                          folder.path + "hello.txt\") & WriteTextClipboard(\"c\") = \"00\"",
                      false);
  ASSERT_EQ(query.compileError, nullptr) << query.expandedText;
  EXPECT_TRUE(query.Matches(fixture.entries[0]));
  EXPECT_FALSE(std::filesystem::exists(folder.path + "made"));
  EXPECT_FALSE(query.clipboardUsed);
}

TEST(QueryCache, DBInitResultAndDBIncludeUseNamedFilters) {
  QueryFixture fixture;
  ScopedFilters filters({{"reich", "\\eval{Betrag|>|100}"}, {"leer", ""}, {"kaputt", "(("}});
  QX_QueryCache query(&fixture.db, "", true);
  // The three parts are the number of hits (1), the success of the selection (1) and the selected
  // entry's Name. DBSelectRecord moves currentEntry, and the move outlasts the evaluation, so the
  // DBInclude that follows tests Schmidt.
  EXPECT_EQ(RunScript(query, "DBInitResult(\"reich\") & DBSelectRecord(0) & Name;"), "11Schmidt");
  EXPECT_EQ(query.currentEntry, fixture.entries[2]);
  EXPECT_EQ(RunScript(query, "DBInclude(\"reich\", 0);"), "1");
  query.currentEntry = fixture.entries[0];
  EXPECT_EQ(RunScript(query, "DBInclude(\"reich\", 0);"), "0");
  // An empty filter, one that does not compile and an unknown name all answer 0 here. DBInitResult
  // differs for the empty filter: it takes all 3 entries.
  EXPECT_EQ(RunScript(query, "DBInclude(\"leer\", 0) & DBInclude(\"kaputt\", 0) & DBInclude(\"x\", 0);"),
            "000");
  EXPECT_EQ(RunScript(query, "DBInclude(\"reich\", 2);"), "0");
  EXPECT_EQ(RunScript(query, "DBInitResult(\"leer\");"), "3");
  EXPECT_EQ(RunScript(query, "DBInitResult(\"x\") & DBRecordCount;"), "00");
}

TEST(QueryCache, AFilterThatIncludesItselfEnds) {
  QueryFixture fixture;
  ScopedFilters filters({{"selbst", "DBInclude(\"selbst\", 0) = 0"},
                         {"liste", "\\eval{Name|=|\"Schmidt\"} and DBInitResult(\"liste\") >= 0"}});
  QX_QueryCache query(&fixture.db, "", true);
  // Sixteen temporary queries down DBInclude answers 0, so the innermost
  // filter matches and the answers alternate back up to the first.
  EXPECT_EQ(RunScript(query, "DBInclude(\"selbst\", 0);"), "0");
  // The nested call's answer is compared with >= 0, which also holds for a 0 at the depth limit.
  // Only the Name term decides, and it fits one entry.
  EXPECT_EQ(RunScript(query, "DBInitResult(\"liste\");"), "1");
}

TEST(QueryCache, CalculationTextsComeFromTheSettingsHook) {
  QueryFixture fixture;
  QueryHooks().calculationText = [](TDBManager&, const char* name, std::string& text) {
    if (std::strcmp(name, "Summe") != 0) return false;
    text = "Betrag * 2;";
    return true;
  };
  QX_QueryCache query(&fixture.db, "", true);
  // With 1 as its second argument DBInclude returns the calculation's text itself, not its value.
  // An unknown name gives 0.
  EXPECT_EQ(RunScript(query, "DBInclude(\"Summe\", 1) & DBInclude(\"x\", 1);"), "Betrag * 2;0");
  QueryHooks().calculationText = nullptr;
}

TEST(QueryCache, ClipboardTextReachesTheClipboardWhenTheQueryEnds) {
  QueryFixture fixture;
  {
    QX_QueryCache query(&fixture.db, "", true);
    query.allowExternalAccess = true;
    // Both calls report success, but their texts are collected and reach the clipboard as one,
    // "Hallo Meier", when the query is destroyed. The inner block is there to end the query before
    // the clipboard is read.
    EXPECT_EQ(RunScript(query, "WriteTextClipboard(\"Hallo \") & WriteTextClipboard(Name);"), "11");
  }
  ASSERT_TRUE(OpenClipboard(nullptr));
  HANDLE data = GetClipboardData(CF_TEXT);
  ASSERT_NE(data, nullptr);
  // The clipboard owns this memory, so the text must be compared before CloseClipboard.
  const char* text = static_cast<const char*>(GlobalLock(data));
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "Hallo Meier");
  GlobalUnlock(data);
  CloseClipboard();
}

TEST(QueryCache, MessageBoxShowsTheTextWithTheLibraryCaption) {
  QueryFixture fixture;
  ModalContext seen;
  int boxes = 0;
  // The responder must end the box itself, or the script would wait for a user. The context is
  // copied so that it can be checked after the box has gone.
  ScopedModalResponder responder([&](const ModalContext& context) {
    seen = context;
    ++boxes;
    EndDialog(context.window, IDOK);
  });
  QX_QueryCache query(&fixture.db, "", true);
  // MessageBox adds nothing to the script's result, which is why empty text is expected.
  EXPECT_EQ(RunScript(query, "MessageBox(\"Summe: \" & Betrag);"), "");
  EXPECT_EQ(boxes, 1);
  EXPECT_EQ(seen.kind, ModalKind::kMessageBox);
  EXPECT_EQ(seen.text, "Summe: 5.00");
  EXPECT_EQ(seen.caption, "Vorlan Version 1.0");
  EXPECT_EQ(seen.type, static_cast<UINT>(MB_OK | MB_ICONINFORMATION));
}

// A window with an empty queue, for queueing an Esc.
struct TEscapeWindow {
  TEscapeWindow()
      : window(CreateWindowExA(0, "STATIC", "Fenster", WS_POPUP | WS_VISIBLE, 10, 10, 100, 100,
                               nullptr, nullptr, nullptr, nullptr)) {
    MSG message;
    // Takes every message waiting for this thread, not just this window's, so that an Esc posted
    // later is the only key a query can find.
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    }
  }
  ~TEscapeWindow() { DestroyWindow(window); }
  // Posted, not sent: the key has to wait in the queue until BreakOnEscape looks for it.
  void PostEscape() const { PostMessageA(window, WM_KEYDOWN, VK_ESCAPE, 0); }
  HWND window;
};

TEST(QueryCache, BreakOnEscapeStopsOnAQueuedEsc) {
  QueryFixture fixture;
  TEscapeWindow escape;
  ASSERT_NE(escape.window, nullptr);
  QX_QueryCache query(&fixture.db, "", true);
  // The limit of 1000 ends the loop even if the Esc goes unnoticed; the test then fails instead of
  // hanging.
  ASSERT_EQ(query.Compile("var i := 0; while i < 1000 do { BreakOnEscape; i := i + 1; } i;"),
            nullptr);
  escape.PostEscape();
  EXPECT_FALSE(query.Matches(fixture.entries[0]));
  EXPECT_EQ(query.compileError, QX_ErrDefs::CancelledByUser);
  QX_QueryCache calm(&fixture.db, "", true);
  // The first query has used up the Esc, so this one runs to its end, and BreakOnEscape itself
  // adds no text.
  EXPECT_EQ(RunScript(calm, "BreakOnEscape & \"weiter\";"), "weiter");
}

// Every evaluation has a budget of steps and of text bytes: an endless
// loop or a text doubling in a loop ends with TooMuchWork, as the first
// error that stays; a query within the budget runs, and BreakOnEscape
// still ends a loop before it.
TEST(QueryCache, EvaluationsEndWhenTheirBudgetIsUsedUp) {
  QueryFixture fixture;
  // The first text uses up steps only. The second doubles s each turn, so after 30 turns it would
  // hold 2^30 bytes, and the byte budget ends it after few steps.
  for (const char* text : {"while 1 do 1; 1", "var s := \"a\"; while 1 do s := s & s; 1"}) {
    SCOPED_TRACE(text);
    QX_QueryCache query(&fixture.db, text, false);
    ASSERT_EQ(query.compileError, nullptr);
    EXPECT_FALSE(query.Matches(fixture.entries[0]));
    EXPECT_EQ(query.compileError, QX_ErrDefs::TooMuchWork);
    EXPECT_STREQ(query.compileError, "Abbruch: Rechenaufwand zu groß");
  }
  // Each evaluation starts afresh: 100,000 turns, twice.
  QX_QueryCache counting(&fixture.db, "var i := 0; while i < 100000 do i := i + 1; i = 100000", false);
  EXPECT_TRUE(counting.Matches(fixture.entries[0]));
  EXPECT_TRUE(counting.Matches(fixture.entries[1]));

  TEscapeWindow escape;
  ASSERT_NE(escape.window, nullptr);
  QX_QueryCache escaped(&fixture.db, "", true);
  // This loop has no limit of its own, so without the Esc the budget would end it. The message
  // checked below tells which of the two did.
  ASSERT_EQ(escaped.Compile("while 1 do { BreakOnEscape; } 1;"), nullptr);
  escape.PostEscape();
  EXPECT_FALSE(escaped.Matches(fixture.entries[0]));
  EXPECT_EQ(escaped.compileError, QX_ErrDefs::CancelledByUser);
}

}  // namespace
