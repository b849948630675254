// Turns the bytes a terminal sends into key codes.  Pure: no I/O and no clock
// of its own; every byte carries the time it arrived, so a lone Esc can be
// told from the start of a sequence by the gap after it, however late the
// caller gets round to decoding.  The decoder frames and times the bytes and
// cuts them by the grammar; key_map.h says which key each piece is, and the
// answers to the program's queries go to Replies.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/terminal/replies.h"
#include "platform/utf8.h"
#include "screen/keys.h"

namespace sumwise::platform::terminal {

class KeyDecoder {
 public:
  using Millis = std::chrono::milliseconds;

  // A byte that arrives later than this after the one before it does not
  // belong to the same sequence: an Esc followed by such a gap is an Esc.
  static constexpr Millis ESC_WAIT{50};
  // Once a control sequence or a UTF-8 character has begun, or when the
  // bytes held back came in one read with the key before them (a flood cut
  // by the read), the rest may take this long: a terminal writes a key's
  // bytes at once, so a gap inside them is a read that came late (a busy
  // program, a slow link).  A byte read with the bytes held back always
  // joins them.
  static constexpr Millis SEQUENCE_WAIT{500};

  // Input in a locale that is not UTF-8 is taken as Latin-1.
  explicit KeyDecoder(bool utf8 = true) : utf8_(utf8) {}

  // A terminal's own string for a key (from terminfo).  Checked before the
  // general grammar, so it wins where the two disagree.
  void add_sequence(std::string_view bytes, keys::KeyCode code);

  // The Linux console's keypad in application mode sends ESC O l, S, R for
  // + - * (where other terminals send F4 and F3 for ESC O S and R).
  void add_linux_console_keys();

  // The byte the terminal's Backspace key sends (its erase character: BS or
  // DEL).  The other of the two is then Ctrl-Backspace, as xterm, VTE and
  // tmux send it; until this is told, both are Backspace.
  void set_backspace(unsigned char byte) {
    if (byte == 0x08 || byte == 0x7F) backspace_ = byte;
  }

  void feed(std::string_view bytes, Millis arrival);

  // The program is off working on keys and reads no input meanwhile: bytes
  // held back are not decided on until it waits again, and their wait is
  // counted from then, so a sequence is not cut short by the program's own
  // delay.  A new decoder is waiting.
  void busy() { waiting_since_.reset(); }
  void waiting(Millis now) {
    if (!waiting_since_) waiting_since_ = now;
  }

  // The next key, if one is complete at time `now`.  Bytes that make no key
  // (unknown sequences, characters with no code page 437 code, answers to
  // queries, mouse reports, strings) are dropped on the way.  Shift or Ctrl
  // with Esc, Enter, Space or keypad - and + keeps its own code only when no
  // further key or byte is held behind it; otherwise it reads as the plain
  // key (keys::as_read).  The caller feeds what the terminal has already sent
  // before taking a key, so that "held" means "already typed".
  std::optional<keys::KeyCode> next(Millis now);

  // When the bytes held back (a lone Esc, a partial sequence) will have to be
  // decided on their own; empty when nothing is held back or while busy.
  [[nodiscard]] std::optional<Millis> deadline() const;

  [[nodiscard]] bool empty() const { return bytes_.empty(); }

  // Answers seen to the start-up queries (see Replies).
  [[nodiscard]] bool saw_device_attributes() const { return replies_.saw_device_attributes(); }
  [[nodiscard]] std::optional<int> keyboard_flags() const { return replies_.keyboard_flags(); }
  [[nodiscard]] std::optional<int> mode_report(int mode) const { return replies_.mode_report(mode); }
  [[nodiscard]] std::optional<int> cursor_style_report() const { return replies_.cursor_style(); }
  [[nodiscard]] std::optional<int> repeat_probe_column() const { return replies_.probe_column(); }

 private:
  struct Byte {
    unsigned char value;
    Millis at;
    std::uint64_t feed;  // which call of feed() brought it
  };
  enum class Step { key, dropped, wait };
  // What a run of bytes past the longest sequence held belongs to: its rest
  // is dropped as it comes.
  enum class Skip { none, string, control_sequence };
  struct Result {
    Step step;
    std::size_t length = 0;  // bytes used up
    std::optional<keys::KeyCode> key;
  };

  // Framing: which bytes at the front belong together.
  // How the bytes at the front begin: a control sequence (CSI), an SS3 key,
  // or a string (kind: the 7-bit letter of OSC ], DCS P, APC _, PM ^, SOS X),
  // in the 7-bit form (Esc and a byte) or the 8-bit one.
  struct Introducer {
    enum class Kind { none, csi, ss3, string } kind = Kind::none;
    std::size_t length = 0;
    char letter = 0;
  };
  [[nodiscard]] Introducer introducer(std::size_t avail) const;
  // How many bytes from the front belong together by their arrival times.
  [[nodiscard]] std::size_t joined() const;
  // Whether the first n bytes begin a control sequence, a string, a mouse
  // report or a UTF-8 character without finishing it.
  [[nodiscard]] bool unfinished(std::size_t n) const;
  // The UTF-8 reading of the first n bytes (at most a character's worth).
  [[nodiscard]] utf8::Decoded utf8_front(std::size_t n) const;

  // Timing: when bytes held back are decided on their own.
  // Whether the first n bytes may wait the longer time for the rest.
  [[nodiscard]] bool may_wait_long(std::size_t n) const;
  // When the first n bytes are decided if nothing joins them.
  [[nodiscard]] std::optional<Millis> decided_at(std::size_t n) const;

  // Grammar: what the bytes at the front are, and how many of them it takes;
  // key_map gives the key, replies_ notes the answers.  `complete`: no more
  // bytes can join the first `avail`.
  // Drops from the front what makes no key; stops before a key (not taken)
  // or at bytes not yet decided.  The decoded key, if one is next.
  Result front(Millis now);
  void skip_rest();
  void take(std::size_t n);
  Result decode(std::size_t avail, bool complete);
  Result escape(std::size_t avail, bool complete);
  Result control_sequence(std::size_t start, std::size_t avail, bool complete, bool ss3);
  Result control_string(std::size_t start, char kind, std::size_t avail, bool complete);
  void note_string(char kind, std::size_t from, std::size_t to);
  [[nodiscard]] std::optional<std::size_t> mouse_report_end(std::size_t from, std::size_t avail) const;
  Result utf8_character(std::size_t avail, bool complete);
  Result terminfo(std::size_t avail, bool complete);

  bool utf8_;
  std::optional<unsigned char> backspace_;
  std::deque<Byte> bytes_;
  std::vector<std::pair<std::string, keys::KeyCode>> sequences_;
  std::optional<Millis> waiting_since_ = Millis::min();
  std::uint64_t feeds_ = 0;
  std::optional<std::uint64_t> last_taken_feed_;  // the feed of the last byte used up
  Replies replies_;
  Skip skip_ = Skip::none;
  bool skip_st8_ = false;  // the string skipped ends at an 8-bit terminator too
  Millis skip_last_{0};    // when the last byte skipped arrived
};

}  // namespace sumwise::platform::terminal
