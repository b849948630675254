#include "platform/terminal/encoder.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

#include "platform/cp437.h"
#include "platform/terminal/sequences.h"
#include "platform/utf8.h"

namespace sumwise::platform::terminal {

namespace {

// Code page 437's colour numbers run blue-green-red, SGR's red-green-blue.
constexpr int swap_rb(int c) { return (c & ~5) | ((c & 1) << 2) | ((c & 4) >> 2); }

// Which character set a glyph goes out in.  The line-drawing set holds its
// own characters and nothing else: terminals differ in what they show for
// any other byte written in it (blanks and digits included), so the set is
// left before each of them.
enum class Set { text, line_drawing };

struct Glyph {
  std::string bytes;
  Set set = Set::text;
  // A line-drawing glyph's UTF-8 form, where the locale has one: the choice
  // is then the cheaper of the two for the run it is in.
  std::string text;
};

// The line-drawing set's own characters.
constexpr bool in_line_drawing_set(char g) { return g >= 0x5F && g <= 0x7E; }

// The single-line box characters, the same glyphs in either form.
bool single_line(std::uint8_t ch) {
  switch (ch) {
    case 0xB3:
    case 0xB4:
    case 0xBF:
    case 0xC0:
    case 0xC1:
    case 0xC2:
    case 0xC3:
    case 0xC4:
    case 0xC5:
    case 0xD9:
    case 0xDA: return true;
    default: return false;
  }
}

char line_drawing_glyph(std::uint8_t ch, const Features& f) {
  const char name = cp437_line_drawing(ch);
  if (name == '\0') return '\0';
  const char g = f.line_drawing[static_cast<unsigned char>(name)];
  return in_line_drawing_set(g) ? g : '\0';
}

Glyph glyph_of(std::uint8_t ch, const Features& f) {
  if (f.utf8) {
    std::string u = utf8::encode(CP437_TO_UNICODE[ch]);
    if (f.line_drawing_in_utf8 && single_line(ch)) {
      const char g = line_drawing_glyph(ch, f);
      if (g != '\0') return {std::string(1, g), Set::line_drawing, u};
    }
    return {std::move(u), Set::text, {}};
  }
  if (const char g = line_drawing_glyph(ch, f); g != '\0') return {std::string(1, g), Set::line_drawing, {}};
  return {std::string(1, cp437_to_ascii(ch)), Set::text, {}};
}

std::string csi(int n, char final) {
  std::string s = "\x1b[";
  if (n != 1) s += std::to_string(n);
  s += final;
  return s;
}

void add_param(std::string& params, int n) {
  if (!params.empty()) params += ';';
  params += std::to_string(n);
}

std::string sgr(const std::optional<Pen>& from, const Pen& to) {
  if (from && *from == to) return {};
  // From nothing: a reset and what differs from the default.
  std::string fresh = "0";
  if (to.bold) add_param(fresh, 1);
  if (to.blink) add_param(fresh, 5);
  if (to.reverse) add_param(fresh, 7);
  if (to.fg != 0) add_param(fresh, to.fg);
  if (to.bg != 0) add_param(fresh, to.bg);
  if (fresh == "0") fresh.clear();
  if (!from) return "\x1b[" + fresh + "m";
  std::string delta;
  if (from->bold != to.bold) add_param(delta, to.bold ? 1 : 22);
  if (from->blink != to.blink) add_param(delta, to.blink ? 5 : 25);
  if (from->reverse != to.reverse) add_param(delta, to.reverse ? 7 : 27);
  if (from->fg != to.fg) add_param(delta, to.fg != 0 ? to.fg : 39);
  if (from->bg != to.bg) add_param(delta, to.bg != 0 ? to.bg : 49);
  return "\x1b[" + (delta.size() <= fresh.size() ? delta : fresh) + "m";
}

class Writer {
 public:
  Writer(Shown& shown, const Cells& wanted, const Features& f, const Layout& l)
      : s_(shown), wanted_(wanted), f_(f), l_(l) {}

  std::string out;

  void clear_all() {
    out += "\x1b[m\x1b[H\x1b[2J";
    s_.pen = Pen{};
    if (s_.line_drawing || !s_.valid) leave_line_drawing();
    s_.row = 0;
    s_.col = 0;
  }

  void leave_line_drawing() {
    out += f_.line_drawing_off;
    s_.line_drawing = false;
  }

  // Moves the cursor to terminal row r, column c (0-based) the shortest way.
  void move(int r, int c) {
    if (s_.row == r && s_.col == c) return;
    std::string best = "\x1b[";
    if (r != 0 || c != 0) best += std::to_string(r + 1);
    if (c != 0) best += ";" + std::to_string(c + 1);
    best += 'H';
    if (s_.row >= 0) {
      std::string vertical;
      if (r > s_.row) {
        const int d = r - s_.row;
        vertical = d <= 3 ? std::string(static_cast<std::size_t>(d), '\n') : csi(d, 'B');
      } else if (r < s_.row) {
        vertical = csi(s_.row - r, 'A');
      }
      // LF keeps the column (the output is not post-processed).
      const auto h = horizontal(r == s_.row ? r : -1, s_.col, c);
      if (h && vertical.size() + cost(*h) < best.size()) best = vertical + *h;
    }
    if (leaves_set(best)) s_.line_drawing = false;
    out += best;
    s_.row = r;
    s_.col = c;
  }

  // Which changed cells go out in the line-drawing set: the cheapest way
  // through them all, the set entered and left where that pays.  A cell
  // costs its bytes in the form it takes; a run of changed blanks in the set
  // costs ECH and, where more of the row changes, a move past it; text
  // cannot be in the set, nor a line without a UTF-8 form out of it.
  void plan() {
    constexpr int NEVER = 1 << 20;
    const int enter = static_cast<int>(f_.line_drawing_on.size());
    const int leave = static_cast<int>(f_.line_drawing_off.size());
    // The cheapest cost so far ending out of (0) or in (1) the set, and the
    // way each cell was taken, to walk back along.
    int cost[2] = {s_.line_drawing ? NEVER : 0, s_.line_drawing ? 0 : NEVER};
    std::vector<std::array<std::uint8_t, 2>> from;
    std::vector<int> order;
    int previous = -1;
    for (int dr = 0; dr < l_.rows; ++dr) {
      int last_changed = COLS - 1;
      while (last_changed >= 0 && !changed(dr, last_changed)) --last_changed;
      for (int dc = 0; dc <= last_changed; ++dc) {
        if (!changed(dr, dc)) continue;
        const int i = dr * COLS + dc;
        const Cell cell = want(dr, dc);
        const Glyph g = glyph_of(cell.ch, f_);
        // In the set, a cell costs `in` where the set was in use before it,
        // `entered` where it is entered for it: a blank in a run is free
        // only where the run's ECH has gone out already.
        int as_text = static_cast<int>(g.bytes.size()), in = NEVER, entered = NEVER;
        if (g.set == Set::line_drawing) {
          in = entered = 1;
          as_text = g.text.empty() ? NEVER : static_cast<int>(g.text.size());
        } else if (cell.ch == ' ' && f_.erase_chars && !pen_for(cell.attr, f_).reverse) {
          const bool run_goes_on = previous == i - 1 && dc > 0 && want(dr, dc - 1) == cell;
          int end = dc;
          while (end < last_changed && changed(dr, end + 1) && want(dr, end + 1) == cell) ++end;
          const int n = end - dc + 1;
          const std::size_t past = end == last_changed ? 0 : csi(n, 'C').size();
          entered = static_cast<int>(csi(n, 'X').size() + past);
          in = run_goes_on ? 0 : entered;
        }
        const int stay_out = cost[0], come_out = cost[1] + leave;
        const int stay_in = cost[1] + in, go_in = cost[0] + enter + entered;
        std::array<std::uint8_t, 2> way{};
        way[0] = stay_out <= come_out ? 0 : 1;
        way[1] = stay_in <= go_in ? 1 : 0;
        const int next_out = std::min(std::min(stay_out, come_out) + as_text, NEVER);
        const int next_in = std::min(std::min(stay_in, go_in), NEVER);
        cost[0] = next_out;
        cost[1] = next_in;
        from.push_back(way);
        order.push_back(i);
        previous = i;
      }
    }
    in_set_.fill(false);
    int state = cost[1] < cost[0] ? 1 : 0;
    for (std::size_t k = order.size(); k-- > 0;) {
      in_set_[static_cast<std::size_t>(order[k])] = state == 1;
      state = from[k][static_cast<std::size_t>(state)];
    }
  }

  // One cell of the display row dr (0-based), display column dc.
  void put(int dr, int dc, const Cell& cell) { put(dr, dc, cell, form_for(dr, dc, glyph_of(cell.ch, f_))); }

  void put(int dr, int dc, const Cell& cell, const Glyph& g) {
    set_pen(pen_for(cell.attr, f_));
    set_charset(g.set);
    out += g.bytes;
    s_.cells[cell_index(dr + 1, dc + 1)] = cell;
    advance(1);
  }

  // The cells from dc on in display row dr that are the same as dc's and are
  // to be drawn: blanks erased, others repeated, where that is shorter.
  // Returns how many cells it did, 0 if neither was shorter.
  int span(int dr, int dc, int last_changed) {
    const Cell cell = want(dr, dc);
    int n = 1;
    while (dc + n <= last_changed && want(dr, dc + n) == cell) ++n;
    // Only up to the last changed cell of the run.
    while (n > 1 && !changed(dr, dc + n - 1)) --n;
    const Pen pen = pen_for(cell.attr, f_);
    const int term_col = l_.left + dc;
    if (cell.ch == ' ' && !pen.reverse) {
      // Blanks written from inside the line-drawing set cost the way out of
      // it and, as a rule, the way back in.
      const int way_out = !s_.line_drawing ? 0 : planned_in_set(dr, dc) ? 6 : 3;
      const auto written = static_cast<std::size_t>(n + way_out);
      const bool to_end = term_col + n == l_.term_cols;
      if (f_.erase_line && to_end && 3 < written) {
        fill(dr, dc, n, pen, "\x1b[K");
        return n;
      }
      const std::string ech = csi(n, 'X');
      // ECH leaves the cursor where it was: count the move past the span,
      // unless nothing after it in the row changes.
      const std::size_t past = dc + n - 1 == last_changed ? 0 : csi(n, 'C').size();
      if (f_.erase_chars && ech.size() + past < written) {
        fill(dr, dc, n, pen, ech);
        return n;
      }
    }
    Glyph g = glyph_of(cell.ch, f_);
    // A run of one line in UTF-8 repeats for fewer bytes than the set takes
    // to enter and leave.
    if (g.set == Set::line_drawing && !g.text.empty() && !s_.line_drawing) g = {g.text, Set::text, {}};
    // REP repeats the last graphic character as the terminal received it;
    // a line-drawing one is not repeated alike everywhere.  It stops short
    // of the last column: libvterm takes a REP that leaves the cursor there
    // as one that leaves its wrap pending.
    n = std::min(n, l_.term_cols - 2 - term_col);
    if (f_.repeat && g.set != Set::line_drawing && n > 1) {
      const std::string rep = csi(n - 1, 'b');
      if (g.bytes.size() + rep.size() < g.bytes.size() * static_cast<std::size_t>(n)) {
        put(dr, dc, cell, g);
        out += rep;
        for (int i = 1; i < n; ++i) s_.cells[cell_index(dr + 1, dc + i + 1)] = cell;
        advance(n - 1);
        return n;
      }
    }
    return 0;
  }

  [[nodiscard]] Cell want(int dr, int dc) const { return visible(wanted_[cell_index(dr + 1, dc + 1)]); }
  [[nodiscard]] bool changed(int dr, int dc) const {
    return !s_.valid || s_.cells[cell_index(dr + 1, dc + 1)] != want(dr, dc);
  }

 private:
  void fill(int dr, int dc, int n, const Pen& pen, const std::string& bytes) {
    set_pen(pen);
    out += bytes;
    for (int i = 0; i < n; ++i) s_.cells[cell_index(dr + 1, dc + i + 1)] = want(dr, dc + i);
  }

  void set_pen(const Pen& pen) {
    out += sgr(s_.pen, pen);
    s_.pen = pen;
  }

  [[nodiscard]] bool planned_in_set(int dr, int dc) const {
    return in_set_[static_cast<std::size_t>(dr * COLS + dc)];
  }

  // The form a glyph with two goes out in, as planned.
  [[nodiscard]] Glyph form_for(int dr, int dc, Glyph g) const {
    if (g.set != Set::line_drawing || g.text.empty() || planned_in_set(dr, dc)) return g;
    return {std::move(g.text), Set::text, {}};
  }

  void set_charset(Set set) {
    if ((set == Set::line_drawing) == s_.line_drawing) return;
    out += set == Set::line_drawing ? f_.line_drawing_on : f_.line_drawing_off;
    s_.line_drawing = set == Set::line_drawing;
  }

  void advance(int n) {
    s_.col += n;
    // At the last column the cursor waits to wrap: where it is depends on
    // the terminal, so the next move is absolute.
    if (s_.col >= l_.term_cols) s_.col = -1;
  }

  // Only a rewritten gap leaves the line-drawing set (a move is all
  // controls), and only for text that comes next: what it costs to leave is
  // then no cost of the move.
  [[nodiscard]] bool leaves_set(const std::string& move) const {
    return s_.line_drawing && !f_.line_drawing_off.empty() && move.starts_with(f_.line_drawing_off);
  }
  [[nodiscard]] std::size_t cost(const std::string& move) const {
    return move.size() - (leaves_set(move) ? f_.line_drawing_off.size() : 0);
  }

  // The bytes that take the cursor from column `from` to `to` on its row
  // (`row` is the terminal row when the cells between may be rewritten, -1
  // when the move also changes rows).  Empty optional: no relative way.
  [[nodiscard]] std::optional<std::string> horizontal(int row, int from, int to) const {
    if (from == to && from >= 0) return std::string();
    std::optional<std::string> best;
    const auto offer = [&](std::string s) {
      if (!best || cost(s) < cost(*best)) best = std::move(s);
    };
    offer("\r" + (to == 0 ? std::string() : csi(to, 'C')));
    if (from < 0) return best;
    if (to > from) {
      offer(csi(to - from, 'C'));
      if (const auto gap = rewrite(row, from, to)) offer(*gap);
    } else if (to < from) {
      const int d = from - to;
      offer(d <= 3 ? std::string(static_cast<std::size_t>(d), '\b') : csi(d, 'D'));
    }
    return best;
  }

  // The gap's own cells sent again, when the pen already fits them all:
  // often shorter than a move over one or two cells.  Text in the gap leaves
  // the line-drawing set only where text comes after it too.
  [[nodiscard]] std::optional<std::string> rewrite(int row, int from, int to) const {
    if (row < 0 || !s_.valid || !s_.pen) return std::nullopt;
    const int dr = row - l_.top;
    if (dr < 0 || dr >= l_.rows || from < l_.left || to > l_.left + COLS || to - from > 4)
      return std::nullopt;
    if (const auto in_set = rewrite_in(dr, from, to, s_.line_drawing)) return in_set;
    if (!s_.line_drawing || to - l_.left >= COLS) return std::nullopt;
    const Cell next = want(dr, to - l_.left);
    const Glyph next_glyph = form_for(dr, to - l_.left, glyph_of(next.ch, f_));
    if (next.ch == ' ' || next_glyph.set != Set::text) return std::nullopt;
    if (const auto text = rewrite_in(dr, from, to, false)) return f_.line_drawing_off + *text;
    return std::nullopt;
  }

  // The gap's cells as written in the set or out of it; empty where a cell
  // does not fit.
  [[nodiscard]] std::optional<std::string> rewrite_in(int dr, int from, int to, bool line_drawing) const {
    std::string s;
    for (int c = from; c < to; ++c) {
      const Cell cell = s_.cells[cell_index(dr + 1, c - l_.left + 1)];
      const Glyph g = glyph_of(cell.ch, f_);
      if (pen_for(cell.attr, f_) != *s_.pen) return std::nullopt;
      const bool in_set = g.set == Set::line_drawing;
      const bool as_text = !line_drawing && in_set && !g.text.empty();
      if (in_set != line_drawing && !as_text) return std::nullopt;
      s += as_text ? g.text : g.bytes;
    }
    return s;
  }

  Shown& s_;
  const Cells& wanted_;
  const Features& f_;
  const Layout& l_;
  std::array<bool, static_cast<std::size_t>(ROWS* COLS)> in_set_{};
};

void put_cursor(Writer& w, Shown& shown, const Cursor& cursor, const Features& f, const Layout& l) {
  const bool visible = cursor.shape != CursorShape::hidden && cursor.row >= 1 && cursor.row <= l.rows &&
                       cursor.col >= 1 && cursor.col <= COLS;
  if (visible) w.move(l.top + cursor.row - 1, l.left + cursor.col - 1);
  const CursorShape shape = visible ? cursor.shape : CursorShape::hidden;
  if (shown.cursor == shape) return;
  if (shape == CursorShape::hidden) {
    w.out += f.cursor_hide;
  } else {
    if (shown.cursor.value_or(CursorShape::hidden) == CursorShape::hidden) {
      // Once the whole of cnorm has gone (xterm's also stops the blinking),
      // the inverse of a plain civis shows it again.
      if (shown.shown_once && f.cursor_hide == seq::CURSOR_HIDE &&
          f.cursor_show.ends_with(seq::CURSOR_SHOW)) {
        w.out += seq::CURSOR_SHOW;
      } else {
        w.out += f.cursor_show;
        shown.shown_once = true;
        shown.shape.reset();  // cnorm may set a shape of its own (the console's does)
      }
    }
    if (shown.shape != shape) {
      const bool block = shape == CursorShape::block;
      if (f.cursor_shapes == CursorShapes::decscusr) {
        w.out += seq::cursor_style(block ? seq::STEADY_BLOCK : seq::STEADY_UNDERLINE);
      }
      if (f.cursor_shapes == CursorShapes::linux_console) {
        w.out += block ? seq::CONSOLE_CURSOR_BLOCK : seq::CONSOLE_CURSOR_UNDERLINE;
      }
      shown.shape = shape;
    }
  }
  shown.cursor = shape;
}

std::string framed(std::string bytes, const Features& f) {
  if (bytes.empty() || !f.sync) return bytes;
  return std::string(seq::SYNC_BEGIN) + bytes + std::string(seq::SYNC_END);
}

}  // namespace

Layout layout_for(int term_rows, int term_cols) {
  Layout l;
  l.term_rows = std::max(term_rows, 1);
  l.term_cols = std::max(term_cols, 1);
  if (term_cols < COLS || term_rows < ROWS - 1) {
    l.rows = 0;
    return l;
  }
  l.rows = std::min(term_rows, ROWS);
  l.top = (term_rows - l.rows) / 2;
  l.left = (term_cols - COLS) / 2;
  return l;
}

Cell visible(Cell cell) {
  if (shows_nothing(cell)) cell.ch = ' ';
  if (cell.ch == 0) cell.ch = ' ';
  return cell;
}

Pen pen_for(std::uint8_t attr, const Features& f) {
  const int fg = attr & 0x0F;
  const int bg = (attr >> 4) & 0x07;
  Pen p;
  p.blink = (attr & 0x80) != 0 && f.blink;
  switch (f.colours) {
    case Colours::sixteen:
      p.fg = ((fg & 8) != 0 ? 90 : 30) + swap_rb(fg & 7);
      p.bg = 40 + swap_rb(bg);
      break;
    case Colours::eight:
      p.fg = 30 + swap_rb(fg & 7);
      p.bg = 40 + swap_rb(bg);
      p.bold = (fg & 8) != 0 && f.bold;
      break;
    case Colours::none:
      p.reverse = bg != 0 && f.reverse;
      p.bold = (fg & 8) != 0 && f.bold;
      break;
  }
  return p;
}

std::string encode(Shown& shown, const Cells& wanted, const Cursor& cursor, const Features& f,
                   const Layout& l) {
  if (l.rows == 0) return encode_notice(shown, f, l);
  Writer w(shown, wanted, f, l);
  if (!shown.valid || shown.notice) {
    shown.valid = false;
    shown.notice = false;
    w.clear_all();
  }
  w.plan();
  for (int dr = 0; dr < l.rows; ++dr) {
    int last_changed = -1;
    for (int dc = COLS - 1; dc >= 0 && last_changed < 0; --dc) {
      if (w.changed(dr, dc)) last_changed = dc;
    }
    for (int dc = 0; dc <= last_changed;) {
      if (!w.changed(dr, dc)) {
        ++dc;
        continue;
      }
      w.move(l.top + dr, l.left + dc);
      if (const int n = w.span(dr, dc, last_changed); n > 0) {
        dc += n;
        continue;
      }
      w.put(dr, dc, w.want(dr, dc));
      ++dc;
    }
  }
  shown.valid = true;
  put_cursor(w, shown, cursor, f, l);
  return framed(std::move(w.out), f);
}

std::string encode_notice(Shown& shown, const Features& f, const Layout& l) {
  if (shown.notice) return {};
  static const Cells none{};
  Writer w(shown, none, f, l);
  w.clear_all();
  const std::string_view text = SMALL_NOTICE;
  const int n = std::min(static_cast<int>(text.size()), l.term_cols);
  w.move((l.term_rows - 1) / 2, (l.term_cols - n) / 2);
  w.out += text.substr(0, static_cast<std::size_t>(n));
  shown.col = -1;  // perhaps at the last column
  if (shown.cursor != CursorShape::hidden) w.out += f.cursor_hide;
  shown.cursor = CursorShape::hidden;
  shown.valid = false;
  shown.notice = true;
  return framed(std::move(w.out), f);
}

}  // namespace sumwise::platform::terminal
