#include "platform/terminal/encoder.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <charconv>
#include <string_view>
#include <utility>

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
enum class Set : std::uint8_t { text, line_drawing };

// A glyph's few bytes, kept in place in one aligned word: a frame copies
// glyphs thousands of times, and a copy of an odd size stalls the loads of
// it that follow.
class alignas(4) Bytes {
 public:
  Bytes() = default;
  explicit Bytes(std::string_view s) : n_(static_cast<std::uint8_t>(std::min(s.size(), b_.size()))) {
    std::copy_n(s.data(), n_, b_.data());
  }
  [[nodiscard]] std::string_view view() const { return {b_.data(), n_}; }
  [[nodiscard]] std::size_t size() const { return n_; }
  [[nodiscard]] bool empty() const { return n_ == 0; }

 private:
  std::array<char, 3> b_{};  // a code page 437 glyph is at most 3 bytes of UTF-8
  std::uint8_t n_ = 0;
};

struct Glyph {
  Bytes bytes;
  Set set = Set::text;
  // A line-drawing glyph's UTF-8 form, where the locale has one: the choice
  // is then the cheaper of the two for the run it is in.
  Bytes text;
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
    const Bytes u(utf8::encode(CP437_TO_UNICODE[ch]));
    if (f.line_drawing_in_utf8 && single_line(ch)) {
      const char g = line_drawing_glyph(ch, f);
      if (g != '\0') return {Bytes({&g, 1}), Set::line_drawing, u};
    }
    return {u, Set::text, {}};
  }
  if (const char g = line_drawing_glyph(ch, f); g != '\0') return {Bytes({&g, 1}), Set::line_drawing, {}};
  const char a = cp437_to_ascii(ch);
  return {Bytes({&a, 1}), Set::text, {}};
}

// A number in decimal, put straight on the end: the encoder writes
// thousands of them a frame.
void append_number(std::string& s, int n) {
  std::array<char, 12> d{};
  const auto r = std::to_chars(d.data(), d.data() + d.size(), n);
  s.append(d.data(), r.ptr);
}

std::string csi(int n, char final) {
  std::string s = "\x1b[";
  if (n != 1) append_number(s, n);
  s += final;
  return s;
}

// The moves, each made one way: to terminal row r, column c (0-based); down
// (d > 0) or up rows; to a row's start and on to column `to`; back d columns.
std::string cursor_to(int r, int c) {
  std::string s = "\x1b[";
  if (r != 0 || c != 0) append_number(s, r + 1);
  if (c != 0) {
    s += ';';
    append_number(s, c + 1);
  }
  s += 'H';
  return s;
}
std::string rows_by(int d) {
  if (d > 0) return d <= 3 ? std::string(static_cast<std::size_t>(d), '\n') : csi(d, 'B');
  return d < 0 ? csi(-d, 'A') : std::string();
}
std::string from_row_start(int to) { return "\r" + (to == 0 ? std::string() : csi(to, 'C')); }
std::string back_by(int d) { return d <= 3 ? std::string(static_cast<std::size_t>(d), '\b') : csi(d, 'D'); }

// How many digits n has in decimal (n >= 0).
std::size_t digits(int n) {
  std::size_t d = 1;
  for (int v = n; v >= 10; v /= 10) ++d;
  return d;
}

// The length of csi(n, final), without making it.
int csi_size(int n) { return 3 + (n != 1 ? static_cast<int>(digits(n)) : 0); }

// An SGR's parameters, written in place: the encoder weighs one for every
// run of blanks.
class Params {
 public:
  void add(int n) {
    if (n_ > 0) b_[n_++] = ';';
    n_ = static_cast<std::size_t>(std::to_chars(b_.data() + n_, b_.data() + b_.size(), n).ptr - b_.data());
  }
  [[nodiscard]] std::string_view view() const { return {b_.data(), n_}; }

 private:
  std::array<char, 32> b_{};  // five numbers of at most three digits
  std::size_t n_ = 0;
};

std::string sgr(const std::optional<Pen>& from, const Pen& to) {
  if (from && *from == to) return {};
  // From nothing: a reset and what differs from the default.
  Params fresh;
  fresh.add(0);
  if (to.bold) fresh.add(1);
  if (to.blink) fresh.add(5);
  if (to.reverse) fresh.add(7);
  if (to.fg != 0) fresh.add(to.fg);
  if (to.bg != 0) fresh.add(to.bg);
  std::string_view chosen = fresh.view() == "0" ? std::string_view() : fresh.view();
  Params delta;
  if (from) {
    if (from->bold != to.bold) delta.add(to.bold ? 1 : 22);
    if (from->blink != to.blink) delta.add(to.blink ? 5 : 25);
    if (from->reverse != to.reverse) delta.add(to.reverse ? 7 : 27);
    if (from->fg != to.fg) delta.add(to.fg != 0 ? to.fg : 39);
    if (from->bg != to.bg) delta.add(to.bg != 0 ? to.bg : 49);
    if (delta.view().size() <= chosen.size()) chosen = delta.view();
  }
  std::string out = "\x1b[";
  out += chosen;
  out += 'm';
  return out;
}

// Where the cursor is and what is in use there: the state a way on starts
// from, the terminal's own or one an update would leave.
struct At {
  int row = -1, col = -1;
  bool wrap_pending = false;
  std::optional<Pen> pen;
  bool line_drawing = false;
};

class Writer {
 public:
  Writer(Shown& shown, const Cells& wanted, const Features& f, const Layout& l) : s_(shown), f_(f), l_(l) {
    for (std::size_t i = 0; i < wanted.size(); ++i) wanted_[i] = visible(wanted[i]);
    out.reserve(s_.valid ? 256 : 4096);
  }

  std::string out;

  // Clears the terminal, in the terminal's own colours or, with `fill`, in
  // that attribute's background: the cells so cleared are then shown as
  // they should be, and only the others are drawn.
  void clear_all(std::optional<std::uint8_t> fill) {
    const Pen p = fill ? pen(*fill) : Pen{};
    out += fill ? sgr(std::nullopt, p) : "\x1b[m";
    out += "\x1b[H\x1b[2J";
    s_.pen = p;
    if (s_.line_drawing || !s_.valid) leave_line_drawing();
    s_.row = 0;
    s_.col = 0;
    s_.wrap_pending = false;
    cleared_ = true;
    if (fill) {
      s_.cells.fill(Cell{' ', *fill});
      s_.valid = true;
    }
  }

  void leave_line_drawing() {
    out += f_.line_drawing_off;
    s_.line_drawing = false;
  }

  // Where the cursor ends once the cells are drawn, where it shows.
  std::optional<std::pair<int, int>> last;

  // Moves the cursor to terminal row r, column c (0-based) the shortest way;
  // `glyph_next`: a glyph in the pen and set in use is written next.
  void move(int r, int c, bool glyph_next = false) {
    if (there(r, c)) return;
    const At at = here();
    std::string m;
    if (at.line_drawing) {
      m = way(at, r, c, glyph_next);
    } else {
      // Out of the set only the way chosen is made: the one way() would make.
      m = spelled(plain_way(at, r, c, glyph_next), at, r, c);
      assert(m == way(at, r, c, glyph_next));  // (in the builds the tests run)
    }
    if (leaves_set(s_.line_drawing, m)) s_.line_drawing = false;
    out += m;
    s_.row = r;
    s_.col = c;
    s_.wrap_pending = false;
  }

  [[nodiscard]] bool there(int r, int c) const { return s_.row == r && s_.col == c; }

  // Whether the changed cell at display row dr, column dc goes out in the
  // pen and set in use, with nothing sent before its glyph.
  [[nodiscard]] bool fits(int dr, int dc) const { return fits(here(), dr, dc); }

  // Which changed cells go out in the line-drawing set: the cheapest way
  // through them all, the set entered and left where that pays.  A cell
  // costs its bytes in the form it takes; a run of changed blanks in the set
  // costs ECH and, where more of the row changes, a move past it; text
  // cannot be in the set, nor a line without a UTF-8 form out of it.
  void plan() {
    // A frame drawn afresh is nearly all changes: a look over its glyphs
    // first costs far less than planning them, and often finds no choice.
    if (cleared_ && !any_choice()) return;
    constexpr int NEVER = 1 << 20;
    const int enter = static_cast<int>(f_.line_drawing_on.size());
    const int leave = static_cast<int>(f_.line_drawing_off.size());
    // The cheapest cost so far ending out of (0) or in (1) the set, and the
    // way each cell was taken, to walk back along.
    int cost[2] = {s_.line_drawing ? NEVER : 0, s_.line_drawing ? 0 : NEVER};
    auto& from = planned_;  // the way, by cell
    int previous = -1;
    int run_end = -1;  // the last changed cell of the blank run a cell is in
    for (int dr = 0; dr < l_.rows; ++dr) {
      const int last_changed = last_changed_in(dr);
      for (int dc = 0; dc <= last_changed; ++dc) {
        if (!changed(dr, dc)) continue;
        const int i = dr * COLS + dc;
        const Cell cell = want(dr, dc);
        const Glyph& g = glyph(cell.ch);
        // In the set, a cell costs `in` where the set was in use before it,
        // `entered` where it is entered for it: a blank in a run is free
        // only where the run's ECH has gone out already.
        int as_text = static_cast<int>(g.bytes.size()), in = NEVER, entered = NEVER;
        if (g.set == Set::line_drawing) {
          in = entered = 1;
          as_text = g.text.empty() ? NEVER : static_cast<int>(g.text.size());
        } else if (cell.ch == ' ' && f_.erase_chars && !pen(cell.attr).reverse) {
          // A run goes on to the same last cell: it is found once per run.
          const bool run_goes_on = previous == i - 1 && dc > 0 && want(dr, dc - 1) == cell;
          if (!run_goes_on) {
            run_end = dc;
            while (run_end < last_changed && changed(dr, run_end + 1) && want(dr, run_end + 1) == cell)
              ++run_end;
          }
          // ECH over the rest of the run, and a move past it as long.
          const int n = run_end - dc + 1;
          entered = csi_size(n) * (run_end == last_changed ? 1 : 2);
          in = run_goes_on ? 0 : entered;
        }
        const int stay_out = cost[0], come_out = cost[1] + leave;
        const int stay_in = cost[1] + in, go_in = cost[0] + enter + entered;
        from[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(
            (stay_out <= come_out ? 0 : 1) | (stay_in <= go_in ? 2 : 0) | ON_THE_WAY);
        const int next_out = std::min(std::min(stay_out, come_out) + as_text, NEVER);
        const int next_in = std::min(std::min(stay_in, go_in), NEVER);
        cost[0] = next_out;
        cost[1] = next_in;
        previous = i;
      }
    }
    // Back along the same cells, last first.
    int state = cost[1] < cost[0] ? 1 : 0;
    for (std::size_t i = from.size(); i-- > 0;) {
      if ((from[i] & ON_THE_WAY) == 0) continue;
      if (state == 1) from[i] |= IN_SET;
      state = (from[i] >> state) & 1;
    }
  }

  // Whether any glyph wanted has two forms, the set's and a UTF-8 one:
  // only those have a form to plan.
  [[nodiscard]] bool any_choice() const {
    std::array<bool, 256> seen{};
    for (const Cell c : wanted_) seen[c.ch] = true;
    for (std::size_t ch = 0; ch < seen.size(); ++ch) {
      if (!seen[ch]) continue;
      const Glyph& g = glyph(static_cast<std::uint8_t>(ch));
      if (g.set == Set::line_drawing && !g.text.empty()) return true;
    }
    return false;
  }

  // One cell of the display row dr (0-based), display column dc.
  void put(int dr, int dc, const Cell& cell) { put(dr, dc, cell, form_for(dr, dc, glyph(cell.ch))); }

  void put(int dr, int dc, const Cell& cell, const Glyph& g) {
    set_pen(pen(cell.attr));
    set_charset(g.set);
    if (const std::string_view b = g.bytes.view(); b.size() == 1)
      out.push_back(b[0]);  // most glyphs: no call to append for one byte
    else
      out += b;
    s_.cells[cell_index(dr + 1, dc + 1)] = cell;
    advance(1);
  }

  // A changed blank at display row dr, column dc and the changed blanks
  // like it after it in the row: erased (ECH, or EL to the row's end),
  // written, or repeated (perhaps over unchanged blanks beyond, to land
  // nearer the next change), whichever costs least together with the way on
  // to the next change.  Where the cursor is on the row before it with only
  // the same blanks between, the run may begin there instead of moving.
  // Returns how many cells from dc it did; 0 for a cell that is no blank.
  int blanks(int dr, int dc, int last_changed) {
    const Cell cell = want(dr, dc);
    if (cell.ch != ' ') return 0;
    const Pen pen = this->pen(cell.attr);
    int end = dc;  // the run's last changed cell
    for (int k = dc + 1; k <= last_changed && want(dr, k) == cell; ++k) {
      if (changed(dr, k)) end = k;
    }
    int stop = end;  // the run's last cell, changed or not
    while (stop + 1 < COLS && want(dr, stop + 1) == cell) ++stop;
    int starts[2] = {dc, dc};
    if (const int at = s_.col - l_.left; s_.row == l_.top + dr && s_.col >= 0 && at >= 0 && at < dc) {
      bool same = true;
      for (int k = at; k < dc && same; ++k) same = s_.cells[cell_index(dr + 1, k + 1)] == cell;
      if (same) starts[1] = at;
    }
    // Whichever way is taken, these cells are the run's from now on: the
    // ways on are worked out with them as they will be.
    for (int k = dc; k <= end; ++k) s_.cells[cell_index(dr + 1, k + 1)] = cell;
    enum Kind { erase_line, erase_chars, written, repeated };
    struct Option {
      Kind kind;
      int start, len;
      std::size_t cost;
    };
    std::optional<Option> best;
    const std::pair<int, int> next = next_change(dr, end);
    const int nr = next.first, nc = next.second;
    // The options differ only in where the run begins and where it leaves
    // the cursor: what depends on nothing else is worked out once.
    const At now = here();
    const std::size_t pen_cost = sgr(now.pen, pen).size();
    const bool next_in_set = nr >= 0 && form_for(nr, nc, glyph(want(nr, nc).ch)).set == Set::line_drawing;
    // The way on from where a run leaves the cursor, by that place (the
    // erasing options leave it alike).
    std::array<std::pair<At, std::size_t>, 4> ways_on;
    std::size_t known_ways = 0;
    const auto way_on = [&](const At& after) {
      for (std::size_t i = 0; i < known_ways; ++i) {
        const At& at = ways_on[i].first;
        if (at.col == after.col && at.wrap_pending == after.wrap_pending &&
            at.line_drawing == after.line_drawing)
          return ways_on[i].second;
      }
      std::size_t cost = 0;
      if (nr >= 0) {
        const Weighed on = weigh(after, l_.top + nr, l_.left + nc, fits(after, nr, nc));
        cost += on.length;
        // And the set the next glyph goes out in, entered or left for it.
        if (want(nr, nc).ch != ' ' && next_in_set != (after.line_drawing && !on.leaves))
          cost += (next_in_set ? f_.line_drawing_on : f_.line_drawing_off).size();
      } else if (last) {
        cost += weigh(after, last->first, last->second, false).length;
      }
      if (known_ways < ways_on.size()) ways_on[known_ways++] = {after, cost};
      return cost;
    };
    for (const int st : starts) {
      const int term_col = l_.left + st;
      // The way to the run's start, with glyphs to be written there or not.
      std::optional<Weighed> ways_to[2];
      // False where the option costs no less than the best before its way
      // on is counted: a longer repeat, costing more, is then no better.
      const auto offer = [&](Kind kind, int len, std::size_t body) {
        const bool glyphs = kind == written || kind == repeated;
        std::optional<Weighed>& to = ways_to[glyphs ? 1 : 0];
        if (!to) to = weigh(now, l_.top + dr, term_col, glyphs && now.pen == pen && !now.line_drawing);
        At after{l_.top + dr, term_col, false, pen, now.line_drawing && !to->leaves};
        std::size_t cost = to->length + pen_cost + body;
        if (glyphs) {
          if (after.line_drawing) cost += f_.line_drawing_off.size();
          after.line_drawing = false;
          after.col += len;
          if (after.col >= l_.term_cols) after = {after.row, -1, true, pen, false};
        }
        if (best && cost >= best->cost) return false;
        cost += way_on(after);
        if (!best || cost < best->cost) best = Option{kind, st, len, cost};
        return true;
      };
      const int n = end - st + 1;
      if (!pen.reverse && f_.erase_line && stop == COLS - 1 && l_.left + COLS == l_.term_cols) {
        offer(erase_line, COLS - st, 3);
      }
      if (!pen.reverse && f_.erase_chars) offer(erase_chars, n, static_cast<std::size_t>(csi_size(n)));
      offer(written, n, static_cast<std::size_t>(n));
      // REP stops short of the last column: libvterm takes a REP that
      // leaves the cursor there as one that leaves its wrap pending.
      const int longest = std::min(stop - st + 1, l_.term_cols - 2 - term_col);
      for (int len = std::max(n, 2); f_.repeat && len <= longest; ++len) {
        if (!offer(repeated, len, 1 + static_cast<std::size_t>(csi_size(len - 1)))) break;
      }
    }
    const Option o = *best;
    move(l_.top + dr, l_.left + o.start, (o.kind == written || o.kind == repeated) && fits(dr, o.start));
    set_pen(pen);
    if (o.kind == erase_line || o.kind == erase_chars) {
      out += o.kind == erase_line ? "\x1b[K" : csi(o.len, 'X');
    } else {
      set_charset(Set::text);
      out +=
          o.kind == written ? std::string(static_cast<std::size_t>(o.len), ' ') : " " + csi(o.len - 1, 'b');
    }
    for (int k = o.start; k < o.start + o.len; ++k) s_.cells[cell_index(dr + 1, k + 1)] = cell;
    if (o.kind == written || o.kind == repeated) advance(o.len);
    return end + 1 - dc;
  }

  // A run of a glyph from dc on in display row dr, repeated where that is
  // shorter than writing it.  Returns how many cells it did, 0 if it did not.
  int span(int dr, int dc, int last_changed) {
    const Cell cell = want(dr, dc);
    int n = 1;
    while (dc + n <= last_changed && want(dr, dc + n) == cell) ++n;
    // Only up to the last changed cell of the run.
    while (n > 1 && !changed(dr, dc + n - 1)) --n;
    const int term_col = l_.left + dc;
    const Glyph& g = glyph(cell.ch);
    // REP repeats the last graphic character, but alike everywhere only
    // where that is one byte, as terminfo's rep names it (some terminals
    // repeat no UTF-8 character), and out of the line-drawing set.  It stops
    // short of the last column, as above.
    n = std::min(n, l_.term_cols - 2 - term_col);
    if (f_.repeat && g.set != Set::line_drawing && g.bytes.size() == 1 && n > 1) {
      const std::string rep = csi(n - 1, 'b');
      if (1 + rep.size() < static_cast<std::size_t>(n)) {
        put(dr, dc, cell, g);
        out += rep;
        for (int i = 1; i < n; ++i) s_.cells[cell_index(dr + 1, dc + i + 1)] = cell;
        advance(n - 1);
        return n;
      }
    }
    return 0;
  }

  [[nodiscard]] Cell want(int dr, int dc) const { return wanted_[cell_index(dr + 1, dc + 1)]; }
  [[nodiscard]] const Cells& wanted() const { return wanted_; }
  // The last changed cell of display row dr, -1 for none.
  [[nodiscard]] int last_changed_in(int dr) const {
    int dc = COLS - 1;
    while (dc >= 0 && !changed(dr, dc)) --dc;
    return dc;
  }
  [[nodiscard]] bool changed(int dr, int dc) const {
    return !s_.valid || s_.cells[cell_index(dr + 1, dc + 1)] != want(dr, dc);
  }

 private:
  [[nodiscard]] At here() const { return {s_.row, s_.col, s_.wrap_pending, s_.pen, s_.line_drawing}; }

  [[nodiscard]] bool fits(const At& at, int dr, int dc) const {
    const Cell cell = want(dr, dc);
    const Glyph g = form_for(dr, dc, glyph(cell.ch));
    return at.pen == pen(cell.attr) && (g.set == Set::line_drawing) == at.line_drawing;
  }

  // The next changed cell after display row dr, column dc, in the order the
  // cells go out; -1 for none.
  [[nodiscard]] std::pair<int, int> next_change(int dr, int dc) const {
    for (int r = dr, c = dc + 1; r < l_.rows; ++r, c = 0) {
      for (; c < COLS; ++c) {
        if (changed(r, c)) return {r, c};
      }
    }
    return {-1, -1};
  }

  // What a way is weighed by: its length, and whether it leaves the
  // line-drawing set.  Out of the set, where it cannot leave it, its length
  // is worked out without making it: ways are weighed far more often than
  // they are sent.
  struct Weighed {
    std::size_t length;
    bool leaves;
  };
  [[nodiscard]] Weighed weigh(const At& at, int r, int c, bool glyph_next) const {
    if (!at.line_drawing) {
      const std::size_t n = plain_way(at, r, c, glyph_next).length;
      assert(n == way(at, r, c, glyph_next).size());  // (in the builds the tests run)
      return {n, false};
    }
    const std::string w = way(at, r, c, glyph_next);
    return {w.size(), leaves_set(true, w)};
  }

  // A way for `at` out of the line-drawing set, where every way costs its
  // length: the choices way() makes, in the same order, weighed without
  // making any of them.  spelled() then makes only the one chosen.
  struct PlainWay {
    enum class Across : std::uint8_t { none, from_start, forward, rewritten, back };
    bool absolute = false;  // CUP; else the rows first, then across
    Across across = Across::none;
    std::size_t length = 0;
  };
  [[nodiscard]] PlainWay plain_way(const At& at, int r, int c, bool glyph_next) const {
    using Across = PlainWay::Across;
    PlainWay w;
    if (at.row == r && at.col == c) return w;
    if (glyph_next && at.wrap_pending && f_.auto_margins && r == at.row + 1 && c == 0) return w;
    w.absolute = true;
    w.length = 3 + (r != 0 || c != 0 ? digits(r + 1) : 0) + (c != 0 ? 1 + digits(c + 1) : 0);
    if (at.row < 0) return w;
    std::size_t vertical = 0;
    if (r > at.row) {
      const int d = r - at.row;
      vertical = static_cast<std::size_t>(d <= 3 ? d : csi_size(d));
    } else if (r < at.row) {
      vertical = static_cast<std::size_t>(csi_size(at.row - r));
    }
    const int from = at.col;
    Across across = Across::none;
    std::size_t h = 0;
    if (from != c || from < 0) {
      across = Across::from_start;
      h = 1 + static_cast<std::size_t>(c == 0 ? 0 : csi_size(c));
      const auto offer = [&](Across a, std::size_t n) {
        if (n < h) across = a, h = n;
      };
      if (from >= 0 && c > from) {
        offer(Across::forward, static_cast<std::size_t>(csi_size(c - from)));
        std::size_t n = 0;
        if (rewritable(at, r, c) &&
            each_rewritten(*at.pen, r - l_.top, from, c, false, [&](std::string_view b) { n += b.size(); }))
          offer(Across::rewritten, n);
      } else if (from >= 0 && c < from) {
        const int d = from - c;
        offer(Across::back, static_cast<std::size_t>(d <= 3 ? d : csi_size(d)));
      }
    }
    if (vertical + h < w.length) {
      w.absolute = false;
      w.across = across;
      w.length = vertical + h;
    }
    return w;
  }

  // The bytes of a way plain_way() chose.
  [[nodiscard]] std::string spelled(const PlainWay& w, const At& at, int r, int c) const {
    using Across = PlainWay::Across;
    if (w.length == 0) return {};
    if (w.absolute) return cursor_to(r, c);
    std::string s = rows_by(r - at.row);
    switch (w.across) {
      case Across::none: break;
      case Across::from_start: s += from_row_start(c); break;
      case Across::forward: s += csi(c - at.col, 'C'); break;
      case Across::rewritten:
        each_rewritten(*at.pen, r - l_.top, at.col, c, false, [&](std::string_view b) { s += b; });
        break;
      case Across::back: s += back_by(at.col - c); break;
    }
    return s;
  }

  // The bytes that take the cursor from `at` to terminal row r, column c
  // (0-based), the shortest way.  A wrap pending at the row above takes it
  // to the row's start for nothing, where a glyph is written next and
  // nothing before it.
  [[nodiscard]] std::string way(const At& at, int r, int c, bool glyph_next) const {
    if (at.row == r && at.col == c) return {};
    if (glyph_next && at.wrap_pending && f_.auto_margins && r == at.row + 1 && c == 0) return {};
    std::string best = cursor_to(r, c);
    if (at.row >= 0) {
      const std::string vertical = rows_by(r - at.row);
      // LF keeps the column (the output is not post-processed), so the
      // cells between may be rewritten on the row arrived at as well.
      const auto h = horizontal(at, r, c);
      if (h && vertical.size() + cost(at, *h) < best.size()) best = vertical + *h;
    }
    return best;
  }

  void set_pen(const Pen& pen) {
    if (s_.pen == pen) return;  // as sgr() would say, without a call for each cell
    out += sgr(s_.pen, pen);
    s_.pen = pen;
  }

  [[nodiscard]] bool planned_in_set(int dr, int dc) const {
    return (planned_[static_cast<std::size_t>(dr * COLS + dc)] & IN_SET) != 0;
  }

  // The form a glyph with two goes out in, as planned.
  [[nodiscard]] Glyph form_for(int dr, int dc, const Glyph& g) const {
    if (g.set != Set::line_drawing || g.text.empty() || planned_in_set(dr, dc)) return g;
    return {g.text, Set::text, {}};
  }

  // A glyph as glyph_of() has it and a pen as pen_for() has it, each worked
  // out once per update, where it is first wanted.
  [[nodiscard]] const Glyph& glyph(std::uint8_t ch) const {
    if (!glyph_known_[ch]) {
      glyphs_[ch] = glyph_of(ch, f_);
      glyph_known_[ch] = true;
    }
    return glyphs_[ch];
  }
  [[nodiscard]] const Pen& pen(std::uint8_t attr) const {
    if (!pen_known_[attr]) {
      pens_[attr] = pen_for(attr, f_);
      pen_known_[attr] = true;
    }
    return pens_[attr];
  }

  void set_charset(Set set) {
    if ((set == Set::line_drawing) == s_.line_drawing) return;
    out += set == Set::line_drawing ? f_.line_drawing_on : f_.line_drawing_off;
    s_.line_drawing = set == Set::line_drawing;
  }

  void advance(int n) {
    s_.col += n;
    // At the last column the cursor waits to wrap: where it is depends on
    // the terminal, so the next move is absolute, or the next glyph is
    // written where the wrap takes it.
    if (s_.col >= l_.term_cols) {
      s_.col = -1;
      s_.wrap_pending = true;
    }
  }

  // Only a rewritten gap leaves the line-drawing set (a move is all
  // controls), and only for text that comes next: what it costs to leave is
  // then no cost of the move.
  [[nodiscard]] bool leaves_set(bool line_drawing, const std::string& move) const {
    return line_drawing && !f_.line_drawing_off.empty() && move.starts_with(f_.line_drawing_off);
  }
  [[nodiscard]] std::size_t cost(const At& at, const std::string& move) const {
    return move.size() - (leaves_set(at.line_drawing, move) ? f_.line_drawing_off.size() : 0);
  }

  // The bytes that take the cursor from `at`'s column to `to` on terminal
  // row `row`, where it is or arrives.  Empty optional: no relative way.
  [[nodiscard]] std::optional<std::string> horizontal(const At& at, int row, int to) const {
    const int from = at.col;
    if (from == to && from >= 0) return std::string();
    std::optional<std::string> best;
    const auto offer = [&](std::string s) {
      if (!best || cost(at, s) < cost(at, *best)) best = std::move(s);
    };
    offer(from_row_start(to));
    if (from < 0) return best;
    if (to > from) {
      offer(csi(to - from, 'C'));
      if (const auto gap = rewrite(at, row, to)) offer(*gap);
    } else if (to < from) {
      offer(back_by(from - to));
    }
    return best;
  }

  // The gap's own cells sent again, when the pen already fits them all:
  // often shorter than a move over one or two cells.  Text in the gap leaves
  // the line-drawing set only where text comes after it too.
  [[nodiscard]] std::optional<std::string> rewrite(const At& at, int row, int to) const {
    if (!rewritable(at, row, to)) return std::nullopt;
    const int from = at.col, dr = row - l_.top;
    if (const auto in_set = rewrite_in(*at.pen, dr, from, to, at.line_drawing)) return in_set;
    if (!at.line_drawing || to - l_.left >= COLS) return std::nullopt;
    const Cell next = want(dr, to - l_.left);
    const Glyph next_glyph = form_for(dr, to - l_.left, glyph(next.ch));
    if (next.ch == ' ' || next_glyph.set != Set::text) return std::nullopt;
    if (const auto text = rewrite_in(*at.pen, dr, from, to, false)) return f_.line_drawing_off + *text;
    return std::nullopt;
  }

  // Whether the gap from `at` to column `to` of terminal row `row` is short
  // enough, and on the display, to be sent again.
  [[nodiscard]] bool rewritable(const At& at, int row, int to) const {
    const int from = at.col, dr = row - l_.top;
    return s_.valid && at.pen && dr >= 0 && dr < l_.rows && from >= l_.left && to <= l_.left + COLS &&
           to - from <= 4;
  }

  // The gap's cells as written in the set or out of it; empty where a cell
  // does not fit.
  [[nodiscard]] std::optional<std::string> rewrite_in(const Pen& pen, int dr, int from, int to,
                                                      bool line_drawing) const {
    std::string s;
    if (!each_rewritten(pen, dr, from, to, line_drawing, [&](std::string_view b) { s += b; }))
      return std::nullopt;
    return s;
  }

  // Gives `take` each cell's bytes of the gap in turn, as written in the set
  // or out of it; false, at the first, where a cell does not fit.
  template <class Take>
  bool each_rewritten(const Pen& pen, int dr, int from, int to, bool line_drawing, Take&& take) const {
    for (int c = from; c < to; ++c) {
      const Cell cell = s_.cells[cell_index(dr + 1, c - l_.left + 1)];
      const Glyph& g = glyph(cell.ch);
      if (this->pen(cell.attr) != pen) return false;
      const bool in_set = g.set == Set::line_drawing;
      const bool as_text = !line_drawing && in_set && !g.text.empty();
      if (in_set != line_drawing && !as_text) return false;
      take((as_text ? g.text : g.bytes).view());
    }
    return true;
  }

  Shown& s_;
  bool cleared_ = false;  // the update began with a clear
  Cells wanted_;          // as visible() shows them, worked out once
  const Features& f_;
  const Layout& l_;
  // By cell, as plan() leaves it: bit 0 the state the way out of the set
  // came from, bit 1 the way in's, then whether the cell is on the way and
  // whether it goes out in the set.  A byte a cell: a first frame's stack
  // pages are page faults.
  static constexpr std::uint8_t ON_THE_WAY = 4, IN_SET = 8;
  std::array<std::uint8_t, static_cast<std::size_t>(ROWS* COLS)> planned_{};
  mutable std::array<Glyph, 256> glyphs_;
  mutable std::array<bool, 256> glyph_known_{};
  mutable std::array<Pen, 256> pens_;
  mutable std::array<bool, 256> pen_known_{};
};

bool cursor_shows(const Cursor& cursor, const Layout& l) {
  return cursor.shape != CursorShape::hidden && cursor.row >= 1 && cursor.row <= l.rows && cursor.col >= 1 &&
         cursor.col <= COLS;
}

void put_cursor(Writer& w, Shown& shown, const Cursor& cursor, const Features& f, const Layout& l) {
  const bool visible = cursor_shows(cursor, l);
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

// The attribute the commonest blanks of `wanted` (as visible() has them) are
// in, where clearing in its background leaves them all drawn: the terminal
// clears in the pen's background, the display fills the terminal, and the
// pen is no reverse one (a clear does not reverse).  Empty where that does
// not hold: a plain clear.
std::optional<std::uint8_t> clear_fill(const Cells& wanted, const Features& f, const Layout& l) {
  if (!f.erase_display || l.top != 0 || l.left != 0 || l.term_cols != COLS || l.term_rows != l.rows)
    return std::nullopt;
  std::array<int, 256> blanks{};
  for (int r = 1; r <= l.rows; ++r) {
    for (int c = 1; c <= COLS; ++c) {
      const Cell cell = wanted[cell_index(r, c)];
      if (cell.ch == ' ') ++blanks[cell.attr];
    }
  }
  std::optional<std::uint8_t> best;
  for (int a = 0; a < 256; ++a) {
    if (blanks[static_cast<std::size_t>(a)] == 0 || pen_for(static_cast<std::uint8_t>(a), f).reverse)
      continue;
    if (!best || blanks[static_cast<std::size_t>(a)] > blanks[*best]) best = static_cast<std::uint8_t>(a);
  }
  return best;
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
    w.clear_all(clear_fill(w.wanted(), f, l));
  }
  if (cursor_shows(cursor, l)) w.last = {l.top + cursor.row - 1, l.left + cursor.col - 1};
  w.plan();
  for (int dr = 0; dr < l.rows; ++dr) {
    const int last_changed = w.last_changed_in(dr);
    for (int dc = 0; dc <= last_changed;) {
      if (!w.changed(dr, dc)) {
        ++dc;
        continue;
      }
      if (const int n = w.blanks(dr, dc, last_changed); n > 0) {
        dc += n;
        continue;
      }
      // (fits() worked out only where there is a way to go)
      if (!w.there(l.top + dr, l.left + dc)) w.move(l.top + dr, l.left + dc, w.fits(dr, dc));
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
  w.clear_all(std::nullopt);
  const std::string_view text = SMALL_NOTICE;
  const int n = std::min(static_cast<int>(text.size()), l.term_cols);
  w.move((l.term_rows - 1) / 2, (l.term_cols - n) / 2);
  w.out += text.substr(0, static_cast<std::size_t>(n));
  shown.col = -1;  // perhaps at the last column
  shown.wrap_pending = false;
  if (shown.cursor != CursorShape::hidden) w.out += f.cursor_hide;
  shown.cursor = CursorShape::hidden;
  shown.valid = false;
  shown.notice = true;
  return framed(std::move(w.out), f);
}

}  // namespace sumwise::platform::terminal
