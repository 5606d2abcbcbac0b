/* A POS program's first steps with the installed module, built outside the
 * source tree: create an instance, read its transaction serial number with
 * the size query and a buffer of that size, destroy the instance. Prints the
 * number; exits 0 when every call did as documented. */
#include <stdio.h>
#include <stdlib.h>

#include <ZEB_Module.h>

int main(void) {
  const char* key = "Transaction Serial Number";
  int id = ZEB_Creat();
  int size;
  char* value;
  if (id < 1) {
    fprintf(stderr, "ZEB_Creat: %d\n", id);
    return 1;
  }
  size = ZEB_Output(id, key, NULL, 0); /* bytes needed, the zero byte included */
  if (size < 1) {
    fprintf(stderr, "size query: %d\n", size);
    return 1;
  }
  value = (char*)malloc((size_t)size);
  if (value == NULL || ZEB_Output(id, key, value, size) != 0) {
    fprintf(stderr, "read failed\n");
    return 1;
  }
  printf("%s: %s\n", key, value);
  free(value);
  return ZEB_Destroy(id) == 0 ? 0 : 1;
}
