// The bytes that bring a terminal from what it shows to what is wanted.
// Pure: the caller keeps a Shown between updates and writes each result in
// one write(2).
#pragma once

#include <optional>
#include <string>

#include "platform/platform.h"
#include "platform/terminal/features.h"

namespace sumwise::platform::terminal {

// The SGR state of the terminal: colours as their SGR numbers (0: the
// terminal's default), and the attributes.
struct Pen {
  std::uint8_t fg = 0;  // SGR's colour numbers, 0 for the terminal's own
  std::uint8_t bg = 0;
  bool bold = false, blink = false, reverse = false;
  friend constexpr bool operator==(const Pen&, const Pen&) = default;
};

// Where the display goes in a terminal of some size.  Rows 1 to `rows` of
// the display are shown: all 25, or 24 where the terminal has just 24 (row
// 25 holds only the title screen's border).  rows == 0: too small, the
// notice is shown instead.
struct Layout {
  int term_rows = 25, term_cols = 80;
  int top = 0, left = 0;
  int rows = 25;
  friend constexpr bool operator==(const Layout&, const Layout&) = default;
};

Layout layout_for(int term_rows, int term_cols);

inline constexpr const char* SMALL_NOTICE = "Please make this window at least 80 x 24.";

// What the terminal shows, as the updates so far have left it.  A default
// one knows nothing: the next update clears the screen and sends it all.
struct Shown {
  Cells cells{};
  bool valid = false;
  bool notice = false;                // the too-small notice is up
  int row = -1, col = -1;             // the terminal's cursor, 0-based; -1: not known
  bool wrap_pending = false;          // col -1 after a glyph in the last column of `row`
  std::optional<Pen> pen;             // empty: not known
  bool line_drawing = false;          // the line-drawing set is in use
  std::optional<CursorShape> cursor;  // hidden or the shape shown; empty: not known
  std::optional<CursorShape> shape;   // the shape last set, kept while hidden
  bool shown_once = false;            // the terminal's whole way of showing it has been sent
};

// A cell as the terminal should show it: one whose foreground equals its
// background shows nothing, whatever its character, so it goes as a blank.
Cell visible(Cell cell);

Pen pen_for(std::uint8_t attr, const Features& f);

// One update: the changed cells, then the cursor.  Empty when nothing changed.
std::string encode(Shown& shown, const Cells& wanted, const Cursor& cursor, const Features& f,
                   const Layout& layout);

// The notice for a window too small for the display, centred, cursor hidden.
std::string encode_notice(Shown& shown, const Features& f, const Layout& layout);

}  // namespace sumwise::platform::terminal
