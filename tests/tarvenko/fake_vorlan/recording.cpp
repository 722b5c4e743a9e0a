// The recording exports of the stand-in: each call a line with its
// arguments, appended to the file that FAKE_VORLAN_LOG names.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "vorlan/interface/vorlan_api.h"

namespace {

// Counts on over all databases and is not reset by OpenDB or EmptyData.
int g_nextEntry = 1;
// Only its address is used: OpenDB hands it out as the handle, and EmptyData and Export compare
// against it.
char g_database;

// Opens and closes the file for each line, so a line can be read as soon as the call has returned.
// Without the variable, or when the file cannot be opened, the line is dropped and the export
// still succeeds.
void Log(const std::string& line) {
  const char* path = std::getenv("FAKE_VORLAN_LOG");
  if (!path) return;
  if (FILE* f = std::fopen(path, "ab")) {
    std::fprintf(f, "%s\n", line.c_str());
    std::fclose(f);
  }
}
// The quotes keep an empty string apart from a null pointer, which is logged as a bare null.
std::string Text(const char* text) { return text ? std::string("\"") + text + "\"" : "null"; }

}  // namespace

extern "C" {

VORLAN_DB VORLAN_OpenDB(const char* path, const char* password, int noSearch, int search, const char* searchFolder,
                        int sizeClass, int readOnly, int failIfWriteProtected) {
  std::string name = path ? path : "";
  // Logs only the file name, so that the folder does not matter: in "/tmp/a/x" the last slash is
  // at 6 and the name starts at 7. Without a slash, npos + 1 wraps to 0 and the whole text stays.
  name = name.substr(name.find_last_of('/') + 1);
  Log("OpenDB " + Text(name.c_str()) + " " + Text(password) + " " + std::to_string(noSearch) + " " +
      std::to_string(search) + " " + Text(searchFolder) + " " + std::to_string(sizeClass) + " " +
      std::to_string(readOnly) + " " + std::to_string(failIfWriteProtected));
  return reinterpret_cast<VORLAN_DB>(&g_database);
}
int VORLAN_CloseDB(VORLAN_DB) {
  Log("CloseDB");
  return 1;
}
int VORLAN_EmptyData(VORLAN_DB db, int keepStructure) {
  Log(std::string("EmptyData ") + (db == reinterpret_cast<VORLAN_DB>(&g_database) ? "db " : "other ") +
      std::to_string(keepStructure));
  return 1;
}
int VORLAN_AddField(VORLAN_DB, FieldDescription* description, int position, int failIfExists) {
  Log("AddField " + Text(description ? description->name : nullptr) + " " + std::to_string(position) + " " +
      std::to_string(failIfExists));
  return 1;
}
int VORLAN_AddRecord(VORLAN_DB, EntryId parent, const char*, int, const char*, int, int, HWND) {
  Log("AddRecord " + std::to_string(parent));
  // The new id comes back in the entry argument of SetData, which ties the logged field values to
  // their record.
  return g_nextEntry++;
}
int VORLAN_SetData(VORLAN_DB, int field, const char* text, EntryId entry, int check, char*, HWND) {
  Log("SetData " + std::to_string(field) + " " + Text(text) + " " + std::to_string(entry) + " " +
      std::to_string(check));
  return 1;
}
int VORLAN_Export(VORLAN_DB db, const char* definition, const char* documentPath, PathMapperCallback mapper,
                  int unused, int flags, int count, int* ids, int n, char** names, char** secondNames,
                  ImportFieldCallback fieldCallback) {
  // True only if every argument after the handle is zero or null; one that is set turns the logged
  // word into "arguments".
  const bool zeros = !definition && !documentPath && !mapper && !unused && !flags && !count && !ids && !n &&
                     !names && !secondNames && !fieldCallback;
  Log(std::string("Export ") + (db == reinterpret_cast<VORLAN_DB>(&g_database) ? "db " : "other ") +
      (zeros ? "zeros" : "arguments"));
  return 1;
}

}  // extern "C"
