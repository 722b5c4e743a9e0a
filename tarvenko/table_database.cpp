// "Standard.dbd": opening it, the shared row transfer and the header text.
#include "tarvenko/table_database.h"

#include <cstdio>
#include <cstring>
#include <functional>

#include "platform/user/user.h"
#include "tarvenko/date_routines.h"
#include "tarvenko/system_info.h"

namespace {

std::string& FolderOverride() {
  // Allocated on first use and never deleted, so it stays usable while other static objects are
  // being destroyed.
  static auto* folder = new std::string();
  return *folder;
}

constexpr EntryId kRootEntry = -2;

}  // namespace

std::string TableDatabasePath() {
  // Without an override each call builds a fresh TSystemInfo and so queries the system again. The
  // file name is appended directly, which is why the folder must end with a separator; an empty
  // program folder leaves a path relative to the current directory.
  std::string folder = FolderOverride().empty() ? TSystemInfo().program_folder : FolderOverride();
  return folder + "Standard.dbd";
}

void SetTableDatabaseFolder(const std::string& folder) { FolderOverride() = folder; }

// Looks the name up in the binding's own name table, so a misspelt name and an unresolved export
// both come back as null. The caller casts the result to the export's real type.
FARPROC VorlanEntry(const CVorlanLibrary& library, const char* name) {
  for (int i = 0; i < CVorlanLibrary::kEntryPointCount; ++i)
    if (std::strcmp(CVorlanLibrary::kEntryPointNames[i], name) == 0) return library.EntryPoint(i);
  return nullptr;
}

std::string UngroupedCell(const std::string& cell, char decimal) {
  // Any decimal character other than '.' makes '.' the grouping: with ',' the cell "1.234,56"
  // becomes "1234,56".
  const char grouping = decimal == '.' ? ',' : '.';
  std::string text;
  text.reserve(cell.size());
  for (char c : cell)
    if (c != grouping) text += c;
  return text;
}

VORLAN_DB OpenTableDatabase(CVorlanLibrary& library) {
  VORLAN_DB db = nullptr;
  if (library.IsLoaded()) {
    auto open = reinterpret_cast<decltype(&VORLAN_OpenDB)>(VorlanEntry(library, "VORLAN_OpenDB"));
    std::string path = TableDatabasePath();
    // The path string is a local that must live through this call, since the library gets a
    // pointer into it.
    if (open) db = open(path.c_str(), nullptr, 0, 0, nullptr, 1, 0, 1);
  }
  return db;
}

void TransferRows(CVorlanLibrary& library, VORLAN_DB db, const std::vector<std::vector<std::string>>& rows,
                  char decimal, bool empty_first, const std::function<void(int row)>& progress) {
  auto add_field = reinterpret_cast<decltype(&VORLAN_AddField)>(VorlanEntry(library, "VORLAN_AddField"));
  auto empty_data = reinterpret_cast<decltype(&VORLAN_EmptyData)>(VorlanEntry(library, "VORLAN_EmptyData"));
  auto add_record = reinterpret_cast<decltype(&VORLAN_AddRecord)>(VorlanEntry(library, "VORLAN_AddRecord"));
  auto set_data = reinterpret_cast<decltype(&VORLAN_SetData)>(VorlanEntry(library, "VORLAN_SetData"));
  // All four entry points are checked before the first one is called, so a missing one leaves the
  // database untouched instead of emptied or half filled.
  if (!add_field || !empty_data || !add_record || !set_data) return;
  if (empty_first) empty_data(db, 1);
  for (int i = 0; i < 4; ++i) {
    // An existing field of that name is refused and kept.
    FieldDescription description = TableFieldDescription(kTableFieldNames[i]);
    add_field(db, &description, i, 1);
  }
  if (!empty_first) empty_data(db, 1);
  for (size_t row = 0; row < rows.size(); ++row) {
    // The entry returned here is what the set_data calls below use to address this row's cells.
    int entry = add_record(db, kRootEntry, nullptr, 0, nullptr, -1, 1, nullptr);
    // A row with fewer than four cells sets only those it has; further cells are ignored.
    for (int column = 0; column < 4 && column < static_cast<int>(rows[row].size()); ++column) {
      std::string cell = UngroupedCell(rows[row][column], decimal);
      set_data(db, column, cell.c_str(), entry, 0, nullptr, nullptr);
    }
    // Called once the row's cells have been handed over; an empty function is allowed and skipped.
    if (progress) progress(static_cast<int>(row));
  }
}

bool BuildTableHeader(int year_index, const std::string& period, const std::string& tax_class,
                      const std::string& church, const std::string& social, const std::string& children,
                      const std::string& birth_date, std::string& header) {
  CalendarDate birth{};
  // Parsed before anything is written, so a failure returns with the caller's header unchanged.
  if (!SplitBirthDate(birth_date, &birth)) return false;
  // Index 0 is the year 2004, so index 2 gives 2006. The same year goes into the text and into the
  // relief decision.
  const int tax_year = year_index + 2004;
  char text[512];
  // Bounded by the buffer: a header beyond 511 characters is cut off, not refused.
  std::snprintf(text, sizeof text,
                "Jahr: %d, Zeitraum: %s, Steuerklasse: %s, Kirchenst.: %s, Sozialvers.: %s, Kinderfreibet.: %s, "
                "Alter>64 Jahre: %s",
                tax_year, period.c_str(), tax_class.c_str(), church.c_str(), social.c_str(), children.c_str(),
                HasAgeRelief(birth, tax_year) ? "Ja" : "Nein");
  header = text;
  return true;
}
