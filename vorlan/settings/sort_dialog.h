// TDbSortDlg: the modal dialog "Datenbankeinträge sortieren" that asks what
// part of the tree to sort and how. It reads and writes the six remembered
// choices (ascending, strings, whole database, children, children and
// subgroups, punctuation) and changes them only on OK. UI thread.
#pragma once

#include <cstdint>

#include "platform/owl/owl.h"

class TDbSortDlg : public TDialog {
 public:
  // Control ids of the template "IDD_SORT_CATEGORIES".
  static constexpr int kNumbersId = 100;
  static constexpr int kStringsId = 101;
  static constexpr int kDescendingId = 102;
  static constexpr int kAscendingId = 103;
  static constexpr int kWholeDatabaseId = 104;
  static constexpr int kChildrenId = 105;
  static constexpr int kChildrenAndSubgroupsId = 106;
  static constexpr int kPunctuationId = 107;

  // choices: six bytes the caller keeps (not owned). entryGiven: the caller
  // sorts relative to a given entry; without one only the whole database
  // can be chosen.
  TDbSortDlg(TWindow* parent, uint8_t* choices, bool entryGiven, TModule* module = nullptr);
  ~TDbSortDlg() override;

  void SetupWindow() override;
  // OK ("Sortieren"): the controls into the choices, then the dialog ends.
  void CmSort();

  DECLARE_RESPONSE_TABLE(TDbSortDlg);

 private:
  TRadioButton* WholeDatabase;
  TRadioButton* Children;
  TRadioButton* ChildrenAndSubgroups;
  TRadioButton* Ascending;
  TRadioButton* Descending;
  TRadioButton* Strings;
  TRadioButton* Numbers;
  TCheckBox* Punctuation;
  uint8_t* Choices;
  bool EntryGiven;
};

// Installs TDbSortDlg as the engine's sort-dialog hook. Call once at
// start-up (static libraries drop unreferenced initialisers).
void InstallSortDialogHook();
