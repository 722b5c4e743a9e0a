// A database for the settings pages (the print settings fixture's fields)
// with its settings sets, and a responder-driven run of the settings sheet
// on one container: the user's actions, the message boxes and the file
// dialogs' answers.
#pragma once

#include <functional>
#include <type_traits>
#include <string>
#include <vector>

#include "tests/vorlan/print/print_settings_fixture.h"
#include "vorlan/settings/embedded_settings.h"
#include "vorlan/settings/settings_pages.h"

using Texts = std::vector<std::string>;

struct SettingsPagesFixture : PrintSettingsFixture {
  SettingsPagesFixture();
  TDBSettingsSets& Sets() { return *SettingsOf(db); }
};

struct Box {
  std::string text;
  std::string caption;
  UINT type;
};

// One run of the sheet "Einstellungen": `user` acts on the sheet and its
// first page, then OK is pressed (Cancel with `cancel`). Message boxes are
// recorded and answered with boxAnswer; file dialogs get the next name of
// files (Cancel when none is left), and `onBox` sees every box first.
struct SheetRun {
  std::function<void(HWND sheet, HWND page)> user;
  int boxAnswer = IDYES;
  std::vector<std::string> files;
  std::vector<Box> boxes;
  std::vector<std::string> fileDialogNames;  // the name each file dialog started with
  int tabs = 0;
  bool cancel = false;
};

int RunSettingsSheet(SettingsPagesFixture& f, TBaseConfigClass& container, int selector, SheetRun& run);

// The selected item's text of the list page ("" when none).
std::string Selected(HWND page);
// Selects the list page's item of that text.
void SelectName(HWND page, const std::string& name);
// The tab texts of the sheet, in order.
Texts TabTexts(HWND sheet);

// Entries appended as they are: name and tag.
template <class Container>
void AddEntries(Container& container, const std::vector<std::pair<std::string, int>>& entries) {
  for (const auto& [name, tag] : entries) {
    typename std::remove_reference_t<decltype(*container.AllEntries().front())> entry;
    entry.Name = name;
    entry.Tag = tag;
    container.AppendEntry(entry);
  }
}

// The names of all entries, every tag.
template <class Container>
Texts AllNames(const Container& container) {
  Texts names;
  for (const auto& entry : container.AllEntries()) names.push_back(entry->Name);
  return names;
}
