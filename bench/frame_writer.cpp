// sumwise_frame_writer BYTES: the least a full-screen program does to show
// a frame.  It puts its terminal in raw mode, writes BYTES in one write and
// waits, blocked, for its end (a signal or the terminal's hang-up).  The
// bench runs it as the start-up floor beside the program, and to replay an
// encoding onto a fresh emulated screen.
#include <termios.h>
#include <unistd.h>

#include <cstring>

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  termios t{};
  if (tcgetattr(1, &t) == 0) {
    cfmakeraw(&t);
    tcsetattr(1, TCSANOW, &t);
  }
  const char* s = argv[1];
  std::size_t n = std::strlen(s);
  while (n > 0) {
    const ssize_t w = write(1, s, n);
    if (w <= 0) return 1;
    s += w;
    n -= static_cast<std::size_t>(w);
  }
  char c = 0;
  while (read(0, &c, 1) > 0) {
  }
  return 0;
}
