// The calculator's table database "Standard.dbd" beside the program: the
// list's rows go into it for "Drucken" and "Exportieren", and the print-out
// header comes from the dialog's choices.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "tarvenko/table_fields.h"
#include "tarvenko/vorlan_library.h"

// The table database's path: the program's folder + "Standard.dbd" (a test
// may name another folder, ending with a separator; empty: the program's).
std::string TableDatabasePath();
void SetTableDatabaseFolder(const std::string& folder);

// The entry point of `name` in the binding, null when not bound.
FARPROC VorlanEntry(const CVorlanLibrary& library, const char* name);

// A list cell as the library reads it: without the thousands grouping
// that GroupThousands put in (the character that is not `decimal`).
std::string UngroupedCell(const std::string& cell, char decimal);

// Opens the table database through the library (made when missing); null
// when the library is not bound or the database cannot be opened.
VORLAN_DB OpenTableDatabase(CVorlanLibrary& library);

// The shared row transfer of "Drucken" and "Exportieren": the four fields
// (existing ones are kept), the data emptied (before the fields with
// empty_first, as the export does), then one record per row with its four
// cells. progress gets each row's index.
void TransferRows(CVorlanLibrary& library, VORLAN_DB db, const std::vector<std::vector<std::string>>& rows,
                  char decimal, bool empty_first, const std::function<void(int row)>& progress);

// The print-out header of the dialog's choices; false (header untouched)
// when the birth date has fewer than three parts. The relief is decided
// for the tax year, as the table is.
bool BuildTableHeader(int year_index, const std::string& period, const std::string& tax_class,
                      const std::string& church, const std::string& social, const std::string& children,
                      const std::string& birth_date, std::string& header);
