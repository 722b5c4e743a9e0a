// Loads an arbitrary text file (and, after a line "[[schema]]", an
// arbitrary schema.ini) through the text driver's connection and reads
// every row and column of SELECT * in every C type, then its catalogue:
// each answer is a result or a diagnostic, nothing crashes.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "platform/odbctext/driver.h"

namespace {

// Stays empty until the initializer has made the directory. Later inputs reuse it and overwrite
// the same two files, so they do not pile up on disk.
std::string folder;

void WriteWhole(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // A failed open shows up here as well as a failed write. Going on would run the input against
  // the files of the one before it.
  if (!out) abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* tmp = getenv("TMPDIR");
  // mkdtemp replaces the six X in place, so the string itself holds the final name afterwards.
  folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/text-driver-fuzz-XXXXXX";
  if (!mkdtemp(folder.data())) abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1 << 15)) return 0;
  if (folder.empty()) LLVMFuzzerInitialize(nullptr, nullptr);
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t marker = input.find("\n[[schema]]\n");
  WriteWhole(folder + "/t.csv", input.substr(0, marker));
  // The marker is 12 characters long, line breaks included: "a;b\n[[schema]]\nX" gives "a;b" and
  // "X". Without a marker an empty file is written, so an earlier input's schema.ini cannot
  // linger.
  WriteWhole(folder + "/schema.ini",
             marker == std::string_view::npos ? std::string_view() : input.substr(marker + 12));

  odbctext::Environment environment;
  odbctext::Connection connection;
  connection.environment = &environment;
  if (connection.Connect("DBQ=" + folder + ";COLNAMEHEADER=TRUE") != SQL_SUCCESS) abort();
  {
    odbctext::Statement statement;
    statement.connection = &connection;
    // The set holds a pointer to a local, so it has to be erased again before the block destroys
    // the statement.
    connection.statements.insert(&statement);
    if (SQL_SUCCEEDED(statement.Prepare("SELECT * FROM [t.csv]")) && SQL_SUCCEEDED(statement.Execute())) {
      const size_t columns = statement.result->columns.size();
      int rows = 0;
      // The counter rises before the comparison, so at most 199 rows are read; the 200th is
      // fetched and left.
      while (SQL_SUCCEEDED(statement.Fetch(SQL_FETCH_NEXT, 0)) && ++rows < 200) {
        for (SQLUSMALLINT c = 1; c <= columns; ++c) {
          for (SQLSMALLINT type : {SQL_C_WCHAR, SQL_C_CHAR, SQL_C_SLONG, SQL_C_DOUBLE, SQL_C_TYPE_TIMESTAMP,
                                   SQL_C_UTINYINT, SQL_C_BINARY}) {
            alignas(8) char buffer[64];
            SQLLEN indicator = 0;
            // Zeroed before each type, so that a read starts at offset 0 and not where the
            // previous type's read stopped.
            statement.getdata_offsets.assign(columns, 0);
            statement.GetData(c, type, buffer, sizeof buffer, &indicator);
          }
        }
        statement.diag.Clear();
      }
    }
    statement.diag.Clear();
    statement.SetResult(odbctext::ColumnsResult(&connection, "", "", &statement.diag));
    while (SQL_SUCCEEDED(statement.Fetch(SQL_FETCH_NEXT, 0))) {
    }
    connection.statements.erase(&statement);
  }
  return 0;
}
