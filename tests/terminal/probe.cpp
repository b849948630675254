// A small program on the terminal backend for its end-to-end tests: it shows
// a fixed pattern (every character, every attribute), then the code of each
// key it reads, and does what some keys ask (tone, sleep, cursor, crash).
// It also shows how often the terminal has been given its own modes back.
#include <sys/ioctl.h>
#include <termios.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/terminal/terminal.h"

namespace {

using namespace sumwise::platform;

void put(Cells& cells, int row, int col, std::string_view text, std::uint8_t attr = 0x07) {
  for (const char c : text) {
    if (col > COLS) break;
    cells[cell_index(row, col++)] = {static_cast<std::uint8_t>(c), attr};
  }
}

int g_given_back = 0;  // modes set line by line, as the shell has them

void note_modes(const termios& t) {
  if ((t.c_lflag & ICANON) != 0) ++g_given_back;
}

}  // namespace

// The backend's calls that set the terminal's modes come here first (the
// probe is linked with --wrap for them).
extern "C" int __real_ioctl(int fd, unsigned long request, ...);
extern "C" int __real_tcsetattr(int fd, int when, const termios* t);

extern "C" int __wrap_ioctl(int fd, unsigned long request, ...) {
  va_list args;
  va_start(args, request);
  void* arg = va_arg(args, void*);
  va_end(args);
  const bool sets = request == TCSETS || request == TCSETSW || request == TCSETSF;
  if (sets) note_modes(*static_cast<const termios*>(arg));
  return __real_ioctl(fd, request, arg);
}

extern "C" int __wrap_tcsetattr(int fd, int when, const termios* t) {
  note_modes(*t);
  return __real_tcsetattr(fd, when, t);
}

int main() {
  std::string error;
  auto t = terminal::Terminal::open(error);
  if (!t) {
    std::fprintf(stderr, "probe: %s\n", error.c_str());
    return 1;
  }
  Cells cells{};
  put(cells, 1, 1, "PROBE", 0x1F);
  for (int i = 0; i < 256; ++i) cells[cell_index(2 + i / 64, 1 + i % 64)] = {static_cast<std::uint8_t>(i), 0x1F};
  for (int i = 0; i < 128; ++i) cells[cell_index(7 + i / 64, 1 + i % 64)] = {'X', static_cast<std::uint8_t>(i)};
  cells[cell_index(9, 1)] = {'B', 0x8E};
  cells[cell_index(25, 80)] = {'Z', 0x4F};
  Cursor cursor{CursorShape::underline, 10, 5};
  std::string keys = "KEYS:";
  int status = 0;
  for (;;) {
    put(cells, 12, 1, std::string(80, ' '));
    put(cells, 12, 1, keys.substr(keys.size() > 80 ? keys.size() - 80 : 0));
    put(cells, 13, 1, "GIVEN BACK: " + std::to_string(g_given_back));
    t->present(cells, cursor);
    const auto key = t->read_key();
    if (!key) break;
    if (*key == 'q') break;
    keys += " " + std::to_string(*key);
    switch (*key) {
      case 'b': t->tone(440, Millis(100)); break;
      case 'c': cursor.shape = CursorShape::block; break;
      case 'u': cursor.shape = CursorShape::underline; break;
      case 'h': cursor.shape = CursorShape::hidden; break;
      case 'm': cursor.row = 20, cursor.col = 70; break;
      case 's':
        put(cells, 14, 1, "SLEEPING");
        t->present(cells, cursor);
        if (!t->sleep_until(t->monotonic_now() + Millis(1500))) status = 3;
        put(cells, 14, 1, "AWAKE   ");
        break;
      case 'x': std::abort();
      default: break;
    }
    if (status != 0) break;
  }
  const int sig = t->stop_signal();
  t->close();
  return sig != 0 ? 128 + sig : status;
}
