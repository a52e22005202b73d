// For the command line's tests: a slow disk, or a signal arriving in the
// middle of the page's write as a Ctrl+C at that moment would. Preloaded
// (LD_PRELOAD) into the program, it acts on writes into files below the
// folder OSTRIVEL_SHIM_FOLDER:
//   OSTRIVEL_SHIM_DELAY_MS  each such write waits this long first;
//   OSTRIVEL_SHIM_SIGNAL    the first one is followed at once by this signal.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

static int InFolder(int fd, const char* folder) {
  char link[64];
  char target[4096];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t length = readlink(link, target, sizeof target - 1);
  if (length <= 0) return 0;
  target[length] = '\0';
  return strncmp(target, folder, strlen(folder)) == 0;
}

ssize_t write(int fd, const void* bytes, size_t count) {
  static ssize_t (*real)(int, const void*, size_t);
  static int raised;
  if (!real) real = (ssize_t(*)(int, const void*, size_t))dlsym(RTLD_NEXT, "write");
  const char* folder = getenv("OSTRIVEL_SHIM_FOLDER");
  if (fd <= 2 || !folder || !InFolder(fd, folder)) return real(fd, bytes, count);

  const char* delay = getenv("OSTRIVEL_SHIM_DELAY_MS");
  if (delay) {
    const long ms = atol(delay);
    const struct timespec wait = {ms / 1000, (ms % 1000) * 1000000L};
    nanosleep(&wait, NULL);
  }
  const ssize_t put = real(fd, bytes, count);
  const char* signal = getenv("OSTRIVEL_SHIM_SIGNAL");
  if (signal && !raised && put > 0) {
    raised = 1;
    raise(atoi(signal));
  }
  return put;
}
