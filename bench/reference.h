// A reference encoding: the bytes a careful writer would send to turn one
// emulated screen into the next, searched for as the cheapest path through
// the ways an xterm-like terminal offers, and checked by replaying it.  It is
// not a proof that no fewer bytes could do; it is what the program's own
// bytes are set beside.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "bench/measure.h"

namespace sumwise::bench {

// The SGR state as the terminal holds it: colours as SGR numbers (0: the
// terminal's default), and the attributes the screen shows.
struct Pen {
  int fg = 0, bg = 0;
  bool bold = false, blink = false;
  friend constexpr bool operator==(const Pen&, const Pen&) = default;
};

// What the terminal is in before an update, beyond its cells.
struct TermState {
  int row = 0, col = 0;  // 1-based; 0: not known
  bool pending = false;  // perhaps waiting to wrap: only absolute moves or CR
  std::optional<Pen> pen;
  std::optional<bool> line_drawing;  // G0 is the line-drawing set; empty: not known
  bool cursor_visible = true;
  bool repeats = true;  // known to draw REP
};

// The state a stream of output leaves behind: its last SGR, character set
// and cursor visibility, read from the bytes; the cursor's place is the one
// the emulator shows.
TermState state_after(std::string_view output, const PtyHarness::Cursor& cursor, int cols);

// The cheapest encoding found of the change from `before` to `after`, the
// cursor included (place, visibility, shape): the changed cells written in
// screen order with the best of cursor moves (CUP, CHA, VPA, CR, LF, BS,
// CUU/CUD/CUF/CUB), rewriting unchanged cells (across a row's end too, by
// the terminal's wrap), REP of a one-byte character (where the terminal is
// known to draw it), ECH and EL, SGR by what changes or from a reset, and
// the line-drawing set for single-line box characters, left before any
// other character; or a clear and a repaint, where that is cheaper.
std::string reference_encoding(const Picture& before, const Picture& after, const TermState& state);

// The blank screen an emulator starts with (a full-screen program's first
// frame is drawn on it after its clear).
Picture blank_picture(int rows, int cols);

// True when `bytes`, while the line-drawing set is designated, write nothing
// but its 0x5F-0x7E characters (control sequences aside); `designated`: the
// set is in use as they begin.
bool keeps_line_drawing_rule(std::string_view bytes, bool designated = false);

// The screen after `bytes`, written by the frame writer (`writer`, its path)
// into a fresh pseudo-terminal read by the same emulator as the program.
Picture replay(const std::string& writer, std::string_view bytes, int rows = 25, int cols = 80);

// Empty when `got` shows what `want` does, cells and cursor (its place
// only while it shows); else what differs first.
std::string difference(const Picture& got, const Picture& want);

}  // namespace sumwise::bench
