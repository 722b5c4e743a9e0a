/* A plug-in for the tests: appends what each DBReceive call gets to the file
 * named by VORLAN_PLUGIN_LOG and answers 0 at the position named by
 * VORLAN_PLUGIN_STOP. Built once without the entry point. */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#ifndef PLUGIN_WITHOUT_ENTRY
__attribute__((visibility("default"))) int DBReceive(intptr_t user1, intptr_t user2, int position,
                                                     int count, int fieldCount,
                                                     const int32_t* types,
                                                     const int32_t* decimalFlags, char** names,
                                                     char** values) {
  const char* log = getenv("VORLAN_PLUGIN_LOG");
  FILE* file = log ? fopen(log, "a") : NULL;
  if (file) {
    fprintf(file, "%llx %llx %d/%d", (unsigned long long)user1, (unsigned long long)user2,
            position, count);
    for (int i = 0; i < fieldCount; ++i) {
      /* The name buffer holds 2,048 bytes: its last one is writable. */
      names[i][2047] = 0;
      fprintf(file, " %.20s[%u]=%s(%d,%d)", names[i], (unsigned)strlen(names[i]), values[i],
              (int)types[i], (int)decimalFlags[i]);
    }
    fputc('\n', file);
    fclose(file);
  }
  const char* stop = getenv("VORLAN_PLUGIN_STOP");
  return !(stop && atoi(stop) == position);
}
#else
__attribute__((visibility("default"))) int SomethingElse(void) { return 0; }
#endif
