// Carrying the data-field page's edits into a database, and listing the
// fields of a link target for the display-field choice.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/kernel/win_types.h"
#include "vorlan/engine/fieldinfo.h"

class TDBManager;

// Applies the page's working copies (in the page's order) and its deleted
// serials (in the order of deletion) to database in one pass: deletions,
// then new fields, then the order and the changed definitions. Every step
// goes through the engine's external-field operations first, which show
// their own box over owner when the linked table refuses. A field whose
// deletion is refused stays with its values, after the page's fields; a
// refused addition is left out; a refused change keeps the old settings at
// the new place. Working copies of new fields become copies of the fields
// the database made; all copies take their field's value position.
void ApplyFieldChanges(TDBManager& database, HWND owner, std::vector<TDBFieldInfo*>& copies,
                       const std::vector<uint32_t>& deletedSerials);

// The field names of the database stored at path: the pool's open database
// of that file name, else an existing regular file that is no ".imp",
// opened read-only (never created) and closed again. Empty when there is
// none or it cannot be opened.
std::vector<std::string> LinkedFieldNames(const std::string& path);

// Empties the drop-down list and fills it with LinkedFieldNames(path); the
// list's own sorting orders them.
void LoadLinkedFields(HWND list, const char* path);
