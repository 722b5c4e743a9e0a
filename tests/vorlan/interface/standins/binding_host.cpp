// A host with the database library linked in, run from a copy of the
// output folder with stand-in libraries beside it.
//   binding_host load     prints whether kelmora and pentavel load
//   binding_host unload   links two databases, loads both libraries and
//                         ends, so that the unload closes and frees them
#include <cstdio>
#include <cstring>

#include "vorlan/engine/external_libraries.h"
#include "vorlan/engine/pool.h"
#include "vorlan/interface/interface.h"

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  TDBExternalLibraries& libraries = ExternalLibraries();
  if (std::strcmp(argv[1], "load") == 0) {
    std::printf("kelmora %d pentavel %d\n", libraries.LoadKelmora() ? 1 : 0,
                libraries.LoadPentavel() ? 1 : 0);
    return 0;
  }
  if (std::strcmp(argv[1], "unload") == 0) {
    VORLAN_DB mysql = VORLAN_OpenDB(nullptr, nullptr, 1, 0, nullptr, 1, 0, 1);
    VORLAN_DB odbc = VORLAN_OpenDB(nullptr, nullptr, 1, 0, nullptr, 1, 0, 1);
    if (!mysql || !odbc) return 3;
    DatabasePool().Find(mysql)->mySqlLink = 1;
    DatabasePool().Find(mysql)->externalLink = 7;
    DatabasePool().Find(odbc)->externalLink = 9;
    if (!libraries.LoadKelmora() || !libraries.LoadPentavel()) return 4;
    return 0;
  }
  return 2;
}
