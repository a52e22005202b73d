/* The floor for a scan: one thread, each folder opened relative to its
 * parent (openat), read once (getdents64), each entry stated relative to it
 * (fstatat, not following links); sums the sizes and prints the counts.
 *
 *   walk ROOT
 */
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

struct linux_dirent64 {
  uint64_t d_ino;
  int64_t d_off;
  unsigned short d_reclen;
  unsigned char d_type;
  char d_name[];
};

static uint64_t files, folders, bytes, errors;

/* One read buffer per depth, kept: a chain thousands deep must not need
 * thousands of buffers on the stack. */
enum { kBufferSize = 32768 };
static char** buffers;
static size_t depths;

static void walk(int fd, size_t depth) {
  if (depth >= depths) {
    const size_t old = depths;
    depths = old ? old * 2 : 64;
    buffers = realloc(buffers, depths * sizeof *buffers);
    if (!buffers) abort();
    memset(buffers + old, 0, (depths - old) * sizeof *buffers);
  }
  if (!buffers[depth] && !(buffers[depth] = malloc(kBufferSize))) abort();
  char* buffer = buffers[depth];
  ++folders;
  for (;;) {
    const long n = syscall(SYS_getdents64, fd, buffer, kBufferSize);
    if (n <= 0) {
      if (n < 0) ++errors;
      break;
    }
    for (long offset = 0; offset < n;) {
      const struct linux_dirent64* d = (const struct linux_dirent64*)(buffer + offset);
      offset += d->d_reclen;
      const char* name = d->d_name;
      if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
      struct stat st;
      if (fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
        ++errors;
        continue;
      }
      if (S_ISDIR(st.st_mode)) {
        const int child = openat(fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (child < 0) {
          ++errors;
          continue;
        }
        walk(child, depth + 1);
      } else {
        ++files;
        bytes += (uint64_t)st.st_size;
      }
    }
  }
  close(fd);
}

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: walk ROOT\n");
    return 2;
  }
  const int fd = open(argv[1], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    perror(argv[1]);
    return 1;
  }
  /* A deep chain holds one descriptor per level. */
  struct rlimit limit;
  if (getrlimit(RLIMIT_NOFILE, &limit) == 0) {
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
  }
  walk(fd, 0);
  printf("%llu files, %llu folders, %llu bytes, %llu errors\n", (unsigned long long)files,
         (unsigned long long)folders, (unsigned long long)bytes, (unsigned long long)errors);
  return errors != 0;
}
