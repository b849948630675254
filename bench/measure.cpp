#include "bench/measure.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace sumwise::bench {

Picture picture(const PtyHarness& pty) {
  Picture p;
  p.rows = pty.rows();
  p.cols = pty.cols();
  p.cells.reserve(static_cast<std::size_t>(p.rows * p.cols));
  for (int r = 1; r <= p.rows; ++r)
    for (int c = 1; c <= p.cols; ++c) p.cells.push_back(pty.cell(r, c));
  p.cursor = pty.cursor();
  return p;
}

namespace {

bool same_cell(const PtyHarness::Cell& a, const PtyHarness::Cell& b) {
  const auto ch = [](std::uint32_t u) { return u == 0 ? std::uint32_t{' '} : u; };
  return ch(a.unicode) == ch(b.unicode) && a.attr == b.attr;
}

std::size_t digits(int n) { return std::to_string(n).size(); }

std::size_t utf8_length(std::uint32_t u) {
  if (u == 0 || u < 0x80) return 1;
  if (u < 0x800) return 2;
  if (u < 0x10000) return 3;
  return 4;
}

// CSI row;col H, shortened as terminals allow.
std::size_t cup_length(int row, int col) {
  if (row == 1 && col == 1) return 3;              // CSI H
  if (col == 1) return 3 + digits(row);            // CSI r H
  return 4 + digits(row) + digits(col);            // CSI r ; c H
}

// CSI n X for the relative moves (CUU, CUD, CUF, CUB), the count left out for 1.
std::size_t relative_length(int n) { return n == 1 ? 3 : 3 + digits(n); }

// The shortest of the usual ways of moving the cursor: CUP; CR, backspaces,
// CHA (CSI c G) and CUF/CUB along a row; VPA (CSI r d), line feeds and
// CUU/CUD down or up a column, followed by a move along the row.
std::size_t move_length(int from_row, int from_col, int row, int col) {
  if (from_row == row && from_col == col) return 0;
  const auto along = [&](int from, int to) -> std::size_t {
    if (from == to) return 0;
    std::size_t best = to == 1 ? 1 : 3 + digits(to);  // CR or CHA
    if (to > from) best = std::min(best, relative_length(to - from));
    else best = std::min({best, static_cast<std::size_t>(from - to), relative_length(from - to)});
    return best;
  };
  std::size_t best = cup_length(row, col);
  if (from_row == row) return std::min(best, along(from_col, col));
  const int down = row - from_row;
  std::size_t vertical = 3 + digits(row);  // VPA
  if (down > 0) vertical = std::min({vertical, static_cast<std::size_t>(down), relative_length(down)});
  else vertical = std::min(vertical, relative_length(-down));
  return std::min(best, vertical + along(from_col, col));
}

std::size_t sgr_length(std::uint8_t from, std::uint8_t to) {
  std::size_t params = 0, chars = 0;
  if ((from & 0x0F) != (to & 0x0F)) ++params, chars += 2;  // 3x or 9x
  if ((from & 0x70) != (to & 0x70)) ++params, chars += 2;  // 4x
  if ((from & 0x80) != (to & 0x80)) ++params, chars += (to & 0x80) != 0 ? 1 : 2;
  if (params == 0) return 0;
  return 3 + chars + (params - 1);  // CSI ... m with separators
}

}  // namespace

bool same_cells(const Picture& a, const Picture& b) {
  if (a.rows != b.rows || a.cols != b.cols) return false;
  for (std::size_t i = 0; i < a.cells.size(); ++i)
    if (!same_cell(a.cells[i], b.cells[i])) return false;
  return true;
}

std::size_t lower_bound_bytes(const Picture& before, const Picture& after) {
  std::size_t n = 0;
  // Where the next written cell would go: the cursor, to begin with.
  int cur_row = before.cursor.row, cur_col = before.cursor.col;
  std::optional<std::uint8_t> pen;
  const auto write = [&](const PtyHarness::Cell& cell) {
    if (pen) n += sgr_length(*pen, cell.attr);
    pen = cell.attr;
    n += utf8_length(cell.unicode);
  };
  for (int r = 1; r <= after.rows; ++r) {
    for (int c = 1; c <= after.cols; ++c) {
      if (same_cell(before.at(r, c), after.at(r, c))) continue;
      if (cur_row != r || cur_col != c) {
        const std::uint8_t need = after.at(r, c).attr;
        std::size_t jump = move_length(cur_row, cur_col, r, c);
        if (cur_row == r && cur_col < c) {
          // Or rewrite the unchanged cells in between, pen changes included.
          std::size_t rewrite = 0;
          std::optional<std::uint8_t> p = pen;
          for (int g = cur_col; g < c; ++g) {
            const auto& cell = after.at(r, g);
            if (p) rewrite += sgr_length(*p, cell.attr);
            p = cell.attr;
            rewrite += utf8_length(cell.unicode);
          }
          const std::size_t via_jump = jump + (pen ? sgr_length(*pen, need) : 0);
          if (rewrite + sgr_length(*p, need) < via_jump) {
            n += rewrite;
            pen = p;
            jump = 0;
          }
        }
        n += jump;
      }
      write(after.at(r, c));
      cur_row = r;
      cur_col = c + 1;
    }
  }
  if (after.cursor.visible) n += move_length(cur_row, cur_col, after.cursor.row, after.cursor.col);
  if (after.cursor.visible != before.cursor.visible) n += 6;
  return n;
}

Settled settle(PtyHarness& pty, Clock::time_point since, const std::function<bool()>& ready,
               std::chrono::milliseconds quiet, std::chrono::milliseconds timeout, bool need_output,
               Waiting waiting) {
  const std::size_t start = pty.bytes_received();
  std::size_t seen = start;
  Settled s;
  s.last_byte = since;
  for (;;) {
    // Sleeping in poll() costs a wake-up after each arrival (tens of
    // microseconds, milliseconds on a loaded machine); spinning does not.
    pty.pump(waiting == Waiting::spin ? 0ms : 1ms);
    const auto now = Clock::now();
    if (pty.bytes_received() != seen) {
      seen = pty.bytes_received();
      s.last_byte = now;
      continue;
    }
    if ((!need_output || seen != start) && now - s.last_byte >= quiet && ready()) {
      s.ok = true;
      break;
    }
    if (now - since > timeout) break;
  }
  s.bytes = seen - start;
  return s;
}

Spread spread(std::vector<double> sample) {
  Spread s;
  s.n = sample.size();
  if (sample.empty()) return s;
  std::sort(sample.begin(), sample.end());
  const std::size_t n = sample.size();
  s.median = n % 2 == 1 ? sample[n / 2] : (sample[n / 2 - 1] + sample[n / 2]) / 2;
  const auto rank = static_cast<std::size_t>(std::ceil(0.99 * static_cast<double>(n)));
  s.p99 = sample[std::max<std::size_t>(rank, 1) - 1];
  return s;
}

}  // namespace sumwise::bench
