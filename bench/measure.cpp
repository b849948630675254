#include "bench/measure.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>

#include "platform/cp437.h"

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

namespace {

// A cell's character at its cheapest: one byte where the line-drawing set
// has it (the switches to and from that set are not counted).
std::size_t glyph_length(const PtyHarness::Cell& cell) {
  if (platform::cp437_line_drawing(cell.ch) != '\0') return 1;
  return utf8_length(cell.unicode);
}

bool blank(const PtyHarness::Cell& cell) { return cell.unicode == 0 || cell.unicode == ' '; }

}  // namespace

std::size_t lower_bound_bytes(const Picture& before, const Picture& after) {
  std::size_t n = 0;
  // Where the next written cell would go: the cursor, to begin with.
  int cur_row = before.cursor.row, cur_col = before.cursor.col;
  std::optional<std::uint8_t> pen;
  for (int r = 1; r <= after.rows; ++r) {
    for (int c = 1; c <= after.cols; ++c) {
      if (same_cell(before.at(r, c), after.at(r, c))) continue;
      const PtyHarness::Cell& cell = after.at(r, c);
      // The run of cells like this one, unchanged ones between included,
      // up to the last changed one: REP, ECH or EL may cover it whole.
      int last = c;
      for (int j = c + 1; j <= after.cols && same_cell(after.at(r, j), cell); ++j) {
        if (!same_cell(before.at(r, j), after.at(r, j))) last = j;
      }
      if (cur_row != r || cur_col != c) {
        std::size_t jump = move_length(cur_row, cur_col, r, c);
        if (cur_row == r && cur_col < c) {
          // Or rewrite the unchanged cells in between, pen changes included.
          std::size_t rewrite = 0;
          std::optional<std::uint8_t> p = pen;
          for (int g = cur_col; g < c; ++g) {
            const auto& between = after.at(r, g);
            if (p) rewrite += sgr_length(*p, between.attr);
            p = between.attr;
            rewrite += glyph_length(between);
          }
          const std::size_t via_jump = jump + (pen ? sgr_length(*pen, cell.attr) : 0);
          if (rewrite + sgr_length(*p, cell.attr) < via_jump) {
            n += rewrite;
            pen = p;
            jump = 0;
          }
        }
        n += jump;
      }
      if (pen) n += sgr_length(*pen, cell.attr);
      pen = cell.attr;
      const auto k = static_cast<std::size_t>(last - c + 1);
      const std::size_t g = glyph_length(cell);
      std::size_t run = k * g;
      if (k > 1) run = std::min(run, g + relative_length(static_cast<int>(k) - 1));  // REP
      if (blank(cell)) {
        run = std::min(run, relative_length(static_cast<int>(k)));  // ECH
        if (last == after.cols) run = std::min<std::size_t>(run, 3);  // EL
      }
      n += run;
      cur_row = r;
      cur_col = last + 1;  // as if an erase had moved it too: a floor, not a plan
      c = last;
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
  const auto at = [&](double q) {
    const auto rank = static_cast<std::size_t>(std::ceil(q * static_cast<double>(n)));
    return sample[std::max<std::size_t>(rank, 1) - 1];
  };
  s.p90 = at(0.90);
  s.p99 = at(0.99);
  return s;
}

void publish(const std::string& table, const std::string& path) {
  std::cout << table << std::flush;
  if (path.empty()) return;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path) << table;
  std::cerr << "written to " << path << "\n";
}

}  // namespace sumwise::bench
