// List views and sort definitions: the manager that keeps all of a
// database's definitions of both kinds behind the settings-set interface
// (Selector 0: the list views, any other: the sort definitions), and the
// stored forms of a definition and its columns (little-endian):
//   manager: int32 0x0427EEF3, int32 version (1), CurrentName, int32
//     count, the definitions; an older form starts "YMRA" (0x41524D59) and
//     has the count at once.
//   definition: "YMRA", int32 Version (4), int32 Extra, uint8 Kind, int32
//     StartEntry, uint8 SortCategories, uint8 Recursive, uint8
//     IgnoreCategories (v > 1), Name, Description (v > 2), uint8
//     NotifyControls (v > 3), int32 column count, the columns, int32 0.
//   column: "YMRA", int32 Version (2), int32 Extra, uint8 Alignment,
//     Ascending, PunctuationAsSymbol, ReadOnly, int32 Width, FieldName,
//     Caption, int32 0.
// Definitions stay at their address until deleted or the manager is read
// or assigned. Not thread-safe.
#pragma once

#include <memory>
#include <vector>

#include "vorlan/engine/sort.h"
#include "vorlan/settings/config_sets.h"

// Reads a definition record into def (its columns replaced); false for a
// wrong definition or column marker. Short reads throw the file's
// exception. def may then hold part of the record: read into a new one.
bool ReadListAndSortDefinition(TListAndSortDisplayFieldInfoData& def, TBaseFile& file);
// Sets the versions to 4 and 2 and writes the record.
void WriteListAndSortDefinition(TListAndSortDisplayFieldInfoData& def, TBaseFile& file);
// The same inside a record being read or assembled.
bool ReadListAndSortDefinition(TListAndSortDisplayFieldInfoData& def, TRecordReader& record);
void AppendListAndSortDefinition(TListAndSortDisplayFieldInfoData& def, TRecordWriter& record);

class TListAndSortDisplayFieldInfoMananger : public TBaseConfigClass {
 public:
  TListAndSortDisplayFieldInfoMananger() = default;
  // Copies Version, CurrentName and every definition; Selector stays.
  TListAndSortDisplayFieldInfoMananger(const TListAndSortDisplayFieldInfoMananger& other) {
    *this = other;
  }
  TListAndSortDisplayFieldInfoMananger& operator=(const TListAndSortDisplayFieldInfoMananger& other);

  // The kind the interface works on: 0 for Selector 0, else 1.
  int SelectedKind() const { return Selector == 0 ? 0 : 1; }
  int CountOfKind(int kind) const;
  // The position in the list of the n-th definition of kind; -1 when none.
  int IndexOfKind(int n, int kind) const;
  // The position of the first definition of kind whose name equals name
  // ignoring case (lstrcmpiA); -1 when none.
  int FindEntry(const char* name, int kind) const;
  // All definitions in stored order.
  int GetEntryCount() const { return static_cast<int>(Entries.size()); }
  TListAndSortDisplayFieldInfoData* EntryAtPosition(int position) const;
  // Appends a definition as it is; returns it.
  TListAndSortDisplayFieldInfoData& AppendEntry(const TListAndSortDisplayFieldInfoData& def);

  int GetCount() const override { return CountOfKind(SelectedKind()); }
  const char* GetName(int n) const override;
  bool SetName(int n, const char* text) override;
  const char* GetDescription(int n) const override;
  bool SetDescription(int n, const char* text) override;
  // The manager stream; no container version is refused.
  bool Read(TBaseFile& file) override;
  bool Write(TBaseFile& file) override;
  // Trailing blanks are stripped from the name; an empty name or one taken
  // in the kind appends nothing. Returns IndexOfName of the name.
  int Add(const char* name) override;
  int Copy(int n, const char* name) override;
  bool Delete(int n) override;
  const char* GetFileFilter() const override;
  // Page 0: the list view page (Selector 0) or the sort page over the
  // definition of that name; null for every other page.
  TPropertyPage* CreatePage(int k, TPropertySheet* sheet, TDBManager* database,
                            const char* entryName) override;

 private:
  TListAndSortDisplayFieldInfoData* DefinitionOfKind(int n) const;

  std::vector<std::unique_ptr<TListAndSortDisplayFieldInfoData>> Entries;
};
