/* The least a door can cost to show a file: a program with no door logic
   that answers the door's two prompts the benchmark waits for, then, for
   each key "1", sends the file in 64 KiB blocks with plain write()s, as a
   door kit's block output does (no per-line work, no key look), and ends at
   "Q". The caller is on the descriptor that FOSSIL_COM1=fd:N names.

     block_door FILE */
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static int link_fd = -1;

static int send_all(const char *p, size_t n) {
  while (n > 0) {
    ssize_t w = write(link_fd, p, n);
    if (w <= 0) return -1;
    p += w;
    n -= (size_t)w;
  }
  return 0;
}

static int send_text(const char *s) { return send_all(s, strlen(s)); }

static int send_file(const char *path) {
  static char block[65536];
  int fd = open(path, O_RDONLY);
  if (fd < 0) return -1;
  for (;;) {
    ssize_t n = read(fd, block, sizeof block);
    if (n <= 0 || send_all(block, (size_t)n) != 0) break;
  }
  close(fd);
  return 0;
}

int main(int argc, char **argv) {
  const char *com = getenv("FOSSIL_COM1");
  if (argc != 2 || !com || strncmp(com, "fd:", 3) != 0) {
    fprintf(stderr, "usage: FOSSIL_COM1=fd:N block_door FILE\n");
    return 2;
  }
  link_fd = atoi(com + 3);
  if (send_text("Press [ENTER] to Continue :") != 0) return 1;
  for (;;) {
    char key;
    if (read(link_fd, &key, 1) != 1) return 1;
    if (key == 'Q' || key == 'q') return 0;
    if (key == '1' && send_file(argv[1]) != 0) return 1;
    if (send_text("\r\nMake a Choice Now :") != 0) return 1;
  }
}
