// Build tool: makes the calculator's "Standard.dbd" through the database
// library: the four table fields and the print layout "Standard" with a
// column for each, so the first "Drucken" prints the table.
// Usage: make_standard_dbd <path>
#include <cstdio>
#include <memory>

#include "platform/kernel/kernel.h"
#include "tarvenko/table_fields.h"
#include "vorlan/interface/interface.h"
#include "vorlan/print/print_layout.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_standard_dbd <path>\n");
    return 2;
  }
  DeleteFileA(argv[1]);
  VORLAN_DB db = VORLAN_OpenDB(argv[1], nullptr, 0, 0, nullptr, 1, 0, 1);
  TDBManager* database = vorlan_interface::Find(db);
  if (!database) {
    std::fprintf(stderr, "make_standard_dbd: cannot make %s\n", argv[1]);
    return 1;
  }
  for (int i = 0; i < 4; ++i) {
    FieldDescription description = TableFieldDescription(kTableFieldNames[i]);
    VORLAN_AddField(db, &description, i, 1);
  }
  TPrintData layout;
  layout.Name = "Standard";
  for (const char* name : kTableFieldNames) {
    auto item = std::make_unique<TPrintItem>();
    item->FieldName = name;
    item->Title = name;
    item->Width = 40;
    item->AutoWidth = true;
    layout.Items.push_back(std::move(item));
  }
  TPrintLayoutList* layouts = PrintLayoutsOf(*database);
  if (!layouts) return 1;
  layouts->Append(layout);
  database->modified = 1;
  int saved = VORLAN_Save(db, argv[1]);
  VORLAN_CloseDB(db);
  if (!saved) {
    std::fprintf(stderr, "make_standard_dbd: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
