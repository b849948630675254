#include "shell/words.h"

#include <stdexcept>
#include <string_view>
#include <variant>

#include "drills/digit_font.h"
#include "drills/operations.h"
#include "screen/screen.h"
#include "screens/drill_screens.h"
#include "screens/level_screen.h"
#include "screens/title_screen.h"

namespace sumwise::words {

using platform::cell_index;
using platform::Cells;
using platform::graphics::Voice;
using platform::graphics::Words;

namespace {

std::string text_at(const Cells& cells, int row, int first, int last) {
  std::string out;
  for (int c = first; c <= last; ++c) out += static_cast<char>(cells[cell_index(row, c)].ch);
  return out;
}

std::uint8_t attr_at(const Cells& cells, int row, int col) { return cells[cell_index(row, col)].attr; }

// The text without the blanks around it, and runs of blanks inside made one:
// the screens pad their texts to line them up, which means nothing aloud.
std::string spoken(std::string_view text) {
  std::string out;
  bool blank = false;
  for (const char c : text) {
    if (c == ' ' || c == '\0') {
      blank = !out.empty();
      continue;
    }
    if (blank) out += ' ';
    blank = false;
    out += c;
  }
  return out;
}

// A message as it stands on the screen, only without its centring.
std::string trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return std::string(text.substr(first, text.find_last_not_of(' ') - first + 1));
}

struct Drill {
  const screens::DrillLook& look;
  const drills::Operation& op;
  std::string_view name;  // as the title menu's item is said
  std::string_view sign;  // the operator said between the numbers
};

const std::array<Drill, 4>& all_drills() {
  static const std::array<Drill, 4> drills{{
      {screens::ADDITION_LOOK, drills::ADDITION_DRILL, "Addition", "plus"},
      {screens::SUBTRACTION_LOOK, drills::SUBTRACTION_DRILL, "Subtraction", "minus"},
      {screens::MULTIPLY_LOOK, drills::MULTIPLY_DRILL, "Multiplication", "times"},
      {screens::DIVISION_LOOK, drills::DIVISION_DRILL, "Division", "divided by"},
  }};
  return drills;
}

const Drill* drill_shown(const Cells& cells) {
  for (const Drill& d : all_drills()) {
    const int first = d.look.box_col + 1;
    if (text_at(cells, 4, first, first + static_cast<int>(d.look.title.size()) - 1) == d.look.title)
      return &d;
  }
  return nullptr;
}

// --- Where the screens put what is read: looked up in their descriptions,
// so that it is read where the screen draws it.  A description without it
// fails to compile here.

// Cells of a display row, from a display column on.
struct Span {
  int row, col, width;
  friend constexpr bool operator==(const Span&, const Span&) = default;
};

// An item's place on the display: a window's items count from its corner.
constexpr Span placed(const screen::ScreenDesc& d, int row, int col, int width) {
  const screen::Placement at = screen::place_frame(d.frame);
  return {at.row + row - 1, at.col + col - 1, width};
}

constexpr Span text_item(const screen::ScreenDesc& d, std::string_view text) {
  for (const screen::Item& item : d.items) {
    if (!std::holds_alternative<screen::Text>(item)) continue;
    const auto& t = std::get<screen::Text>(item);
    if (t.text == text) return placed(d, t.row, t.col, static_cast<int>(t.text.size()));
  }
  throw std::logic_error("the screen has no such text");
}

constexpr Span display_item(const screen::ScreenDesc& d, std::string_view name) {
  for (const screen::Item& item : d.items) {
    if (std::holds_alternative<screen::DisplayTextItem>(item)) {
      const auto& t = std::get<screen::DisplayTextItem>(item);
      if (t.name == name) return placed(d, t.row, t.col, t.width);
    }
    if (std::holds_alternative<screen::DisplayNumberItem>(item)) {
      const auto& n = std::get<screen::DisplayNumberItem>(item);
      if (n.name == name) return placed(d, n.row, n.col, n.picture.width);
    }
  }
  throw std::logic_error("the screen has no such display item");
}

constexpr std::uint8_t fixed_attr(const std::optional<screen::Colour>& c) {
  if (!c || c->from != screen::Colour::From::fixed) throw std::logic_error("the colour is not a fixed one");
  return c->attr;
}

// A numeric entry field, and the colour it shows in while it is edited.
struct Entry {
  Span at;
  std::uint8_t edited;
};
constexpr Entry entry_bound_to(const screen::ScreenDesc& d, std::string_view name) {
  for (const screen::Item& item : d.items) {
    if (!std::holds_alternative<screen::EntryField>(item)) continue;
    const auto& e = std::get<screen::EntryField>(item);
    if (e.bind == name && e.picture)
      return {placed(d, e.row, e.col, e.picture->width), fixed_attr(e.selected)};
  }
  throw std::logic_error("the screen has no such entry field");
}

// A menu of four items one above another, alike in column and width, and
// the colour the highlighted one shows in.
struct Menu {
  std::array<int, 4> rows;
  int col, width;
  std::uint8_t chosen;
};
constexpr Menu menu_bound_to(const screen::ScreenDesc& d, std::string_view name) {
  for (std::size_t i = 0; i < d.items.size(); ++i) {
    if (!std::holds_alternative<screen::MenuField>(d.items[i]) ||
        std::get<screen::MenuField>(d.items[i]).bind != name)
      continue;
    Menu m{};
    for (std::size_t k = 0; k < m.rows.size(); ++k) {
      if (i + 1 + k >= d.items.size() || !std::holds_alternative<screen::MenuItem>(d.items[i + 1 + k]))
        throw std::logic_error("the menu has fewer than four items");
      const auto& item = std::get<screen::MenuItem>(d.items[i + 1 + k]);
      const Span at = placed(d, item.row, item.col, static_cast<int>(item.text.size()));
      if (k > 0 && (at.col != m.col || at.width != m.width || fixed_attr(item.selected) != m.chosen))
        throw std::logic_error("the menu's items are not alike");
      m.rows[k] = at.row;
      m.col = at.col;
      m.width = at.width;
      m.chosen = fixed_attr(item.selected);
    }
    return m;
  }
  throw std::logic_error("the screen has no such menu");
}

std::string text_at(const Cells& cells, const Span& s) {
  return text_at(cells, s.row, s.col, s.col + s.width - 1);
}

// The highlighted one of a menu's four items ("n of 4"); none when no item
// shows the highlight.
struct MenuRead {
  int item;  // 1 to 4
  std::string text;
};
std::optional<MenuRead> highlighted(const Cells& cells, const Menu& m) {
  for (std::size_t i = 0; i < m.rows.size(); ++i) {
    bool all = true;
    for (int c = m.col; c < m.col + m.width && all; ++c) all = attr_at(cells, m.rows[i], c) == m.chosen;
    if (all) return MenuRead{static_cast<int>(i) + 1, text_at(cells, {m.rows[i], m.col, m.width})};
  }
  return std::nullopt;
}

std::string of_four(std::string_view what, int item) {
  return std::string(what) + ", " + std::to_string(item) + " of 4";
}

// --- The title screen

constexpr Span TITLE = text_item(screens::TITLE_SCREEN, screens::TITLE_TEXT);
constexpr Menu OPERATIONS = menu_bound_to(screens::TITLE_SCREEN, "MENU_TEXT");

bool title_shown(const Cells& cells) { return text_at(cells, TITLE) == screens::TITLE_TEXT; }

void describe_title(const Cells& cells, Words& w) {
  const auto item = highlighted(cells, OPERATIONS);
  if (!item) return;
  // Each item begins " X - ", X the operation's letter.
  const char letter = item->text.size() > 1 ? item->text[1] : ' ';
  for (const Drill& d : all_drills()) {
    if (d.name.front() == letter) w.of(Voice::screen) = "Choose an operation: " + of_four(d.name, item->item);
  }
}

// --- The level window

constexpr Span HEADING = text_item(screens::LEVEL_SCREEN, screens::LEVEL_HEADING);
constexpr Span BOX_TOP = text_item(screens::LEVEL_SCREEN, screens::view(screens::level_detail::TOP));
constexpr Menu LEVELS = menu_bound_to(screens::LEVEL_SCREEN, "LEVEL_MENU_TEXT");
constexpr Span PROMPT = display_item(screens::LEVEL_SCREEN, "PROMPT");
constexpr Entry NUMBER = entry_bound_to(screens::LEVEL_SCREEN, "ONE_NUMBER");
constexpr Span WARNING = display_item(screens::LEVEL_SCREEN, "WARNING");

bool level_window_shown(const Cells& cells) {
  return text_at(cells, BOX_TOP) == screens::view(screens::level_detail::TOP) &&
         text_at(cells, HEADING) == screens::LEVEL_HEADING;
}

void describe_level_window(const Cells& cells, Words& w) {
  if (const auto item = highlighted(cells, LEVELS)) {
    w.of(Voice::screen) = std::string(screens::LEVEL_HEADING) + " " + of_four(spoken(item->text), item->item);
  } else {
    w.of(Voice::screen) = spoken(text_at(cells, PROMPT));
  }
  // The number shows only while it is edited: otherwise it is in one colour on itself.
  if (attr_at(cells, NUMBER.at.row, NUMBER.at.col) == NUMBER.edited) {
    w.of(Voice::answer) = spoken(text_at(cells, NUMBER.at));
  }
  w.of(Voice::message) = spoken(text_at(cells, WARNING));
}

// --- The drill screens

// The message and score lines, where all four drill screens have them.
constexpr Span MESSAGE = display_item(screens::ADDITION_SCREEN, screens::DRILL_MESSAGE);
constexpr Span SCORE = display_item(screens::ADDITION_SCREEN, screens::DRILL_SCORE);
constexpr Span PROBLEMS = display_item(screens::ADDITION_SCREEN, screens::DRILL_PROBLEMS);

constexpr bool lines_as_addition(const screen::ScreenDesc& d) {
  return display_item(d, screens::DRILL_MESSAGE) == MESSAGE &&
         display_item(d, screens::DRILL_SCORE) == SCORE &&
         display_item(d, screens::DRILL_PROBLEMS) == PROBLEMS;
}
static_assert(lines_as_addition(screens::SUBTRACTION_SCREEN) && lines_as_addition(screens::MULTIPLY_SCREEN) &&
              lines_as_addition(screens::DIVISION_SCREEN));

std::optional<int> read_count(const Cells& cells, const Span& at) {
  const std::string t = trimmed(text_at(cells, at));
  if (t.empty() || t.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
  return std::stoi(t);
}

void describe_drill(const Cells& cells, const Drill& d, Words& w) {
  w.of(Voice::message) = trimmed(text_at(cells, MESSAGE));
  const std::string score = spoken(text_at(cells, SCORE));
  const std::string problems = spoken(text_at(cells, PROBLEMS));
  if (!score.empty() && !problems.empty()) w.of(Voice::score) = "Score: " + score + " out of " + problems;
  w.problems = read_count(cells, PROBLEMS).value_or(-1);

  const std::optional<drills::Num> asked = underlined(cells, d.op);
  if (!asked) return;  // the drill has ended: no problem stands
  std::array<std::string, 3> said;
  for (const drills::Num n : drills::ALL_NUMS) {
    const drills::Place& p = d.op.places[drills::index(n)];
    const std::optional<int> value = read_big(cells, p.col, p.digits);
    const std::string digits = value && *value >= 0 ? std::to_string(*value) : "";
    if (n == *asked) w.of(Voice::answer) = digits;
    said[drills::index(n)] = n == *asked || digits.empty() ? "blank" : digits;
  }
  w.of(Voice::screen) = said[0] + " " + std::string(d.sign) + " " + said[1] + " equals " + said[2];
}

}  // namespace

const drills::Operation* drill_on_display(const Cells& cells) {
  const Drill* d = drill_shown(cells);
  return d ? &d->op : nullptr;
}

std::optional<int> read_big(const Cells& cells, int col, int digits) {
  int value = -1;
  for (int i = 0; i < digits; ++i) {
    const int at = col + 3 * i;
    std::optional<int> found;
    for (int d = -1; d <= 9 && !found; ++d) {
      bool same = true;
      for (int r = 0; r < 3; ++r) same = same && text_at(cells, 10 + r, at, at + 2) == digit_cell(r, d);
      if (same) found = d;
    }
    if (!found) return std::nullopt;
    if (*found < 0) {
      if (value >= 0) return std::nullopt;
      continue;
    }
    value = (value < 0 ? 0 : value * 10) + *found;
  }
  return value;
}

std::optional<drills::Num> underlined(const Cells& cells, const drills::Operation& op) {
  for (const drills::Num n : drills::ALL_NUMS) {
    if (cells[cell_index(13, op.places[drills::index(n)].col)].ch == 0xCD) return n;
  }
  return std::nullopt;
}

Words describe(const Cells& cells) {
  Words w;
  if (const Drill* d = drill_shown(cells)) {
    describe_drill(cells, *d, w);
  } else if (level_window_shown(cells)) {
    describe_level_window(cells, w);
  } else if (title_shown(cells)) {
    describe_title(cells, w);
  }
  return w;
}

}  // namespace sumwise::words
