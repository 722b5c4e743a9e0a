// A database's embedded settings and the hook that gives them to it.
#include "vorlan/settings/embedded_settings.h"

#include "vorlan/engine/dbmanager.h"

// Holds one settings container per kind and finds it in two ways: by stream position 0 to 5 for
// reading and writing, and by option kind for the option functions. ListAndSort has an option kind
// but no stream position. InstallSettingsHooks makes the engine create these sets, and SettingsOf
// gets them back from a database.
TBaseConfigClass* TDBSettingsSets::SetAt(int index) {
  switch (index) {
    case 0: return &ClipBoard;
    case 1: return &FieldConfig;
    case 2: return &FileExport;
    case 3: return &Email;
    case 4: return &Replace;
    case 5: return &Calc;
    default: return nullptr;
  }
}

// Returns a pointer into this object, valid as long as the set lives; null for an unknown kind.
TBaseConfigClass* TDBSettingsSets::ForOptionKind(int kind) {
  switch (kind) {
    case 3: return &ListAndSort;
    case TClipBoardData::kOptionKind: return &ClipBoard;
    case TDBFieldConfigData::kOptionKind: return &FieldConfig;
    case TFileExpData::kOptionKind: return &FileExport;
    case TEmailData::kOptionKind: return &Email;
    case TReplaceData::kOptionKind: return &Replace;
    case TCalcData::kOptionKind: return &Calc;
    default: return nullptr;
  }
}

void TDBSettingsSets::Clear() {
  // An assignment from empty containers keeps each one's selector.
  ListAndSort = TListAndSortDisplayFieldInfoMananger();
  ClipBoard = TBaseConfigClassContainer<TClipBoardData>();
  FieldConfig = TBaseConfigClassContainer<TDBFieldConfigData>();
  FileExport = TBaseConfigClassContainer<TFileExpData>();
  Email = TBaseConfigClassContainer<TEmailData>();
  Replace = TBaseConfigClassContainer<TReplaceData>();
  Calc = TBaseConfigClassContainer<TCalcData>();
}

// False means either an unknown index or a refused stream.
bool TDBSettingsSets::ReadSettingsSet(int index, TBaseFile& file) {
  TBaseConfigClass* set = SetAt(index);
  return set != nullptr && set->Read(file);
}

void TDBSettingsSets::WriteSettingsSet(int index, TBaseFile& file) {
  if (TBaseConfigClass* set = SetAt(index)) set->Write(file);
}

// Does nothing for another implementation of the interface or for itself. Otherwise the containers
// are replaced one by one, entries included.
void TDBSettingsSets::CopyFrom(const TDBEmbeddedSettings& source) {
  const auto* other = dynamic_cast<const TDBSettingsSets*>(&source);
  if (other == nullptr || other == this) return;
  ListAndSort = other->ListAndSort;
  ClipBoard = other->ClipBoard;
  FieldConfig = other->FieldConfig;
  FileExport = other->FileExport;
  Email = other->Email;
  Replace = other->Replace;
  Calc = other->Calc;
}

// Null when the database's settings are of another class; the database remains the owner.
TDBSettingsSets* SettingsOf(TDBManager& database) {
  return dynamic_cast<TDBSettingsSets*>(&database.Settings());
}

void InstallSettingsHooks() {
  // Each call makes a new set, so no two databases share entries.
  EngineHooks().makeSettings = [](TDBManager&) -> std::unique_ptr<TDBEmbeddedSettings> {
    return std::make_unique<TDBSettingsSets>();
  };
}
