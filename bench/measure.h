// What the benchmarks measure with: screen pictures, waiting for output to
// settle while noting when its last byte came, and the fewest bytes that
// could have turned one picture into the next.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/pty_harness.h"

namespace sumwise::bench {

using test::PtyHarness;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Every cell of the emulated screen and the cursor, at one moment.
struct Picture {
  int rows = 0, cols = 0;
  std::vector<PtyHarness::Cell> cells;  // row-major
  PtyHarness::Cursor cursor;
  [[nodiscard]] const PtyHarness::Cell& at(int row, int col) const {
    return cells[static_cast<std::size_t>((row - 1) * cols + (col - 1))];
  }
};

Picture picture(const PtyHarness& pty);
// Same characters and colours everywhere (the cursor is not compared).
bool same_cells(const Picture& a, const Picture& b);

struct Settled {
  bool ok = false;
  Clock::time_point last_byte;  // when the last byte before the quiet came
  std::size_t bytes = 0;        // bytes received since the wait began
};

enum class Waiting { sleep, spin };

// Pumps until `ready` holds and nothing more has come for `quiet`.  With
// `need_output`, at least one byte must have come first: a key's own output,
// not the state before it.  The last byte's time is taken as the output's
// end, so the quiet window itself is not part of what is measured.  Timed
// figures spin, so that the measuring side adds no wake-up of its own.
Settled settle(PtyHarness& pty, Clock::time_point since, const std::function<bool()>& ready,
               std::chrono::milliseconds quiet, std::chrono::milliseconds timeout, bool need_output,
               Waiting waiting = Waiting::sleep);

// A floor for the bytes any writer needs to turn `before` into `after`:
// no encoder can do with fewer.  Counted so:
//  - a cell has changed when its character or its colours differ;
//  - the changed cells are written row by row, left to right; a character
//    costs its UTF-8 bytes, or one byte where the line-drawing set has it
//    (the switches to that set and back cost nothing here);
//  - a run of like cells (unchanged ones between included) costs the least
//    of writing them all, one and REP, or, for blanks, ECH, or EL when the
//    run reaches the row's end; the cursor is taken to be past the run;
//  - moving to the next changed cell is free when the cursor is already
//    there; otherwise it costs the shortest of CUP (CSI row;col H), the
//    moves along a row (CR, backspaces, CHA, CUF/CUB), those down or up a
//    column (VPA, line feeds, CUU/CUD) followed by one along the row, and,
//    on the same row, rewriting the unchanged cells in between;
//  - a colour change costs one SGR holding only what changes (3x/9x for the
//    foreground, 4x for the background, 5/25 for blink); the first cell
//    written finds the pen as it needs it;
//  - a visible cursor that must end elsewhere costs one more such move, and
//    showing or hiding it costs CSI ?25h/l.
// No attribute reset at the end is counted: nothing needs one.
std::size_t lower_bound_bytes(const Picture& before, const Picture& after);

// Median, 90th and 99th percentile (nearest rank) of a sample, in its units.
struct Spread {
  double median = 0, p90 = 0, p99 = 0;
  std::size_t n = 0;
};
Spread spread(std::vector<double> sample);

// Prints the results table, and keeps it in the file when one is named.
void publish(const std::string& table, const std::string& path);

}  // namespace sumwise::bench
