/* The far end of the send/wait benchmark, and the pty floor it is measured
 * against.
 *
 *   send_wait_peer respond DEVICE COUNT   answers "AT\r" with "OK\r\n";
 *                                         prints round trips per second over
 *                                         COUNT requests after 100 of warm-up
 *                                         and ends
 *   send_wait_peer ask DEVICE COUNT [US]  sends "AT\r" and reads to "OK",
 *                                         COUNT times (the pty floor); with
 *                                         US, each byte is written on its
 *                                         own, US microseconds after the
 *                                         previous one (the paced floor)
 *   send_wait_peer stream DEVICE BYTES    sends BYTES of text lines, then
 *                                         END-OF-STREAM, and waits for "got";
 *                                         prints bytes per second
 *   send_wait_peer sink DEVICE            reads to END-OF-STREAM, answers
 *                                         "got\r" (the pty floor)
 */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#define REQUEST "AT\r"
#define ANSWER "OK\r\n"

static double now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec + t.tv_nsec / 1e9;
}

static int open_raw(const char *path) {
  int fd = open(path, O_RDWR | O_NOCTTY);
  if (fd < 0) {
    perror(path);
    exit(1);
  }
  struct termios mode;
  tcgetattr(fd, &mode);
  cfmakeraw(&mode);
  tcsetattr(fd, TCSANOW, &mode);
  return fd;
}

static void write_all(int fd, const char *bytes, size_t size) {
  while (size > 0) {
    ssize_t n = write(fd, bytes, size);
    if (n <= 0) exit(1);
    bytes += n;
    size -= (size_t)n;
  }
}

/* Reads until the text has been seen; keeps the last bytes across reads. */
static void read_until(int fd, const char *text) {
  char window[64] = "";
  size_t length = strlen(text), held = 0;
  char buffer[65536];
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) exit(1);
    for (ssize_t i = 0; i < n; ++i) {
      if (held == length) {
        memmove(window, window + 1, length - 1);
        --held;
      }
      window[held++] = buffer[i];
      if (held == length && memcmp(window, text, length) == 0) return;
    }
  }
}

static void respond(int fd, long count) {
  const long warm_up = 100;
  long pings = 0;
  double start = 0;
  char buffer[4096];
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) return;
    for (ssize_t i = 0; i < n; ++i) {
      if (buffer[i] != '\r') continue;
      ++pings;
      write_all(fd, ANSWER, sizeof ANSWER - 1);
      if (pings == warm_up) start = now();
      if (pings == warm_up + count) {
        printf("%.0f\n", count / (now() - start));
        return;
      }
    }
  }
}

static void ask(int fd, long count, double pacing_us) {
  for (long i = 0; i < count; ++i) {
    if (pacing_us <= 0) {
      write_all(fd, REQUEST, sizeof REQUEST - 1);
    } else {
      for (int k = 0; k < (int)sizeof REQUEST - 1; ++k) {
        if (k > 0) {
          double until = now() + pacing_us / 1e6;
          while (now() < until) {
          }
        }
        write_all(fd, REQUEST + k, 1);
      }
    }
    read_until(fd, "OK");
  }
}

static void stream(int fd, long bytes) {
  static char block[1 << 16];
  size_t used = 0;
  for (long line = 0; used + 64 < sizeof block; ++line)
    used += (size_t)snprintf(block + used, sizeof block - used, "%08ld the quick brown fox jumps over the lazy dog\r\n",
                             line);
  double start = now();
  long sent = 0;
  while (sent < bytes) {
    size_t n = (size_t)(bytes - sent) < used ? (size_t)(bytes - sent) : used;
    write_all(fd, block, n);
    sent += (long)n;
  }
  write_all(fd, "END-OF-STREAM\r\n", 15);
  read_until(fd, "got");
  printf("%.0f\n", (sent + 15) / (now() - start));
}

static void sink(int fd) {
  read_until(fd, "END-OF-STREAM");
  write_all(fd, "got\r", 4);
}

int main(int argc, char **argv) {
  if (argc < 3) return 2;
  int fd = open_raw(argv[2]);
  long number = argc > 3 ? atol(argv[3]) : 0;
  if (strcmp(argv[1], "respond") == 0) respond(fd, number);
  else if (strcmp(argv[1], "ask") == 0) ask(fd, number, argc > 4 ? atof(argv[4]) : 0);
  else if (strcmp(argv[1], "stream") == 0) stream(fd, number);
  else if (strcmp(argv[1], "sink") == 0) sink(fd);
  else return 2;
  fflush(stdout);
  sleep(1); /* let the last bytes leave before the pty closes */
  return 0;
}
