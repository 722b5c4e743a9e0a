// The settings sheets a host opens for one database: its data fields, and
// one list view or sort definition.
#include "platform/owl/frame_window.h"
#include "vorlan/BASE_SOURCE/ex_property_sheet.h"
#include "vorlan/engine/host_window.h"
#include "vorlan/interface/interface.h"
#include "vorlan/settings/data_field_page.h"
#include "vorlan/settings/view_sort_page.h"

using namespace vorlan_interface;

VORLAN_EXPORT int VORLAN_ConfigDataFields(VORLAN_DB db, HWND parent, const char* title,
                                          int fieldIndex) {
  return Guarded(0, true, 8, [&]() -> int {
    TDBManager* database = Enter(db);
    if (database == nullptr) return 0;
    if (fieldIndex < -1 || fieldIndex >= database->GetFieldCount()) {
      SetCode(2);
      return 0;
    }
    // A copy of the field to show first (only its name is used).
    TDBFieldInfo first;
    if (const TDBFieldInfo* field = database->GetField(fieldIndex < 0 ? 0 : fieldIndex)) {
      first = *field;
    }
    database->modified = 1;
    int result;
    {
      THostWindowScope host(parent);
      // The sheet goes before the frame it is shown over.
      TExPropertySheet sheet(host.GetHandle() ? host.GetFrame() : nullptr, title != nullptr ? title : "");
      sheet.AddPage(new TDatenFeldTypDialog(&sheet, &first, database));
      result = sheet.Execute();
    }
    // A callback of the sheet may have closed the database.
    if (Find(db) == nullptr) {
      SetCode(1);
      return 0;
    }
    if (result == IDOK) return 1;
    SetCode(8);
    return 0;
  });
}

VORLAN_EXPORT int VORLAN_ConfigView(VORLAN_DB db, HWND parent, const char* title, const char* name,
                                    int sort) {
  return Guarded(0, true, 8, [&]() -> int {
    TDBManager* database = Enter(db);
    if (database == nullptr) return 0;
    int result;
    {
      THostWindowScope host(parent);
      TExPropertySheet sheet(host.GetHandle() ? host.GetFrame() : nullptr,
                             title != nullptr ? title : "");
      sheet.AddPage(new TListSortAndDisplayDialog(&sheet, database, name, sort == 0));
      result = sheet.Execute();
    }
    database = Find(db);
    if (database == nullptr) {
      SetCode(1);
      return 0;
    }
    database->modified = 1;
    if (result == IDCANCEL) {
      SetCode(8);
      return 0;
    }
    return 1;
  });
}
