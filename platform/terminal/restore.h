// The process-wide half of the terminal backend: the handlers of every
// signal that ends, stops or resizes the run, and the way any of them gives
// the terminal back.  A handler may only use what is set up here, so it all
// lives here; the session (terminal.h) is its one user, one at a time.
#pragma once

#include <termios.h>

#include <cstddef>
#include <string>

namespace sumwise::platform::terminal::restore {

// Reads the standard input's modes, the ones to put back; false when it is
// not a terminal.
bool save_modes();
const termios& saved_modes();

// Opens what the handlers use (our own way to the terminal, which never
// blocks, and the pipe they report through) and installs the handlers of
// the signals that cannot be held off, every other signal held off until
// handlers_ready().  False, with a one-line reason in `error`, if it cannot.
bool open(std::string& error);
// Installs the rest: once the first frame is out (sooner for it), and
// before anything waits.  The terminal is taken (take()) only after open()
// and just before that frame's write.  close() does it too, first.
void handlers_ready();
// The handlers out, the bytes freed, both descriptors closed.  After a
// hang-up (a SIGHUP, or the input's end: `input_ended`) SIGHUP is left
// ignored.
void close(bool input_ended = false);

// The bytes a handler writes to give the terminal back, made ahead of time.
void set_leave_bytes(const std::string& bytes);
// The terminal is ours from now on, in these modes: a handler gives it back.
void take(const termios& modes);
// The saved modes put back: the terminal is no longer ours.
void give_back();
// Drops what the terminal has sent and nobody has read.
void discard_input();

// Writes it all unless a stop comes first (with `give_up_on_stop`), or the
// terminal takes nothing for `patience_ms` (-1: no limit).
bool write(const char* p, std::size_t n, int patience_ms, bool give_up_on_stop);

// The first stop signal received (SIGINT, SIGTERM, SIGHUP, SIGQUIT); 0 while none.
int stop_signal();

// Readable once a signal has come; take_noted() says which.
int signal_fd();
struct Noted {
  bool resize = false;   // SIGWINCH
  bool resumed = false;  // SIGCONT
  bool stop = false;     // SIGTSTP
};
Noted take_noted();

// Whether the run may stop for job control: not where whoever started us
// ignores SIGTSTP.  stop_as_a_job() stops the process as a shell expects
// and returns once it is continued (or at once, where nobody can continue it).
bool may_stop();
void stop_as_a_job();

}  // namespace sumwise::platform::terminal::restore
