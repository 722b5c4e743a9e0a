// A database for the print settings pages: a text field with a caption, a
// number, a yes/no, a time, a date and an excluded number field; and
// helpers that drive a running sheet from the responder.
#pragma once

#include <functional>
#include <string>

#include "platform/user/user.h"
#include "tests/vorlan/engine/fake_environment.h"
#include "vorlan/engine/dbmanager.h"
#include "vorlan/print/print_settings.h"

// Installs the print and settings hooks before any database is made.
struct PrintSettingsHooks {
  PrintSettingsHooks();
};

class PrintSettingsFixture {
 public:
  PrintSettingsFixture();
  TPrintLayoutList& Layouts() { return *PrintLayoutsOf(db); }
  // The stored layout of that name (null when none).
  TPrintData* Layout(const std::string& name);

  PrintSettingsHooks hooks;
  FakeEnvironment environment;
  TDBManager db;
};

// The sheet's page shown now.
HWND CurrentPage(HWND sheet);
// Shows page index of the sheet (the leaving page is stored); its window.
HWND ShowPage(HWND sheet, int index);
std::string ItemText(HWND dialog, int id);
void SetItemText(HWND dialog, int id, const std::string& text);
// A click on a dialog's control, with the messages it queues handled.
void Click(HWND dialog, int id);
bool IsChecked(HWND dialog, int id);
bool IsEnabled(HWND dialog, int id);
// The texts of a list box's entries, in order.
std::vector<std::string> ListTexts(HWND dialog, int id);
void SelectListItem(HWND dialog, int id, int index);
// Presses a sheet button (PSBTN_OK ...).
void PressSheet(HWND sheet, int button);
