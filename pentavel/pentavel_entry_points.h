// The 13 entry points of the MySQL access library as a host binds them at
// run time, in their fixed order, resolved all or none.
#pragma once

#include "pentavel/pentavel_api.h"

struct PentavelEntryPoints {
  CheckMySQLAvail_Function CheckMySQLAvail = nullptr;
  MySQLShutDownServer_Function MySQLShutDownServer = nullptr;
  MySQLStartServer_Function MySQLStartServer = nullptr;
  MySQLGetDataDir_Function MySQLGetDataDir = nullptr;
  MySQLListTable_Function MySQLListTable = nullptr;
  MySQLSelectInfo_Function MySQLSelectInfo = nullptr;
  MySQLGetFieldValue_Function MySQLGetFieldValue = nullptr;
  MySQLDeleteFieldValue_Function MySQLDeleteFieldValue = nullptr;
  MySQLDeleteCon_Function MySQLDeleteCon = nullptr;
  MySQLUpdateRec_Function MySQLUpdateRec = nullptr;
  MySQLNewRec_Function MySQLNewRec = nullptr;
  MySQLDelRec_Function MySQLDelRec = nullptr;
  MySQLExecuteSQL_Function MySQLExecuteSQL = nullptr;

  // Resolves every name through `find` (name -> address, null when
  // missing). True when all 13 were found; otherwise all are null.
  template <class Find>
  bool ResolveAll(Find find) {
    const bool complete =
        Resolve(find, "CheckMySQLAvail", CheckMySQLAvail) &
        Resolve(find, "MySQLShutDownServer", MySQLShutDownServer) &
        Resolve(find, "MySQLStartServer", MySQLStartServer) &
        Resolve(find, "MySQLGetDataDir", MySQLGetDataDir) &
        Resolve(find, "MySQLListTable", MySQLListTable) &
        Resolve(find, "MySQLSelectInfo", MySQLSelectInfo) &
        Resolve(find, "MySQLGetFieldValue", MySQLGetFieldValue) &
        Resolve(find, "MySQLDeleteFieldValue", MySQLDeleteFieldValue) &
        Resolve(find, "MySQLDeleteCon", MySQLDeleteCon) &
        Resolve(find, "MySQLUpdateRec", MySQLUpdateRec) &
        Resolve(find, "MySQLNewRec", MySQLNewRec) &
        Resolve(find, "MySQLDelRec", MySQLDelRec) &
        Resolve(find, "MySQLExecuteSQL", MySQLExecuteSQL);
    if (!complete) *this = PentavelEntryPoints();
    return complete;
  }

 private:
  template <class Find, class Function>
  static bool Resolve(Find& find, const char* name, Function& target) {
    target = reinterpret_cast<Function>(find(name));
    return target != nullptr;
  }
};
