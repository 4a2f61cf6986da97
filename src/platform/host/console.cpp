// The console: unbuffered character output, and a key queue fed by the
// monitor's window or by the terminal (raw, no echo) or a piped standard input.
#include "platform/host/console.h"

#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "platform/host/screen.h"

namespace {

inline constexpr int QUEUE_SIZE = 64;
int queue[QUEUE_SIZE];
int queue_head = 0;
int queue_count = 0;

bool stdin_ended = false;
bool terminal_checked = false;
bool terminal_raw = false;
termios saved_terminal;

void restore_terminal() {
  if (!terminal_raw) return;
  tcsetattr(STDIN_FILENO, TCSANOW, &saved_terminal);
  terminal_raw = false;
}

void restore_and_reraise(int sig) {
  restore_terminal();
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

// The terminal goes raw only once a key is first asked for, so a program
// that never reads keys leaves it alone.
void make_terminal_raw() {
  if (terminal_checked) return;
  terminal_checked = true;
  if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &saved_terminal) != 0) return;
  termios raw = saved_terminal;
  raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) != 0) return;
  terminal_raw = true;
  std::atexit(restore_terminal);
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
    if (std::signal(sig, restore_and_reraise) == SIG_IGN) std::signal(sig, SIG_IGN);
}

bool input_ready(int timeout_ms) {
  pollfd p = {STDIN_FILENO, POLLIN, 0};
  int r;
  do r = poll(&p, 1, timeout_ms);
  while (r < 0 && errno == EINTR);
  if (r < 0 || (p.revents & POLLNVAL)) {
    stdin_ended = true;
    return false;
  }
  return r > 0;
}

// Takes one byte of standard input into the queue, waiting up to timeout_ms
// (-1: as long as it takes).
void read_stdin(int timeout_ms) {
  if (stdin_ended) return;
  make_terminal_raw();
  if (!input_ready(timeout_ms)) return;
  unsigned char c;
  ssize_t n;
  do n = read(STDIN_FILENO, &c, 1);
  while (n < 0 && errno == EINTR);
  if (n <= 0) {
    stdin_ended = true;
    return;
  }
  // A terminal sends cursor and function keys as Escape sequences; they are
  // dropped whole rather than read as an Escape that would end the show.
  if (c == KEY_ESCAPE && terminal_raw && input_ready(0)) {
    unsigned char rest[16];
    if (read(STDIN_FILENO, rest, sizeof rest) < 0) stdin_ended = true;
    return;
  }
  console_push_key(c);
}

int pop_key() {
  const int key = queue[queue_head];
  queue_head = (queue_head + 1) % QUEUE_SIZE;
  --queue_count;
  return key;
}

}  // namespace

namespace {
bool mid_line = false;  // the last console_putc left the cursor inside a line
}  // namespace

void console_putc(char c) {
  std::fputc(c, stdout);
  std::fflush(stdout);
  mid_line = c != '\n';
  // The browser's page paints only when the program hands it the thread.
  screen_text_written();
}

void console_write(const char* text) {
  const size_t n = std::strlen(text);
  if (n == 0) return;
  std::fwrite(text, 1, n, stdout);
  std::fflush(stdout);
  mid_line = text[n - 1] != '\n';
}

void console_text_screen_cleared() {
  // The real mode set wiped the screen; a terminal keeps its scrollback, so
  // at least the text that follows starts on a line of its own. Output to a
  // file or pipe stays exactly what the program wrote.
  if (mid_line && isatty(STDOUT_FILENO)) {
    std::fputc('\n', stdout);
    std::fflush(stdout);
  }
  mid_line = false;
}

void console_end_line_before_stderr() {
  struct stat out {};
  struct stat err {};
  if (!mid_line || fstat(STDOUT_FILENO, &out) != 0 || fstat(STDERR_FILENO, &err) != 0) return;
  if (out.st_dev != err.st_dev || out.st_ino != err.st_ino) return;
  std::fputc('\n', stdout);
  std::fflush(stdout);
  mid_line = false;
}

void console_push_key(int key) {
  if (queue_count == QUEUE_SIZE) return;  // a full keyboard buffer drops keys
  queue[(queue_head + queue_count) % QUEUE_SIZE] = key;
  ++queue_count;
}

void console_clear_keys() {
  queue_head = 0;
  queue_count = 0;
}

namespace {
bool (*window_pump)(int timeout_ms) = nullptr;
bool queue_only = false;
}  // namespace

void console_set_sources(bool (*pump)(int timeout_ms), bool only_queue) {
  window_pump = pump;
  queue_only = only_queue;
}

bool console_key_waiting() {
  if (queue_count == 0 && !queue_only) {
    if (!window_pump || !window_pump(0)) read_stdin(0);
  }
  return queue_count > 0;
}

int console_read_key() {
  if (queue_count == 0 && queue_only) return KEY_ESCAPE;
  while (queue_count == 0) {
    if (!window_pump || !window_pump(100)) {
      if (stdin_ended) return KEY_ESCAPE;
      read_stdin(-1);
    }
  }
  return pop_key();
}
