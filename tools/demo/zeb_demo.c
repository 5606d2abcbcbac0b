/* Runs one work through the public interface the way a POS does and prints
 * what the module did: the instance's transaction serial number, the result,
 * every response field the guide names for the work, and "ErrorInfo".
 *
 *   zeb_demo WORKKEY [KEY=VALUE ...]
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "ZEB_Module.h"

static char* read_output(int id, const char* key) {
  int size = ZEB_Output(id, key, NULL, 0);
  if (size <= 0) return NULL;
  char* value = calloc((size_t)size, 1);
  if (value && ZEB_Output(id, key, value, size) != 0) {
    free(value);
    return NULL;
  }
  return value;
}

static void print_output(int id, const char* key) {
  char* value = read_output(id, key);
  if (value) printf("  %-36s %s\n", key, value);
  free(value);
}

/* Asks the guide for the response fields of the work and prints each. */
static void print_response_fields(int id, const char* work_key) {
  const char* slash = strchr(work_key, '/');
  if (!slash) return;
  char process[64];
  size_t n = (size_t)(slash - work_key);
  if (n >= sizeof process) return;
  memcpy(process, work_key, n);
  process[n] = '\0';

  int guide = ZEB_Creat();
  if (guide < 0) return;
  ZEB_Input(guide, "ProcessName", process);
  ZEB_Input(guide, "SpecName", slash + 1);
  if (ZEB_Execute(guide, "Guide") == 0) {
    char* count = read_output(guide, "RecvF_Size");
    int fields = count ? atoi(count) : 0;
    free(count);
    for (int i = 0; i < fields; ++i) {
      char key[32];
      snprintf(key, sizeof key, "RecvF_Name_%d", i);
      char* name = read_output(guide, key);
      if (name) print_output(id, name);
      free(name);
    }
  }
  ZEB_Destroy(guide);
}

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: %s WORKKEY [KEY=VALUE ...]\n", argv[0]);
    return 2;
  }
  int id = ZEB_Creat();
  if (id < 0) {
    fprintf(stderr, "ZEB_Creat failed: %d\n", id);
    return 1;
  }
  printf("instance %d\n", id);
  print_output(id, "Transaction Serial Number");
  for (int i = 2; i < argc; ++i) {
    char* eq = strchr(argv[i], '=');
    if (!eq) {
      fprintf(stderr, "input without '=': %s\n", argv[i]);
      continue;
    }
    *eq = '\0';
    int rc = ZEB_Input(id, argv[i], eq + 1);
    printf("input %s = %s -> %d\n", argv[i], eq + 1, rc);
  }
  int rc = ZEB_Execute(id, argv[1]);
  printf("execute %s -> %d\n", argv[1], rc);
  print_response_fields(id, argv[1]);
  print_output(id, "_Send");
  print_output(id, "_Recv");
  print_output(id, "ErrorInfo");
  ZEB_Destroy(id);
  return rc == 0 ? 0 : 1;
}
