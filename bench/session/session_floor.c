/* The least a whole door session's system work costs: a program with no
   door logic that does what the session must do to the system, in its
   order, from a script the benchmark writes (bench/table.py): the two
   one-second waits, each screen's bytes sent in one write, the caller's keys
   read, the board's files read, the colour file and the two message files
   written beside and renamed into place, the node lock held and the watch
   socket offered for the session. The caller is on the descriptor that
   FOSSIL_COM1=fd:N names.

     session_floor SCRIPT

   A script is a run of records: one letter, a 4-byte little-endian length,
   then that many bytes.
     D  ms (4 bytes)    wait that long
     S  bytes           send them to the caller
     K  count (4 bytes) read until the caller has sent that many bytes
     R  path            read the file whole
     F  path NUL data   write the file beside and rename it into place
     L  name            take the lock NAME.lock, offer the socket NAME.sock
     E  -               take the socket and the lock away again */
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

static int fail(const char* what) {
  perror(what);
  exit(1);
}

static uint32_t u32(const unsigned char* p) { return p[0] | p[1] << 8 | p[2] << 16 | (uint32_t)p[3] << 24; }

int main(int argc, char** argv) {
  const char* com = getenv("FOSSIL_COM1");
  if (argc != 2 || !com || strncmp(com, "fd:", 3) != 0) {
    fprintf(stderr, "usage: FOSSIL_COM1=fd:N session_floor SCRIPT\n");
    return 2;
  }
  const int link = atoi(com + 3);
  static unsigned char script[1 << 20];
  int sf = open(argv[1], O_RDONLY | O_CLOEXEC);
  if (sf < 0) fail(argv[1]);
  ssize_t size = read(sf, script, sizeof script);
  if (size < 0) fail("read script");
  close(sf);

  static char buf[65536];
  char lockName[300] = "", sockName[300] = "";
  int lockFd = -1, sock = -1;
  for (ssize_t at = 0; at + 5 <= size;) {
    const char op = (char)script[at];
    const uint32_t n = u32(script + at + 1);
    const unsigned char* arg = script + at + 5;
    at += 5 + n;
    if (op == 'D') {
      const uint32_t ms = u32(arg);
      struct timespec t = {ms / 1000, (long)(ms % 1000) * 1000000L};
      nanosleep(&t, NULL);
    } else if (op == 'S') {
      for (uint32_t sent = 0; sent < n;) {
        ssize_t k = send(link, arg + sent, n - sent, MSG_NOSIGNAL);
        if (k <= 0) fail("send");
        sent += (uint32_t)k;
      }
    } else if (op == 'K') {
      for (uint32_t got = 0, want = u32(arg); got < want;) {
        ssize_t k = read(link, buf, want - got < sizeof buf ? want - got : sizeof buf);
        if (k <= 0) fail("read link");
        got += (uint32_t)k;
      }
    } else if (op == 'R') {
      char path[300];
      snprintf(path, sizeof path, "%.*s", (int)n, (const char*)arg);
      int fd = open(path, O_RDONLY | O_CLOEXEC);
      if (fd < 0) fail(path);
      while (read(fd, buf, sizeof buf) > 0) {
      }
      close(fd);
    } else if (op == 'F') {
      const size_t pathLen = strnlen((const char*)arg, n);
      char path[300], tmp[340];
      snprintf(path, sizeof path, "%.*s", (int)pathLen, (const char*)arg);
      const char* slash = strrchr(path, '/');
      snprintf(tmp, sizeof tmp, "%.*s.floor-%d.tmp", slash ? (int)(slash - path + 1) : 0, path, (int)getpid());
      int fd = open(tmp, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
      if (fd < 0) fail(tmp);
      if (write(fd, arg + pathLen + 1, n - pathLen - 1) < 0) fail("write");
      if (close(fd) != 0 || rename(tmp, path) != 0) fail(path);
    } else if (op == 'L') {
      snprintf(lockName, sizeof lockName, "%.*s.lock", (int)n, (const char*)arg);
      snprintf(sockName, sizeof sockName, "%.*s.sock", (int)n, (const char*)arg);
      lockFd = open(lockName, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0660);
      struct flock fl = {.l_type = F_WRLCK, .l_whence = SEEK_SET};
      if (lockFd < 0 || fcntl(lockFd, F_OFD_SETLK, &fl) != 0) fail(lockName);
      sock = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
      struct sockaddr_un addr = {.sun_family = AF_UNIX};
      snprintf(addr.sun_path, sizeof addr.sun_path, "%s", sockName);
      if (sock < 0 || bind(sock, (struct sockaddr*)&addr, sizeof addr) != 0 || listen(sock, 8) != 0) fail(sockName);
    } else if (op == 'E') {
      if (sock >= 0) {
        unlink(sockName);
        close(sock);
      }
      if (lockFd >= 0) {
        unlink(lockName);
        close(lockFd);
      }
    }
  }
  return 0;
}
