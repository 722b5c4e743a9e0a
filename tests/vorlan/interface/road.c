/* A C host of the database library: loads it, runs the calculator's road
 * (four number fields, rows of one record and four values) under the
 * process's locale, and unloads it. Argument: the library's path. */
#define _DEFAULT_SOURCE
#include <dirent.h>
#include <dlfcn.h>
#include <locale.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "vorlan/interface/vorlan_api.h"

static int failures = 0;

#define CHECK(condition)                                           \
  do {                                                             \
    if (!(condition)) {                                            \
      fprintf(stderr, "%s:%d: %s\n", __FILE__, __LINE__, #condition); \
      ++failures;                                                  \
    }                                                              \
  } while (0)

/* The number of entries of folder whose names start with prefix. */
static int CountNamed(const char* folder, const char* prefix) {
  int n = 0;
  DIR* dir = opendir(folder);
  if (!dir) return -1;
  for (struct dirent* e; (e = readdir(dir)) != NULL;)
    if (strncmp(e->d_name, prefix, strlen(prefix)) == 0) ++n;
  closedir(dir);
  return n;
}

#define BIND(name) \
  __typeof__(&name) p_##name = (__typeof__(&name))dlsym(library, #name); \
  CHECK(p_##name != NULL);                                               \
  if (!p_##name) return 1

/* Copies the file at from to to; 0 on failure. */
static int CopyTo(const char* from, const char* to) {
  FILE* in = fopen(from, "rb");
  if (!in) return 0;
  FILE* out = fopen(to, "wb");
  if (!out) {
    fclose(in);
    return 0;
  }
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, in)) > 0) fwrite(buffer, 1, n, out);
  fclose(in);
  return fclose(out) == 0;
}

/* The three dialogs without a display and without anyone to answer them:
 * each ends cancelled at once. The encrypted file is opened under a second
 * name, for which the library remembers no password. */
static int Dialogs(void* library, const char* folder) {
  char file[512], copy[512];
  snprintf(file, sizeof file, "%s/geheim.dbd", folder);
  snprintf(copy, sizeof copy, "%s/kopie.dbd", folder);
  BIND(VORLAN_OpenDB);
  BIND(VORLAN_GetLastError);
  BIND(VORLAN_SetPWDAndCompression);
  BIND(VORLAN_Save);
  BIND(VORLAN_CloseDB);
  BIND(VORLAN_ConfigurePWDAndCompression);
  BIND(VORLAN_Backup);
  VORLAN_DB db = p_VORLAN_OpenDB(file, NULL, 1, 0, NULL, 1, 0, 1);
  CHECK(db != NULL);
  CHECK(p_VORLAN_SetPWDAndCompression(db, "geheim1", 1) == 1);
  CHECK(p_VORLAN_Save(db, NULL) == 1);
  CHECK(CopyTo(file, copy));
  /* The password prompt. */
  CHECK(p_VORLAN_OpenDB(copy, NULL, 1, 0, NULL, 1, 0, 1) == NULL);
  CHECK(p_VORLAN_GetLastError() == 25);
  /* The password and compression dialog keeps what the database had. */
  char password[64] = "x";
  int compressed = -1;
  CHECK(p_VORLAN_ConfigurePWDAndCompression(db, NULL, password, &compressed) == 1);
  CHECK(strcmp(password, "geheim1") == 0);
  CHECK(compressed == 1);
  CHECK(p_VORLAN_CloseDB(db) == 1);
  /* The backup dialog saves no settings when cancelled. */
  const char* names[1] = {file};
  p_VORLAN_Backup(0, 1, names, 1, NULL, folder);
  char ini[512];
  snprintf(ini, sizeof ini, "%s/Backup.Ini", folder);
  CHECK(access(ini, F_OK) != 0);
  unlink(file);
  unlink(copy);
  CHECK(dlclose(library) == 0);
  rmdir(folder);
  if (failures == 0) printf("dialogs ended cancelled\n");
  return failures == 0 ? 0 : 1;
}

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  char folder[] = "/tmp/vorlan_road_XXXXXX";
  if (!mkdtemp(folder)) return 2;
  setenv("TMPDIR", folder, 1);
  if (!setlocale(LC_ALL, "")) fprintf(stderr, "locale not available\n");

  void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    fprintf(stderr, "%s\n", dlerror());
    return 1;
  }
  CHECK(CountNamed(folder, "~quorvant_global") == 1);
  if (argc > 2 && strcmp(argv[2], "dialogs") == 0) return Dialogs(library, folder);
  if (argc > 2 && strcmp(argv[2], "screen") == 0) {
    /* Asking the window layer without a display: it runs offscreen. */
    int (*metrics)(int) = (int (*)(int))dlsym(library, "_Z16GetSystemMetricsi");
    CHECK(metrics != NULL);
    if (metrics) printf("screen width %d\n", metrics(0));
    return failures == 0 ? 0 : 1;
  }
  BIND(VORLAN_OpenDB);
  BIND(VORLAN_AddField);
  BIND(VORLAN_EmptyData);
  BIND(VORLAN_AddRecord);
  BIND(VORLAN_SetData);
  BIND(VORLAN_GetData);
  BIND(VORLAN_CloseDB);
  BIND(VORLAN_GetLastError);

  VORLAN_DB db = p_VORLAN_OpenDB(NULL, NULL, 1, 0, NULL, 1, 0, 1);
  CHECK(db != NULL);
  const char* names[4] = {"Lohn", "Lohnsteuer", "Soli", "Kirche"};
  for (int i = 0; i < 4; ++i) {
    FieldDescription d;
    memset(&d, 0, sizeof d);
    d.dataType = 1;
    d.maxChars = -1;
    d.decimals = 2;
    d.mayBeEmpty = 1;
    d.duplicatesAllowed = 1;
    d.name = names[i];
    CHECK(p_VORLAN_AddField(db, &d, -1, 1) == 1);
    CHECK(d.indexOut == i);
  }
  CHECK(p_VORLAN_EmptyData(db, 1) == 1);
  int last = -1;
  char text[32];
  for (int row = 0; row < 50; ++row) {
    last = p_VORLAN_AddRecord(db, -2, NULL, 0, NULL, -1, 1, NULL);
    CHECK(last >= 0);
    snprintf(text, sizeof text, "%d,67", 12345 + row);
    for (int field = 0; field < 4; ++field)
      CHECK(p_VORLAN_SetData(db, field, text, last, 0, NULL, NULL) == 1);
  }
  const char* stored = p_VORLAN_GetData(db, 1, 0, 1, 0);
  CHECK(stored && strcmp(stored, "12345.67") == 0);
  const char* current = p_VORLAN_GetData(db, 3, -4, 1, 0);
  CHECK(current && strcmp(current, "12394.67") == 0);
  const char* shown = p_VORLAN_GetData(db, 3, -4, 0, 0);
  CHECK(shown && strcmp(shown, "12394,67") == 0);
  CHECK(p_VORLAN_GetLastError() == 0);
  CHECK(p_VORLAN_CloseDB(db) == 1);

  CHECK(dlclose(library) == 0);
  CHECK(dlopen(argv[1], RTLD_NOW | RTLD_NOLOAD) == NULL);
  CHECK(CountNamed(folder, "~quorvant_global") == 0);
  rmdir(folder);
  if (failures == 0) printf("road passed\n");
  return failures == 0 ? 0 : 1;
}
