/* Preloaded into wine for the tests: a pseudo-terminal stands for a COM
 * port there, but it has no modem lines, and wine ends every pending
 * WaitCommEvent when it cannot read them. This answers for the missing
 * lines as a null-modem cable would (DSR, CTS and CD on; DTR and RTS
 * changes accepted) and leaves every other call to the C library. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdarg.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

typedef int (*ioctl_fn)(int, unsigned long, ...);

static int is_modem_request(unsigned long request) {
  return request == TIOCMGET || request == TIOCMSET || request == TIOCMBIS || request == TIOCMBIC;
}

static int with_modem_lines(const char* name, int fd, unsigned long request, void* arg) {
  ioctl_fn real = (ioctl_fn)dlsym(RTLD_NEXT, name);
  const int saved = errno;
  const int result = real(fd, request, arg);
  if (result == 0 || !is_modem_request(request) || !isatty(fd)) return result;
  errno = saved;
  if (request == TIOCMGET) *(int*)arg = TIOCM_DSR | TIOCM_CTS | TIOCM_CAR | TIOCM_DTR | TIOCM_RTS;
  return 0;
}

static void* first_argument(va_list args) { return va_arg(args, void*); }

int ioctl(int fd, unsigned long request, ...) {
  va_list args;
  va_start(args, request);
  void* arg = first_argument(args);
  va_end(args);
  return with_modem_lines("ioctl", fd, request, arg);
}

/* What 32-bit programs built for 64-bit time call instead. */
int __ioctl_time64(int fd, unsigned long request, ...) {
  va_list args;
  va_start(args, request);
  void* arg = first_argument(args);
  va_end(args);
  return with_modem_lines("__ioctl_time64", fd, request, arg);
}
