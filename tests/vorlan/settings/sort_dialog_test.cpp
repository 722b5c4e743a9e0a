// The entry-sort dialog through the test responder: its template, the
// remembered choices, cancel, the choices without an entry, and the
// engine's sort through the installed hook.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/user/dialog_template.h"
#include "platform/user/modal_responder.h"
#include "platform/user/user.h"
#include "vorlan/engine/engine.h"
#include "vorlan/settings/settings.h"

namespace {

// Each test keeps six choice bytes, puts a responder in place and calls Execute. While the modal
// dialog is open, the responder reads its controls through Checked and Text, operates them through
// Click, and must end it with OK or cancel or Execute would not return. OK writes the choices back
// into the caller's array and cancel leaves them alone, so the array is compared after Execute.
// The last test reaches the same dialog through TDBManager, with the choices that
// SortDialogChoices holds.
bool Checked(HWND dialog, int id) {
  return SendDlgItemMessageA(dialog, id, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

std::string Text(HWND dialog, int id) {
  // Room for 127 characters and the terminator; a longer control text would come back cut off.
  char text[128] = "";
  GetDlgItemTextA(dialog, id, text, sizeof text);
  return text;
}

void Click(HWND dialog, int id) {
  SendMessageA(GetDlgItem(dialog, id), BM_CLICK, 0, 0);
  // BM_CLICK is handled before SendMessageA returns; draining the queue also delivers anything
  // that was posted, so the next read sees the settled state.
  ProcessPendingMessages();
}

// A raw pointer carries no length, so this reads exactly six bytes and the array behind it must
// hold that many.
std::vector<uint8_t> Of(const uint8_t* choices) { return {choices, choices + 6}; }

TEST(SortDialogTest, TemplateTextsAndDefaults) {
  uint8_t choices[6] = {1, 1, 1, 0, 0, 0};
  ModalContext seen;
  std::vector<std::pair<int, std::string>> texts;
  std::vector<bool> checks;
  ScopedModalResponder responder([&](const ModalContext& context) {
    // Copied out so that the template name and caption can be compared after Execute has returned.
    seen = context;
    // The order must match the expected list below, since the vectors are compared pair by pair.
    for (int id : {104, 105, 106, 101, 100, 107, 103, 102, 1, 2}) {
      texts.emplace_back(id, Text(context.window, id));
    }
    // The checks come in groups: what to sort (104 to 106), the direction (103, 102), text or
    // numbers (101, 100), then the punctuation box (107).
    for (int id : {104, 105, 106, 103, 102, 101, 100, 107})
      checks.push_back(Checked(context.window, id));
    Click(context.window, IDOK);
  });
  TDbSortDlg dialog(nullptr, choices, true);
  EXPECT_EQ(dialog.Execute(), IDOK);
  EXPECT_EQ(seen.templateName, "IDD_SORT_CATEGORIES");
  EXPECT_EQ(seen.caption, "Datenbankeinträge sortieren");
  const DialogTemplate* resource = FindDialogTemplate(nullptr, "IDD_SORT_CATEGORIES");
  ASSERT_NE(resource, nullptr);
  EXPECT_EQ(resource->cx, 263);
  EXPECT_EQ(resource->cy, 181);
  EXPECT_EQ(resource->fontName, "MS Sans Serif");
  EXPECT_EQ(resource->fontPointSize, 8);
  std::vector<std::string> labels;
  for (const DialogItemTemplate& item : resource->items) {
    // The three labels share the id -1, so GetDlgItem could not tell them apart; they are read
    // from the template, in template order.
    if (item.id == -1) labels.push_back(item.text);
  }
  EXPECT_EQ(labels, (std::vector<std::string>{"Was soll sortiert werden?",
                                              "Einträge behandeln als:", "Sortierreihenfolge:"}));
  const std::vector<std::pair<int, std::string>> expected = {
      {104, "Die gesamte Datenbank"},
      {105, "Die Kinder ausgewählten Eintrags"},
      {106, "Die Kinder des ausgewählten Eintrags und Untergruppen"},
      {101, "Zeichenketten"},
      {100, "Zahlen"},
      {107, "Punktuation als Symbol behandeln"},
      {103, "Aufsteigend"},
      {102, "Absteigend"},
      {1, "Sortieren"},
      {2, "Abbruch"}};
  EXPECT_EQ(texts, expected);
  // Bytes 0, 1 and 2 are set and stand for 103, 101 and 104; each of these is checked and its
  // counterparts are clear.
  EXPECT_EQ(checks, (std::vector<bool>{true, false, false, true, false, true, false, false}));
  EXPECT_EQ(Of(choices), (std::vector<uint8_t>{1, 1, 1, 0, 0, 0}));
}

TEST(SortDialogTest, OkRemembersTheChoicesAndTheNextDialogShowsThem) {
  uint8_t choices[6] = {1, 1, 1, 0, 0, 0};
  {
    // The inner block ends this responder before the second one is made, so each dialog has its
    // own script.
    ScopedModalResponder responder([](const ModalContext& context) {
      Click(context.window, 102);
      Click(context.window, 100);
      Click(context.window, 106);
      Click(context.window, 107);
      Click(context.window, IDOK);
    });
    TDbSortDlg dialog(nullptr, choices, true);
    EXPECT_EQ(dialog.Execute(), IDOK);
  }
  // 102, 100 and 106 each take the check from their group's default, which clears bytes 0, 1 and
  // 2; 106 and 107 set the last two bytes.
  EXPECT_EQ(Of(choices), (std::vector<uint8_t>{0, 0, 0, 0, 1, 1}));
  std::vector<bool> checks;
  ScopedModalResponder responder([&](const ModalContext& context) {
    for (int id : {104, 105, 106, 103, 102, 101, 100, 107})
      checks.push_back(Checked(context.window, id));
    Click(context.window, IDCANCEL);
  });
  TDbSortDlg dialog(nullptr, choices, true);
  EXPECT_EQ(dialog.Execute(), IDCANCEL);
  EXPECT_EQ(checks, (std::vector<bool>{false, false, true, false, true, false, true, true}));
}

TEST(SortDialogTest, CancelKeepsTheChoices) {
  // Both ways out must count as cancel: the button, and the close command of the system menu.
  for (bool viaClose : {false, true}) {
    uint8_t choices[6] = {1, 1, 1, 0, 0, 0};
    ScopedModalResponder responder([&](const ModalContext& context) {
      // Changed on purpose: if cancel wrote back, byte 0 would turn 0 and the whole-database byte
      // would be cleared.
      Click(context.window, 102);
      Click(context.window, 105);
      if (viaClose) {
        SendMessageA(context.window, WM_SYSCOMMAND, SC_CLOSE, 0);
        ProcessPendingMessages();
      } else {
        Click(context.window, IDCANCEL);
      }
    });
    TDbSortDlg dialog(nullptr, choices, true);
    EXPECT_EQ(dialog.Execute(), IDCANCEL);
    EXPECT_EQ(Of(choices), (std::vector<uint8_t>{1, 1, 1, 0, 0, 0})) << viaClose;
  }
}

TEST(SortDialogTest, WithoutAnEntryOnlyTheWholeDatabase) {
  // The remembered choice is the children of an entry, which cannot apply when the dialog is told
  // there is no entry.
  uint8_t choices[6] = {1, 1, 0, 1, 0, 0};
  std::vector<bool> enabled;
  ScopedModalResponder responder([&](const ModalContext& context) {
    for (int id : {104, 105, 106})
      enabled.push_back(IsWindowEnabled(GetDlgItem(context.window, id)));
    EXPECT_TRUE(Checked(context.window, 104));
    EXPECT_FALSE(Checked(context.window, 105));
    Click(context.window, IDOK);
  });
  TDbSortDlg dialog(nullptr, choices, false);
  EXPECT_EQ(dialog.Execute(), IDOK);
  // Even 104 is disabled, although it is the one checked: with a single possible answer there is
  // nothing to pick.
  EXPECT_EQ(enabled, (std::vector<bool>{false, false, false}));
  // OK stores the choice shown, not the one passed in: byte 2 goes from 0 to 1 and byte 3 from 1
  // to 0.
  EXPECT_EQ(Of(choices), (std::vector<uint8_t>{1, 1, 1, 0, 0, 0}));
}

TEST(SortDialogTest, EngineSortsWhatTheDialogChose) {
  // Must come before RunSortDialog, which reaches the dialog through this hook.
  InstallSortDialogHook();
  TDBManager db;
  db.GetView(0)->root.expanded = 1;
  std::vector<TDBCategoryData*> entries;
  for (const char* name : {"b", "C", "a"}) {
    auto category = std::make_unique<TDBCategoryInfo>();
    category->categoryId = db.nextCategoryId++;
    category->name = name;
    // Read before RegisterCategory gets the unique_ptr, so that NewEntry does not depend on the
    // pointer still holding its object.
    const int32_t id = category->categoryId;
    db.RegisterCategory(category);
    entries.push_back(db.NewEntry(id, -1, true, -1, -1));
  }
  db.AddEntriesToViews(entries, false);
  // Each entry's text is one letter, so the joined string shows the order directly.
  auto order = [&] {
    std::vector<TDBCategoryData*> all;
    db.CollectAllEntries(all);
    std::string text;
    for (const TDBCategoryData* entry : all) text += db.GetEntryText(entry, false);
    return text;
  };
  ScopedModalResponder cancel([](const ModalContext& context) { Click(context.window, IDCANCEL); });
  EXPECT_EQ(db.RunSortDialog(kEntryRoot), 0);
  EXPECT_EQ(order(), "bCa");
  // The cancelling responder is still in scope; the newer one answers the next dialog.
  ScopedModalResponder descending([](const ModalContext& context) {
    Click(context.window, 102);
    Click(context.window, IDOK);
  });
  EXPECT_EQ(db.RunSortDialog(kEntryRoot), 1);
  // Descending without regard to case. By byte value the capital C would sort below a and b, and
  // the result would be "baC".
  EXPECT_EQ(order(), "Cba");
  // The direction outlives the dialog in the shared choices, so a later sort in the same process
  // starts from descending.
  EXPECT_EQ(SortDialogChoices()[0], 0);
  // Sorting reorders the entries but does not mark the database as changed.
  EXPECT_EQ(db.modified, 0);
}

}  // namespace
