/* Stand-in libraries log what is called to the file VORLAN_STANDIN_LOG
 * names, one line a call. */
#ifndef STANDIN_LOG_H
#define STANDIN_LOG_H

#include <stdio.h>
#include <stdlib.h>

static void StandinLog(const char* what, const char* text, long number) {
  const char* path = getenv("VORLAN_STANDIN_LOG");
  FILE* file = path ? fopen(path, "a") : NULL;
  if (!file) return;
  if (text) {
    fprintf(file, "%s %s\n", what, text);
  } else {
    fprintf(file, "%s %ld\n", what, number);
  }
  fclose(file);
}

#define STANDIN_EXPORT __attribute__((visibility("default")))

#endif
