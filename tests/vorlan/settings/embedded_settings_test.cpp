// A database carries its list and sort definitions, print layouts and six
// settings sets through the engine's seams: written in the body's order
// and read back into another database, copied, emptied.
#include "vorlan/settings/embedded_settings.h"

#include <gtest/gtest.h>

#include "tests/support/hex_bytes.h"
#include "vorlan/engine/dbmanager.h"
#include "vorlan/print/print_layout.h"

namespace {

using vorlan_test::Bytes;
using vorlan_test::BytesOf;

// Contents are compared as bytes: Body writes a database's settings and layouts into memory, and
// two databases count as equal when their bodies are. ReadBody is its counterpart and must read
// the parts in the same order.
class EmbeddedSettings : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallSettingsHooks();
    InstallPrintHooks();
  }

  // Fills a database with one entry of each kind and a definition of
  // each kind, and one layout.
  static void Fill(TDBManager& database) {
    TDBSettingsSets& settings = *SettingsOf(database);
    settings.ListAndSort.Add("Ansicht");
    // Changed between the two Adds so that the second entry belongs to the other kind; the lookup
    // of "sortierung" later passes the same 1.
    settings.ListAndSort.Selector = 1;
    settings.ListAndSort.Add("Sortierung");
    settings.ListAndSort.EntryAtPosition(1)->Columns.resize(2);
    for (int i = 0; i < TDBEmbeddedSettings::kSettingsSetCount; ++i) {
      TBaseConfigClass& set = *settings.SetAt(i);
      set.SetCurrentName("Satz");
      set.Add("Satz");
      // All sets hold an entry of the same name, so the number in the description is what tells
      // them apart. A set read into the wrong place shows up here: index 4 has to come back as
      // Replace with "Beschreibung 4".
      set.SetDescription(0, ("Beschreibung " + std::to_string(i)).c_str());
    }
    settings.ClipBoard.EntryAt(0)->Fields.Add("Name");
    // 12 is the length of the text without its terminator, and the size checks after reading
    // expect exactly that.
    settings.FileExport.EntryAt(0)->Definition.Assign("[definition]", 12);
    settings.Calc.EntryAt(0)->Script = "Summe := 1";
    TPrintData layout;
    layout.Name = "Liste";
    layout.SortName = "Sortierung";
    for (int i = 0; i < 3; ++i) layout.Items.push_back(std::make_unique<TPrintItem>());
    PrintLayoutsOf(database)->Append(layout);
  }

  // The settings parts of a database body, in order.
  static Bytes Body(TDBManager& database) {
    TMemFile file(4096);
    database.Settings().WriteListAndSort(file);
    database.PrintLayouts().WriteLayouts(file);
    for (int i = 0; i < TDBEmbeddedSettings::kSettingsSetCount; ++i) {
      database.Settings().WriteSettingsSet(i, file);
    }
    return BytesOf(file);
  }

  static bool ReadBody(TDBManager& database, const Bytes& body) {
    auto file = vorlan_test::FileOf(body);
    if (!database.Settings().ReadListAndSort(*file)) return false;
    database.PrintLayouts().ReadLayouts(*file);
    for (int i = 0; i < TDBEmbeddedSettings::kSettingsSetCount; ++i) {
      if (!database.Settings().ReadSettingsSet(i, *file)) return false;
    }
    // The stream must be used up exactly. A reader that takes too few bytes would otherwise pass
    // unnoticed when it is the last one.
    return file->Position() == file->Length();
  }
};

TEST_F(EmbeddedSettings, DatabaseCarriesEverythingThroughTheSeams) {
  TDBManager source;
  Fill(source);
  const Bytes body = Body(source);

  TDBManager target;
  ASSERT_TRUE(ReadBody(target, body));
  // Writing the target again compares everything that is stored at once. A value that the writer
  // itself drops would be lost on both sides, so single values are checked below as well.
  EXPECT_EQ(Body(target), body);
  TDBSettingsSets& read = *SettingsOf(target);
  // The name was added as "Sortierung"; finding it in lower case shows that the lookup ignores
  // case.
  EXPECT_EQ(target.Settings().FindListAndSortEntry("sortierung", 1), 1);
  EXPECT_EQ(target.Settings().GetListAndSortEntry(1)->Columns.size(), 2u);
  EXPECT_EQ(target.Settings().GetListAndSortEntry(2), nullptr);
  EXPECT_EQ(read.FileExport.EntryAt(0)->Definition.GetSize(), 12);
  EXPECT_EQ(read.Calc.EntryAt(0)->Script, "Summe := 1");
  EXPECT_STREQ(read.Replace.GetDescription(0), "Beschreibung 4");
  EXPECT_EQ(PrintLayoutsOf(target)->At(0)->Items.size(), 3u);
  EXPECT_EQ(read.ForOptionKind(3), &read.ListAndSort);
  EXPECT_EQ(read.ForOptionKind(12), &read.Calc);
  EXPECT_EQ(read.ForOptionKind(4), nullptr);
  // The sets are numbered 0 to 5, so 6 is the first index that has to be refused.
  EXPECT_FALSE(read.ReadSettingsSet(6, *vorlan_test::FileOf(body)));
}

// The whole .dbd file: saved into memory and loaded into a new database.
TEST_F(EmbeddedSettings, SettingsTravelThroughADatabaseFile) {
  TDBManager source;
  Fill(source);
  source.defaultPrintLayout = "Liste";
  TMemFile file(1 << 16);
  ASSERT_TRUE(source.Write(file));
  // Writing leaves the position behind the last byte, so Load needs the file rewound.
  file.SeekToBegin();
  TDBManager target;
  ASSERT_TRUE(target.Load(file));
  EXPECT_EQ(Body(target), Body(source));
  EXPECT_EQ(target.defaultPrintLayout, "Liste");
  EXPECT_EQ(PrintLayoutsOf(target)->At(0)->SortName, "Sortierung");
  EXPECT_EQ(SettingsOf(target)->FileExport.EntryAt(0)->Definition.GetSize(), 12);
}

TEST_F(EmbeddedSettings, CopyFromAnotherDatabaseAndClear) {
  TDBManager source;
  Fill(source);
  TDBManager target;
  // Set before the copy to show that the selector belongs to the target: CopyFrom and, further
  // down, Clear both leave it at 3, while the bodies still compare equal.
  SettingsOf(target)->Email.Selector = 3;
  target.Settings().CopyFrom(source.Settings());
  target.PrintLayouts().CopyFrom(source.PrintLayouts());
  EXPECT_EQ(Body(target), Body(source));
  EXPECT_EQ(SettingsOf(target)->Email.Selector, 3);
  // The entries are different objects, so the copy does not share them with the source.
  EXPECT_NE(SettingsOf(target)->Calc.EntryAt(0), SettingsOf(source)->Calc.EntryAt(0));

  target.Clear(false, false);
  TDBManager empty;
  EXPECT_EQ(Body(target), Body(empty));
  EXPECT_EQ(SettingsOf(target)->Email.Selector, 3);
}

// The engine's stand-ins, taken before any test installs the modules.
const TDBEngineHooks kStandIns = EngineHooks();

TEST(EmbeddedSettingsStandIns, WithoutTheModulesADatabaseStoresEmptySettings) {
  const TDBEngineHooks installed = EngineHooks();
  EngineHooks() = kStandIns;
  {
    TDBManager database;
    EXPECT_EQ(SettingsOf(database), nullptr);
    EXPECT_EQ(PrintLayoutsOf(database), nullptr);
    TMemFile file(256);
    database.Settings().WriteListAndSort(file);
    database.PrintLayouts().WriteLayouts(file);
    database.Settings().WriteSettingsSet(0, file);
    const std::string empty = "F3 EE 27 04 01 00 00 00 00 00 00 00 00 00 00 00 ";
    // The three writes give 16, 4 and 16 bytes: an empty set, a zero for the layouts and another
    // empty set.
    EXPECT_EQ(BytesOf(file), vorlan_test::Hex(empty + "00 00 00 00 " + empty));
    file.SeekToBegin();
    EXPECT_TRUE(database.Settings().ReadListAndSort(file));
    database.PrintLayouts().ReadLayouts(file);
    EXPECT_TRUE(database.Settings().ReadSettingsSet(0, file));
    // A stream with entries cannot be kept without the module.
    auto full = vorlan_test::FileOf(vorlan_test::Hex("F3 EE 27 04 01 00 00 00 00 00 00 00 01 00 00 00"));
    // These bytes differ from the empty set above only in the last four, which hold 1 instead of
    // 0. That is enough for the read to fail.
    EXPECT_FALSE(database.Settings().ReadSettingsSet(1, *full));
  }
  EngineHooks() = installed;
}

}  // namespace
