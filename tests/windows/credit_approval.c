/* A POS program as Windows POS programs are written: it loads the DLL at
 * run time, binds ZEB_Creat by its ordinal and the other entry points by
 * name, calls them with the system calling convention, and runs a credit
 * approval. Prints "Result", "Response Code" and "ErrorInfo".
 *   credit_approval DLL */
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>

typedef int(WINAPI* CreatFn)(void);
typedef int(WINAPI* DestroyFn)(int);
typedef int(WINAPI* InputFn)(int, const char*, const char*);
typedef int(WINAPI* OutputFn)(int, const char*, char*, int);
typedef int(WINAPI* ExecuteFn)(int, const char*);

typedef void (*AnyFn)(void);

/* As any function: the caller casts it to the entry point's type. */
static AnyFn bind(HMODULE dll, const char* name) {
  FARPROC proc = GetProcAddress(dll, name);
  if (!proc) {
    printf("GetProcAddress(%s) failed: %lu\n", name, GetLastError());
    exit(2);
  }
  return (AnyFn)(void*)proc;
}

static void print_output(OutputFn output, int id, const char* key) {
  int size = output(id, key, NULL, 0);
  if (size <= 0) return;
  char* value = calloc((size_t)size, 1);
  if (value && output(id, key, value, size) == 0) printf("%s=%s\n", key, value);
  free(value);
}

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  HMODULE dll = LoadLibraryA(argv[1]);
  if (!dll) {
    printf("LoadLibraryA failed: %lu\n", GetLastError());
    return 2;
  }
  CreatFn creat = (CreatFn)bind(dll, MAKEINTRESOURCEA(1003));
  DestroyFn destroy = (DestroyFn)bind(dll, "ZEB_Destroy");
  InputFn input = (InputFn)bind(dll, "ZEB_Input");
  OutputFn output = (OutputFn)bind(dll, "ZEB_Output");
  ExecuteFn execute = (ExecuteFn)bind(dll, "ZEB_Execute");

  int id = creat();
  if (id < 1) return 3;
  input(id, "Business Number", "1234567890");
  input(id, "Transaction Amount", "50000");
  printf("Result=%d\n", execute(id, "PaymentTerminal/RurezaruRizi_Tell/CreditAuth_D6"));
  print_output(output, id, "Response Code");
  print_output(output, id, "Transaction Serial Number");
  print_output(output, id, "ErrorInfo");
  destroy(id);
  FreeLibrary(dll);
  return 0;
}
