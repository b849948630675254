#include "bench/reference.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <queue>
#include <stdexcept>
#include <unordered_map>
#include <vector>

#include "platform/utf8.h"

namespace sumwise::bench {

namespace {

using Cell = PtyHarness::Cell;

// Code page 437's colour numbers run blue-green-red, SGR's red-green-blue.
constexpr int swap_rb(int c) { return (c & ~5) | ((c & 1) << 2) | ((c & 4) >> 2); }

char32_t glyph(const Cell& c) { return c.unicode == 0 ? U' ' : static_cast<char32_t>(c.unicode); }

bool same(const Cell& a, const Cell& b) { return glyph(a) == glyph(b) && a.attr == b.attr; }

bool blank(const Cell& c) { return glyph(c) == U' '; }

// The line-drawing character that shows exactly this glyph (the emulator
// shows the set's characters as these code points), or '\0'.
char line_drawing_of(char32_t c) {
  switch (c) {
    case U'\u2518': return 'j';
    case U'\u2510': return 'k';
    case U'\u250C': return 'l';
    case U'\u2514': return 'm';
    case U'\u253C': return 'n';
    case U'\u2500': return 'q';
    case U'\u251C': return 't';
    case U'\u2524': return 'u';
    case U'\u2534': return 'v';
    case U'\u252C': return 'w';
    case U'\u2502': return 'x';
    default: return '\0';
  }
}

const std::string TO_LINE_DRAWING = "\x1b(0", TO_TEXT = "\x1b(B";

std::string csi(int n, char final) {
  std::string s = "\x1b[";
  if (n != 1) s += std::to_string(n);
  return s + final;
}

// The attribute byte a pen shows (as the emulator's cells are read back).
std::uint8_t shown_attr(const Pen& p) {
  int fg = 7;
  if (p.fg >= 30 && p.fg <= 37) fg = swap_rb(p.fg - 30);
  if (p.fg >= 90 && p.fg <= 97) fg = swap_rb(p.fg - 90) | 8;
  if (p.bold && fg < 8) fg |= 8;
  int bg = 0;
  if (p.bg >= 40 && p.bg <= 47) bg = swap_rb(p.bg - 40);
  return static_cast<std::uint8_t>(fg | (bg << 4) | (p.blink ? 0x80 : 0));
}

int fg_code(std::uint8_t attr) { return ((attr & 8) != 0 ? 90 : 30) + swap_rb(attr & 7); }
int bg_code(std::uint8_t attr) { return 40 + swap_rb((attr >> 4) & 7); }

void add_param(std::string& params, int n) {
  if (!params.empty()) params += ';';
  params += std::to_string(n);
}

// The shortest SGR that makes the pen show `attr`, and the pen it leaves.
std::pair<std::string, Pen> sgr(const std::optional<Pen>& from, std::uint8_t attr) {
  if (from && shown_attr(*from) == attr) return {{}, *from};
  const bool blink = (attr & 0x80) != 0;
  // From a reset: only what differs from the default.
  Pen fresh_pen;
  std::string fresh = "0";
  if (blink) add_param(fresh, 5), fresh_pen.blink = true;
  if ((attr & 0x0F) != 7) add_param(fresh, fresh_pen.fg = fg_code(attr));
  if ((attr & 0x70) != 0) add_param(fresh, fresh_pen.bg = bg_code(attr));
  if (fresh == "0") fresh.clear();
  std::pair<std::string, Pen> best{"\x1b[" + fresh + "m", fresh_pen};
  if (!from) return best;
  Pen to = *from;
  std::string delta;
  const std::uint8_t now = shown_attr(*from);
  if (from->bold && (now & 0x0F) != (attr & 0x0F)) add_param(delta, 22), to.bold = false;
  if ((shown_attr(to) & 0x0F) != (attr & 0x0F)) add_param(delta, to.fg = fg_code(attr));
  if ((now & 0x70) != (attr & 0x70)) add_param(delta, to.bg = bg_code(attr));
  if (from->blink != blink) add_param(delta, blink ? 5 : 25), to.blink = blink;
  if (delta.size() < fresh.size()) best = {"\x1b[" + delta + "m", to};
  return best;
}

// Where the terminal's cursor is: a place, perhaps waiting to wrap, or not
// known at all.
struct Place {
  int row = -1, col = -1;  // 0-based; -1: not known
  bool pending = false;
};

std::string horizontal(int from, int to) {
  if (from == to) return {};
  std::string best = "\r" + (to == 0 ? std::string() : csi(to, 'C'));
  const auto offer = [&](std::string s) {
    if (s.size() < best.size()) best = std::move(s);
  };
  offer(csi(to + 1, 'G'));
  if (to > from) offer(csi(to - from, 'C'));
  if (to < from) {
    offer(csi(from - to, 'D'));
    if (from - to <= 4) offer(std::string(static_cast<std::size_t>(from - to), '\b'));
  }
  return best;
}

std::string vertical(int from, int to) {
  if (from == to) return {};
  std::string best = csi(to + 1, 'd');
  const auto offer = [&](std::string s) {
    if (s.size() < best.size()) best = std::move(s);
  };
  if (to > from) {
    offer(csi(to - from, 'B'));
    if (to - from <= 4) offer(std::string(static_cast<std::size_t>(to - from), '\n'));
  } else {
    offer(csi(from - to, 'A'));
  }
  return best;
}

// The shortest way from `at` to (row, col).  From a place that may be
// waiting to wrap, only a CR or an absolute move is sure.
std::string move(const Place& at, int row, int col) {
  if (at.row == row && at.col == col && !at.pending) return {};
  std::string best = "\x1b[";
  if (row != 0 || col != 0) best += std::to_string(row + 1);
  if (col != 0) best += ";" + std::to_string(col + 1);
  best += 'H';
  if (at.row < 0) return best;
  std::string relative;
  if (at.pending)
    relative = "\r" + vertical(at.row, row) + horizontal(0, col);
  else
    relative = vertical(at.row, row) + horizontal(at.col, col);
  return relative.size() < best.size() ? relative : best;
}

// The search.  A state is how far the cells have been written (every
// changed cell before index `i` done), whether the cursor waits to wrap
// after the cell before `i`, the pen and the character set (0 text, 1 line
// drawing, 2 not known).
struct Key {
  int i = 0;
  bool pending = false;
  int pen = -1;  // packed Pen, -1 not known
  int set = 2;
  friend bool operator==(const Key&, const Key&) = default;
};
struct KeyHash {
  std::size_t operator()(const Key& k) const {
    return std::hash<long long>()((static_cast<long long>(k.i) << 24) ^ (static_cast<long long>(k.pen) << 4) ^
                                  (k.pending ? 8 : 0) ^ k.set);
  }
};

int pack(const std::optional<Pen>& p) {
  if (!p) return -1;
  return p->fg | (p->bg << 8) | (p->bold ? 1 << 16 : 0) | (p->blink ? 1 << 17 : 0);
}
std::optional<Pen> unpack(int v) {
  if (v < 0) return std::nullopt;
  return Pen{v & 0xFF, (v >> 8) & 0xFF, (v & (1 << 16)) != 0, (v & (1 << 17)) != 0};
}

class Search {
 public:
  Search(const Picture& before, const Picture& after, const TermState& state)
      : after_(after), cols_(after.cols), n_(after.rows * after.cols), start_(state) {
    changed_.resize(static_cast<std::size_t>(n_));
    for (int i = 0; i < n_; ++i)
      changed_[static_cast<std::size_t>(i)] = !same(cell(before, i), cell(after, i));
    next_changed_.assign(static_cast<std::size_t>(n_ + 1), n_);
    for (int i = n_ - 1; i >= 0; --i)
      next_changed_[static_cast<std::size_t>(i)] =
          changed_[static_cast<std::size_t>(i)] ? i : next_changed_[static_cast<std::size_t>(i + 1)];
    if (state.row > 0) {
      start_place_ = {state.row - 1, state.col - 1, state.pending};
    }
    final_ = after.cursor;
    was_ = before.cursor;
  }

  std::string run() {
    const Key start{-1, false, pack(start_.pen), start_.line_drawing ? (*start_.line_drawing ? 1 : 0) : 2};
    relax(start, 0, -1, {});
    while (!queue_.empty()) {
      const auto [cost, id] = queue_.top();
      queue_.pop();
      if (cost != nodes_[static_cast<std::size_t>(id)].cost) continue;
      const Key k = nodes_[static_cast<std::size_t>(id)].key;
      if (k.i == GOAL) return path(id);
      expand(id, k, cost);
    }
    return {};  // not reached: the goal is always reachable
  }

 private:
  static constexpr int GOAL = std::numeric_limits<int>::max();

  struct Node {
    Key key;
    std::size_t cost = 0;
    int parent = -1;
    std::string bytes;  // of the edge from the parent
  };

  static const Cell& cell(const Picture& p, int i) { return p.cells[static_cast<std::size_t>(i)]; }
  [[nodiscard]] const Cell& want(int i) const { return cell(after_, i); }

  [[nodiscard]] Place place_of(const Key& k) const {
    if (k.i < 0) return start_place_;
    if (k.pending) return {(k.i - 1) / cols_, cols_ - 1, true};
    return {k.i / cols_, k.i % cols_, false};
  }

  void relax(const Key& k, std::size_t cost, int parent, std::string bytes) {
    auto [it, fresh] = index_.try_emplace(k, static_cast<int>(nodes_.size()));
    if (fresh) nodes_.push_back({k, std::numeric_limits<std::size_t>::max(), -1, {}});
    Node& node = nodes_[static_cast<std::size_t>(it->second)];
    if (cost >= node.cost) return;
    node.cost = cost;
    node.parent = parent;
    node.bytes = std::move(bytes);
    queue_.push({cost, it->second});
  }

  [[nodiscard]] std::string path(int id) const {
    std::vector<const std::string*> parts;
    for (int at = id; at >= 0; at = nodes_[static_cast<std::size_t>(at)].parent)
      parts.push_back(&nodes_[static_cast<std::size_t>(at)].bytes);
    std::string s;
    for (auto it = parts.rbegin(); it != parts.rend(); ++it) s += **it;
    return s;
  }

  // The cursor's last word: its place, visibility and shape.
  [[nodiscard]] std::string finish(const Place& at) const {
    std::string s;
    if (final_.visible) {
      s += move(at, final_.row - 1, final_.col - 1);
      if (was_.shape != final_.shape) {
        s += "\x1b[" + std::to_string(final_.shape == 1 ? 2 : final_.shape == 2 ? 4 : 6) + " q";
      }
    }
    if (final_.visible != was_.visible) s += final_.visible ? "\x1b[?25h" : "\x1b[?25l";
    return s;
  }

  // Moves from `at` to where the next changed cell at or after `from` is
  // begun: at it, or a few cells before it (to rewrite them), or at its
  // row's start; the goal when none is left.
  void jump(const Place& at, int from, const Key& k, std::size_t cost, int id, const std::string& prefix) {
    const int q = next_changed_[static_cast<std::size_t>(from)];
    if (q >= n_) {
      relax({GOAL, false, 0, 0}, cost + prefix.size() + finish(at).size(), id, prefix + finish(at));
      return;
    }
    std::array<int, 5> targets{q, q - 1, q - 2, q - 3, q - q % cols_};
    for (const int t : targets) {
      if (t < from || (t == from && k.i == from && !k.pending && prefix.empty())) continue;
      const std::string m = prefix + move(at, t / cols_, t % cols_);
      relax({t, false, k.pen, k.set}, cost + m.size(), id, m);
    }
  }

  void expand(int id, const Key& k, std::size_t cost) {
    const Place at = place_of(k);
    if (k.i < 0) {
      jump(at, 0, k, cost, id, {});
      return;
    }
    const int i = k.i;
    const int q = next_changed_[static_cast<std::size_t>(i)];
    if (q >= n_) {
      relax({GOAL, false, 0, 0}, cost + finish(at).size(), id, finish(at));
      return;
    }
    if (i < q) jump(at, i, k, cost, id, {});
    if (i >= n_ || q - i > 12) return;  // rewriting that far never pays

    const Cell& c = want(i);
    const auto [pen_bytes, pen] = sgr(unpack(k.pen), c.attr);
    const int packed = pack(pen);
    const bool at_row_end = i % cols_ == cols_ - 1;
    const std::string text = platform::utf8::encode(glyph(c));
    // The cell on its own, as text or in the line-drawing set.
    {
      const std::string b = (k.set == 0 ? "" : TO_TEXT) + pen_bytes + text;
      relax({i + 1, at_row_end, packed, 0}, cost + b.size(), id, b);
    }
    if (const char ld = line_drawing_of(glyph(c)); ld != '\0') {
      const std::string b = (k.set == 1 ? "" : TO_LINE_DRAWING) + pen_bytes + std::string(1, ld);
      relax({i + 1, at_row_end, packed, 1}, cost + b.size(), id, b);
    }
    // A run of cells like this one, on this row (a blank on its own is a
    // run too: ECH may erase it).
    int run = 1;
    while (i % cols_ + run < cols_ && same(want(i + run), c)) ++run;
    const auto worth = [&](int len) { return len == run || changed_[static_cast<std::size_t>(i + len - 1)]; };
    // REP repeats the character just written, where that is one byte (as
    // the program's encoder, since not every terminal repeats a UTF-8 one);
    // it stops short of the last column, where the emulator would leave the
    // wrap pending.
    const int longest = text.size() == 1 && start_.repeats ? std::min(run, cols_ - 1 - i % cols_) : 1;
    for (int len = 2; len <= longest; ++len) {
      if (!worth(len) && len != longest) continue;
      const std::string b = (k.set == 0 ? "" : TO_TEXT) + pen_bytes + text + csi(len - 1, 'b');
      relax({i + len, false, packed, 0}, cost + b.size(), id, b);
    }
    if (k.pending || !blank(c)) return;
    // Blanks erased: ECH (the cursor stays), or EL to the row's end.
    const Key erased{i, false, packed, k.set};
    for (int len = 1; len <= run; ++len) {
      if (!worth(len)) continue;
      jump(at, i + len, erased, cost, id, pen_bytes + csi(len, 'X'));
    }
    if (i % cols_ + run == cols_) jump(at, i + run, erased, cost, id, pen_bytes + "\x1b[K");
  }

  const Picture& after_;
  int cols_, n_;
  TermState start_;
  Place start_place_;
  PtyHarness::Cursor final_, was_;
  std::vector<bool> changed_;
  std::vector<int> next_changed_;
  std::vector<Node> nodes_;
  std::unordered_map<Key, int, KeyHash> index_;
  using Entry = std::pair<std::size_t, int>;
  std::priority_queue<Entry, std::vector<Entry>, std::greater<>> queue_;
};

}  // namespace

Picture blank_picture(int rows, int cols) {
  Picture p;
  p.rows = rows;
  p.cols = cols;
  p.cells.assign(static_cast<std::size_t>(rows * cols), Cell{});
  return p;
}

std::string reference_encoding(const Picture& before, const Picture& after, const TermState& state) {
  std::string best = Search(before, after, state).run();
  // Or clear it all and paint it afresh.
  Picture cleared = blank_picture(after.rows, after.cols);
  cleared.cursor = before.cursor;
  TermState home = state;
  home.row = home.col = 1;
  home.pending = false;
  home.pen = Pen{};
  std::string repaint = "\x1b[m\x1b[H\x1b[2J" + Search(cleared, after, home).run();
  return repaint.size() < best.size() ? repaint : best;
}

namespace {

// Calls `sequence(kind, params, final)` for each escape sequence in the
// bytes and `text(byte)` for each byte outside one; kind is '[' for CSI,
// '(' for a G0 designation, '\0' for anything else.
template <typename Sequence, typename Text>
void scan(std::string_view s, Sequence sequence, Text text) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\x1b' || i + 1 >= s.size()) {
      text(static_cast<unsigned char>(s[i]));
      continue;
    }
    const char kind = s[++i];
    if (kind == '[') {
      std::size_t j = i + 1;
      while (j < s.size() && (static_cast<unsigned char>(s[j]) < 0x40 || s[j] > 0x7E)) ++j;
      if (j >= s.size()) return;
      sequence('[', s.substr(i + 1, j - i - 1), s[j]);
      i = j;
    } else if (kind == '(' && i + 1 < s.size()) {
      sequence('(', std::string_view{}, s[++i]);
    } else if (kind == 'P' || kind == ']' || kind == '_' || kind == '^') {
      // A string: to ST or (for OSC) BEL.
      std::size_t j = i + 1;
      while (j < s.size() && s[j] != '\x07' && !(s[j] == '\x1b' && j + 1 < s.size() && s[j + 1] == '\\')) ++j;
      i = j < s.size() && s[j] == '\x1b' ? j + 1 : j;
    } else {
      sequence('\0', std::string_view{}, kind);
    }
  }
}

void apply_sgr(std::optional<Pen>& pen, std::string_view params) {
  std::vector<int> ps;
  int n = 0;
  bool any = false;
  for (const char ch : params) {
    if (ch == ';' || ch == ':') {
      ps.push_back(any ? n : 0);
      n = 0, any = false;
    } else if (ch >= '0' && ch <= '9') {
      n = n * 10 + (ch - '0'), any = true;
    } else {
      pen.reset();  // private or unknown: not followed
      return;
    }
  }
  ps.push_back(any ? n : 0);
  for (std::size_t j = 0; j < ps.size(); ++j) {
    const int p = ps[j];
    if (p == 0) {
      pen = Pen{};
      continue;
    }
    if (!pen) continue;  // a change to a pen not known leaves it not known
    if (p == 1)
      pen->bold = true;
    else if (p == 22)
      pen->bold = false;
    else if (p == 5)
      pen->blink = true;
    else if (p == 25)
      pen->blink = false;
    else if ((p >= 30 && p <= 37) || (p >= 90 && p <= 97))
      pen->fg = p;
    else if (p == 39)
      pen->fg = 0;
    else if (p >= 40 && p <= 47)
      pen->bg = p;
    else if (p == 49)
      pen->bg = 0;
    else if (p == 38 || p == 48 || (p >= 100 && p <= 107)) {
      pen.reset();
      return;
    }
  }
}

}  // namespace

TermState state_after(std::string_view output, const PtyHarness::Cursor& cursor, int cols) {
  TermState s;
  s.row = cursor.row;
  s.col = cursor.col;
  s.pending = cursor.col >= cols;
  s.cursor_visible = cursor.visible;
  s.pen = Pen{};  // as the emulator starts
  s.line_drawing = false;
  scan(
      output,
      [&](char kind, std::string_view params, char final) {
        if (kind == '[' && final == 'm') apply_sgr(s.pen, params);
        if (kind == '(') s.line_drawing = final == '0';
        if (kind == '\0' && final == 'c')
          s = TermState{cursor.row, cursor.col, s.pending, Pen{}, false, true};
      },
      [](unsigned char) {});
  return s;
}

bool keeps_line_drawing_rule(std::string_view bytes, bool designated) {
  bool line_drawing = designated, kept = true;
  scan(
      bytes,
      [&](char kind, std::string_view, char final) {
        if (kind == '(') line_drawing = final == '0';
      },
      [&](unsigned char b) {
        if (line_drawing && b >= 0x20 && !(b >= 0x5F && b <= 0x7E)) kept = false;
      });
  return kept;
}

Picture replay(const std::string& writer, std::string_view bytes, int rows, int cols) {
  if (bytes.find('\0') != std::string_view::npos || bytes.size() > 120'000)
    throw std::runtime_error("cannot replay these bytes through an argument");
  PtyHarness::Options o;
  o.rows = rows;
  o.cols = cols;
  o.args = {std::string(bytes)};
  PtyHarness pty(writer, o);
  if (!pty.wait_until([&] { return pty.bytes_received() >= bytes.size(); }, 10s))
    throw std::runtime_error("the frame writer wrote " + std::to_string(pty.bytes_received()) + " of " +
                             std::to_string(bytes.size()) + " bytes");
  return picture(pty);
}

std::string difference(const Picture& got, const Picture& want) {
  if (got.rows != want.rows || got.cols != want.cols) return "not the same size";
  for (int r = 1; r <= want.rows; ++r)
    for (int c = 1; c <= want.cols; ++c) {
      const Cell& g = got.at(r, c);
      const Cell& w = want.at(r, c);
      if (!same(g, w))
        return "cell " + std::to_string(r) + "," + std::to_string(c) + ": U+" + std::to_string(glyph(g)) +
               "/" + std::to_string(g.attr) + " instead of U+" + std::to_string(glyph(w)) + "/" +
               std::to_string(w.attr);
    }
  if (got.cursor.visible != want.cursor.visible) return "the cursor's visibility";
  if (want.cursor.visible && (got.cursor.row != want.cursor.row || got.cursor.col != want.cursor.col))
    return "the cursor at " + std::to_string(got.cursor.row) + "," + std::to_string(got.cursor.col) +
           " instead of " + std::to_string(want.cursor.row) + "," + std::to_string(want.cursor.col);
  if (want.cursor.visible && got.cursor.shape != want.cursor.shape) return "the cursor's shape";
  return {};
}

}  // namespace sumwise::bench
