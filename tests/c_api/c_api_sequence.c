/* What a native POS program does: create an instance, give inputs, execute,
 * read outputs by size query and copy, destroy. Exits 0 when every result
 * is as documented. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "ZEB_Module.h"

/* Takes one instance through a whole life and runs a second one beside it, comparing each result
   with a literal. A mismatch is printed and counted in g_failures and the run goes on, so one run
   shows several failures; main turns the count into the exit status. The order of calls matters:
   the expected handles start from a fresh process, and the expected error text gathers what
   earlier calls on the first handle left behind. */
static int g_failures = 0;

static void check_int(const char* what, int actual, int expected) {
  if (actual != expected) {
    printf("FAIL %s: %d, expected %d\n", what, actual, expected);
    ++g_failures;
  }
}

static void check_text(const char* what, const char* actual, const char* expected) {
  if (strcmp(actual, expected) != 0) {
    printf("FAIL %s: [%s], expected [%s]\n", what, actual, expected);
    ++g_failures;
  }
}

/* The value of an output, read the usual way; NULL when it cannot be read.
 * The caller frees it. */
static char* read_output(int id, const char* key) {
  /* The size asked for here includes the terminating zero: the value "1" is reported as 2. */
  int size = ZEB_Output(id, key, NULL, 0);
  char* value;
  if (size <= 0) return NULL;
  value = (char*)malloc((size_t)size);
  if (value == NULL) return NULL;
  if (ZEB_Output(id, key, value, size) != ZEB_OK) {
    free(value);
    return NULL;
  }
  return value;
}

int main(void) {
  char small[1];
  char* value;
  int id = ZEB_Creat();
  int second;

  check_int("first handle", id, 1);
  check_int("input", ZEB_Input(id, "Transaction Amount", "1004"), ZEB_OK);
  check_int("input again", ZEB_Input(id, "Transaction Amount", "1"), ZEB_ERR_INPUT_DUPLICATE);
  check_int("input without value", ZEB_Input(id, "Card Data", NULL), ZEB_ERR_INPUT_VALUE);

  check_int("serial number size", ZEB_Output(id, "Transaction Serial Number", NULL, 0), 2);
  value = read_output(id, "Transaction Serial Number");
  check_text("serial number", value != NULL ? value : "(none)", "1");
  free(value);
  /* One byte cannot hold "1" and its terminator. The refusal also leaves the DataLen[2] >
     iGetBufLen[1] line expected in the error text below. */
  check_int("buffer too small", ZEB_Output(id, "Transaction Serial Number", small, 1), ZEB_ERR_OUTPUT_BUFFER);
  check_int("unknown key", ZEB_Output(id, "No Such Key", NULL, 0), ZEB_ERR_UNKNOWN_OUTPUT);

  /* The work fails because of the errors already gathered on this instance; the second instance,
     which has none, gets ZEB_OK for its option work. */
  check_int("option work after errors", ZEB_Execute(id, "Option/Save"), ZEB_ERR_GENERAL);
  value = read_output(id, "ErrorInfo");
  /* One line each for the repeated input, the NULL value and the small buffer, in call order. The
     unknown key adds none. */
  check_text("error text", value != NULL ? value : "(none)",
             "[ERROR : Input Overlap Key[Transaction Amount]\r\n"
             "[Error : Input NULL Point] szKey[Card Data]\r\n"
             "[Error : DataLen[2] > iGetBufLen[1]\r\n");
  free(value);

  second = ZEB_Creat();
  check_int("second handle", second, 2);
  check_int("clean option work", ZEB_Execute(second, "Option/Load"), ZEB_OK);
  check_int("unknown work", ZEB_Execute(second, "PaymentTerminal/NoSuchWork"), ZEB_ERR_UNKNOWN_WORK);

  check_int("destroy", ZEB_Destroy(id), ZEB_OK);
  check_int("destroyed handle", ZEB_Input(id, "Key", "Value"), ZEB_ERR_UNKNOWN_HANDLE);
  check_int("destroy again", ZEB_Destroy(id), ZEB_OK);
  check_int("destroy second", ZEB_Destroy(second), ZEB_OK);
  /* Handles are not reused: 1 and 2 are gone, yet the next is 3. */
  check_int("next handle", ZEB_Creat(), 3);
  check_int("destroy third", ZEB_Destroy(3), ZEB_OK);

  printf("%s\n", g_failures == 0 ? "c_api_sequence: all checks passed" : "c_api_sequence: checks failed");
  return g_failures == 0 ? 0 : 1;
}
