// The settings a database embeds: its list and sort definitions and its
// six settings-set containers, behind the engine's TDBEmbeddedSettings.
#pragma once

#include "vorlan/engine/seams.h"
#include "vorlan/settings/config_entries.h"
#include "vorlan/settings/config_sets.h"
#include "vorlan/settings/list_sort_definitions.h"

class TDBSettingsSets : public TDBEmbeddedSettings {
 public:
  TListAndSortDisplayFieldInfoMananger ListAndSort;
  TBaseConfigClassContainer<TClipBoardData> ClipBoard;
  TBaseConfigClassContainer<TDBFieldConfigData> FieldConfig;
  TBaseConfigClassContainer<TFileExpData> FileExport;
  TBaseConfigClassContainer<TEmailData> Email;
  TBaseConfigClassContainer<TReplaceData> Replace;
  TBaseConfigClassContainer<TCalcData> Calc;

  // Settings set 0 to 5 in the body's order, null outside.
  TBaseConfigClass* SetAt(int index);
  // The container of an OptionKind (3 the list and sort definitions, 5, 6,
  // 7, 8, 10, 12 the sets); null for any other kind.
  TBaseConfigClass* ForOptionKind(int kind);

  void Clear() override;
  int FindListAndSortEntry(const char* name, int kind) const override {
    return ListAndSort.FindEntry(name, kind);
  }
  const TListAndSortDisplayFieldInfoData* GetListAndSortEntry(int index) const override {
    return ListAndSort.EntryAtPosition(index);
  }
  bool ReadListAndSort(TBaseFile& file) override { return ListAndSort.Read(file); }
  void WriteListAndSort(TBaseFile& file) override { ListAndSort.Write(file); }
  bool ReadSettingsSet(int index, TBaseFile& file) override;
  void WriteSettingsSet(int index, TBaseFile& file) override;
  // Copies of source's definitions and sets (when source is a
  // TDBSettingsSets); every selector stays.
  void CopyFrom(const TDBEmbeddedSettings& source) override;
};

// The settings of a database; null until InstallSettingsHooks() ran before
// the database was made.
TDBSettingsSets* SettingsOf(TDBManager& database);

// Makes every new database keep its settings in a TDBSettingsSets. Call
// once at start-up, before databases are made.
void InstallSettingsHooks();
