// The exchange library's run-time binding of the MySQL access library
// (pentavel), through which MySQL sources are read. It is loaded from the
// folder of this library's own module on first use, after the MySQL
// client library; a library that lacks one of the 13 entry points is freed
// again and counts as missing, and every Load after a failed one tries
// again. Released at unload; the client library stays loaded. One caller
// thread, as all of the library's state.
#pragma once

#include "pentavel/pentavel_binding.h"

class CPentavelLibrary : public PentavelBinding {
 public:
  CPentavelLibrary() = default;
  ~CPentavelLibrary() { Free(); }
  CPentavelLibrary(const CPentavelLibrary&) = delete;
  CPentavelLibrary& operator=(const CPentavelLibrary&) = delete;

  // True when libpentavel.so is loaded, now or before. Called before every
  // use.
  bool Load();
};

// The one instance.
CPentavelLibrary& PentavelLibrary();
