// Option-set exports: counting, naming and choosing a database's filters,
// print layouts, sort definitions and settings sets, their settings sheets,
// and copying all of them from one database to another.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "platform/owl/frame_window.h"
#include "vorlan/BASE_SOURCE/common_utils.h"
#include "vorlan/BASE_SOURCE/ex_property_sheet.h"
#include "vorlan/engine/host_window.h"
#include "vorlan/engine/pool.h"
#include "vorlan/interface/interface.h"
#include "vorlan/print/print_layout.h"
#include "vorlan/print/print_settings.h"
#include "vorlan/settings/embedded_settings.h"
#include "vorlan/settings/filter_page.h"
#include "vorlan/settings/settings_pages.h"

using namespace vorlan_interface;

namespace {

// Every option call takes a kind number, and the kind decides where the options are stored.
// Filters, print layouts and sort definitions each have a store of their own on the database; the
// other kinds go through one shared container interface that the settings sets hand out. The
// exports resolve the handle first, then pass the kind to these helpers, and report failure
// through the shared last error code, which the trace helper logs. The settings sheets reach back
// into the export and path mapper through hooks installed while the module loads.
enum : int {
  kKindFilters = 1,
  kKindPrintLayouts = 2,
  kKindSortDefinitions = 3,
  kKindFieldConfig = 6,
};

// The settings pages' services: the export wizard through VORLAN_Export,
// the host's path mapper, and the sort definition sheet.
struct TOptionsModule {
  TOptionsModule() {
    InstallSettingsPageHooks();
    // The hook receives a database object, but the export works on handles, so the handle is
    // looked up in the pool. A database that is not in the pool cannot be exported and yields
    // false. The path mapper is read at the time of the call, so one set later is still used.
    SettingsPageHooks().exportDefinition = [](TDBManager& database, const char* path, int flags) {
      VORLAN_DB handle = DatabasePool().FindHandle(&database);
      if (!handle) return false;
      return VORLAN_Export(handle, path, nullptr, State().pathMapper, 0, flags, 0, nullptr, 0, nullptr, nullptr,
                           nullptr) != 0;
    };
    SettingsPageHooks().mapPath = [](char* path) {
      if (PathMapperCallback mapper = State().pathMapper) mapper(path);
    };
  }
  ~TOptionsModule() {
    SettingsPageHooks().exportDefinition = nullptr;
    SettingsPageHooks().mapPath = nullptr;
  }
};

// This one static object ties the hooks to the module's lifetime: its constructor sets them during
// static initialisation and its destructor clears the two lambdas set here.
TOptionsModule g_optionsModule;

// The container of kinds 5, 6, 7, 8, 10 and 12 with its selector set; null
// for any other kind.
TBaseConfigClass* SettingsContainer(TDBManager& database, int kind, int selector) {
  // Sort definitions are turned away here because callers reach them through SortDefinitions,
  // without a selector.
  if (kind == kKindSortDefinitions) return nullptr;
  TDBSettingsSets* sets = SettingsOf(database);
  TBaseConfigClass* container = sets ? sets->ForOptionKind(kind) : nullptr;
  // The selector is stored in the container itself and stays there after the call, so each access
  // by kind has to come through here to set its own.
  if (container) container->Selector = selector;
  return container;
}

TListAndSortDisplayFieldInfoMananger* SortDefinitions(TDBManager& database) {
  TDBSettingsSets* sets = SettingsOf(database);
  return sets ? &sets->ListAndSort : nullptr;
}

void Trace(const char* name) {
  // Logs only when an error code is set, so it has to run after the SetCode it should report.
  if (State().lastErrorCode != 0) DebugTrace("Error in VORLAN_%s: ID=%d", name, State().lastErrorCode);
}

bool IsDefaultName(const std::string& name, const std::string& current, int* isDefault) {
  // The comparison ignores case: "Main" and "MAIN" give 1. The answer travels through isDefault,
  // which may be null; the return value does not carry it.
  if (isDefault) *isDefault = lstrcmpiA(name.c_str(), current.c_str()) == 0 ? 1 : 0;
  return true;
}

int SetDefault(TDBManager& database, int kind, const char* name, int selector) {
  // A null name becomes an empty one, which clears the default. For filters and print layouts the
  // name is stored without checking that such an option exists.
  const char* text = name ? name : "";
  switch (kind) {
    case kKindFilters:
      database.defaultFilter = text;
      return 1;
    case kKindPrintLayouts:
      database.defaultPrintLayout = text;
      return 1;
    case kKindSortDefinitions:
      if (TListAndSortDisplayFieldInfoMananger* definitions = SortDefinitions(database)) {
        definitions->SetCurrentName(text);
        return 1;
      }
      return 0;
  }
  if (TBaseConfigClass* container = SettingsContainer(database, kind, selector)) {
    container->SetCurrentName(text);
    return 1;
  }
  return 0;
}

// Copies the names of the field-configuration set's fields that the
// database has into the caller's buffers; the number copied.
int CopyFieldNames(TDBManager& database, int index, int selector, int maxNames, int nameLength, char** names) {
  auto* container = dynamic_cast<TBaseConfigClassContainer<TDBFieldConfigData>*>(
      SettingsContainer(database, kKindFieldConfig, selector));
  const TDBFieldConfigData* entry = container ? container->EntryAt(index) : nullptr;
  // A length below 1 must stop here: nameLength - 1 would turn into a huge size_t further down and
  // the copy would no longer be limited.
  if (!entry || nameLength < 1) return 0;
  const int look = std::min(maxNames, static_cast<int>(entry->Fields.GetCount()));
  int copied = 0;
  for (int i = 0; i < look; ++i) {
    const std::string& name = entry->Fields.At(i);
    if (!database.GetFieldByName(name.c_str())) continue;
    // Names are packed without gaps, since copied advances only for fields the database has. A
    // null buffer ends the list early.
    char* buffer = names[copied];
    if (!buffer) break;
    // One byte is kept for the zero. With nameLength 8, "Description" is cut to the 7 bytes
    // "Descrip" and the zero lands at index 7.
    const size_t n = std::min(name.size(), static_cast<size_t>(nameLength - 1));
    std::memcpy(buffer, name.data(), n);
    buffer[n] = 0;
    ++copied;
  }
  return copied;
}

// The database once a sheet has closed: a host window may have closed it
// meanwhile (code 1, null).
TDBManager* FindAfterSheet(VORLAN_DB db) {
  // The handle is looked up again because a pointer obtained before the sheet opened may refer to
  // a destroyed database.
  TDBManager* database = Find(db);
  if (!database) {
    SetCode(1);
    Trace("ConfigOptions");
  }
  return database;
}

// The page of each kind's sheet: 0 none, 1 a container's list page, 2 the
// sort definitions' list page, 4 the filter page.
constexpr unsigned char kSheetPage[13] = {0, 4, 3, 2, 0, 1, 1, 1, 1, 0, 1, 0, 1};

}  // namespace

VORLAN_EXPORT int VORLAN_NumOptions(VORLAN_DB db, int kind, int selector) {
  return Guarded(0, true, 21, [&]() -> int {
    TDBManager* database = Enter(db);
    Trace("NumOptions");
    if (!database) return 0;
    switch (kind) {
      case kKindFilters:
        return static_cast<int>(database->filters.size());
      case kKindPrintLayouts:
        return database->PrintLayouts().GetLayoutCount();
      case kKindSortDefinitions: {
        TListAndSortDisplayFieldInfoMananger* definitions = SortDefinitions(*database);
        // Only definitions of kind 1 count, matching the IndexOfKind lookup in
        // VORLAN_GetOptionName, so indexes from 0 to this count minus 1 fit there.
        return definitions ? definitions->CountOfKind(1) : 0;
      }
    }
    TBaseConfigClass* container = SettingsContainer(*database, kind, selector);
    return container ? container->GetCount() : 0;
  });
}

VORLAN_EXPORT const char* VORLAN_GetOptionName(VORLAN_DB db, int kind, int index, int selector, int* isDefault,
                                               int maxNames, int nameLength, int* nameCount, char** names) {
  return Guarded<const char*>(nullptr, true, 21, [&]() -> const char* {
    // Cleared before the handle is checked, so the caller reads 0 names even when the call fails.
    if (nameCount) *nameCount = 0;
    TDBManager* database = Enter(db);
    if (!database) {
      Trace("GetOptionName");
      return nullptr;
    }
    if (isDefault) *isDefault = 0;
    if (kind == kKindFieldConfig && names && nameCount)
      *nameCount = CopyFieldNames(*database, index, selector, maxNames, nameLength, names);
    const char* result = nullptr;
    bool known = true;
    switch (kind) {
      case kKindFilters:
        if (index >= 0 && static_cast<size_t>(index) < database->filters.size()) {
          const std::string& name = database->filters[static_cast<size_t>(index)]->Name;
          IsDefaultName(name, database->defaultFilter, isDefault);
          // The pointer leads into the filter's own string, so it is good only until that filter
          // is renamed or removed or the database closes.
          result = name.c_str();
        }
        break;
      case kKindPrintLayouts: {
        TPrintLayoutList* layouts = PrintLayoutsOf(*database);
        if (TPrintData* layout = layouts ? layouts->At(index) : nullptr) {
          IsDefaultName(layout->Name, database->defaultPrintLayout, isDefault);
          result = layout->Name.c_str();
        }
        break;
      }
      case kKindSortDefinitions: {
        TListAndSortDisplayFieldInfoMananger* definitions = SortDefinitions(*database);
        if (TListAndSortDisplayFieldInfoData* definition =
                definitions ? definitions->EntryAtPosition(definitions->IndexOfKind(index, 1)) : nullptr) {
          IsDefaultName(definition->Name, definitions->GetCurrentName(), isDefault);
          result = definition->Name.c_str();
        }
        break;
      }
      default:
        if (TBaseConfigClass* container = SettingsContainer(*database, kind, selector)) {
          if (const char* name = container->GetName(index)) {
            IsDefaultName(name, container->GetCurrentName(), isDefault);
            result = name;
          }
        } else {
          // A kind without a container returns null without setting code 11, which is kept for a
          // bad index within a known kind.
          known = false;
        }
    }
    if (!result && known) SetCode(11);
    Trace("GetOptionName");
    return result;
  });
}

VORLAN_EXPORT int VORLAN_SetDefaultOption(VORLAN_DB db, int kind, const char* name, int selector) {
  return Guarded(0, true, 21, [&]() -> int {
    TDBManager* database = Enter(db);
    Trace("SetDefaultOption");
    return database ? SetDefault(*database, kind, name, selector) : 0;
  });
}

VORLAN_EXPORT int VORLAN_ConfigOptions(VORLAN_DB db, HWND parent, int kind, int selector, const char* title,
                                       const char* defaultName) {
  return Guarded(0, true, 21, [&]() -> int {
    TDBManager* database = Enter(db);
    if (!database) {
      Trace("ConfigOptions");
      return 0;
    }
    // The default is changed before the page is chosen, so it stays changed even if no sheet can
    // be shown for this kind.
    if (defaultName && *defaultName) SetDefault(*database, kind, defaultName, selector);
    if (kind == kKindPrintLayouts) {
      ConfigurePrintLayouts(database, kind);
      database = FindAfterSheet(db);
      if (!database) return 0;
      database->modified = 1;
      return 1;
    }
    // The range check guards the 13-entry table. For example, kind 6 gives page 1 and kind 9 gives
    // 0, which is refused below.
    const int page = kind >= 0 && kind <= 12 ? kSheetPage[kind] : 0;
    if (page != 1 && page != 2 && page != 4) return 0;
    TBaseConfigClass* container = nullptr;
    if (page != 4) {
      container = page == 2 ? static_cast<TBaseConfigClass*>(SortDefinitions(*database))
                            : SettingsContainer(*database, kind, selector);
      if (!container) return 0;
    }
    int result;
    {
      // The inner block destroys the sheet and then the host window scope before the database is
      // looked up again.
      THostWindowScope host(parent);
      TExPropertySheet sheet(host.GetHandle() ? host.GetFrame() : nullptr, title ? title : "", 0, false,
                             PSH_HASHELP);
      sheet.HideCancel = true;
      if (page == 4) {
        sheet.AddPage(new TFilterDialog(&sheet, database));
      } else {
        // Sort definitions pass 1 in place of the caller's selector, the same kind that counting
        // and naming use.
        sheet.AddPage(new TConfigureBaseConfigDialog(&sheet, database, container, page == 2 ? 1 : selector));
      }
      result = sheet.Execute();
    }
    database = FindAfterSheet(db);
    if (!database) return 0;
    // Set before the result is checked, so the database counts as modified even when the sheet
    // ends with something other than IDOK and code 8 is returned.
    database->modified = 1;
    if (result != IDOK) {
      SetCode(8);
      Trace("ConfigOptions");
      return 0;
    }
    if (page == 2) Notify(db, database->cursor, kEventSortChanged);
    if (page == 4) Notify(db, database->cursor, kEventFiltersChanged);
    return 1;
  });
}

VORLAN_EXPORT int VORLAN_MoveOptions(VORLAN_DB source, VORLAN_DB target) {
  const int result = Guarded(0, true, 21, [&]() -> int {
    SetCode(0);
    TDBManager* from = Find(source);
    TDBManager* to = Find(target);
    if (!from || !to) {
      SetCode(1);
      return 0;
    }
    // Copying a database onto itself must be skipped: clearing the target's filters would empty
    // the source before the loop reads it.
    if (from != to) {
      to->filterListVersion = from->filterListVersion;
      to->defaultFilter = from->defaultFilter;
      to->filters.clear();
      // Each filter is cloned, so both databases own separate objects and either can be changed or
      // closed without touching the other's.
      for (const auto& filter : from->filters) to->filters.push_back(std::make_unique<TDBFilterPartsItem>(*filter));
      to->defaultPrintLayout = from->defaultPrintLayout;
      to->Settings().CopyFrom(from->Settings());
      to->PrintLayouts().CopyFrom(from->PrintLayouts());
    }
    to->modified = 1;
    return 1;
  });
  // Placed outside Guarded, so the trace goes by the final result, whichever way the 0 came about.
  if (result == 0) DebugTrace("Error in VORLAN_MoveOptionsEx: ID=%d", State().lastErrorCode);
  return result;
}
