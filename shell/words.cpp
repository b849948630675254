#include "shell/words.h"

#include <string_view>

#include "drills/digit_font.h"
#include "drills/operations.h"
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

// "n of 4" for the highlighted one of four menu items, each `width` wide on
// the rows given; none when no item shows the selected colour.
struct MenuRead {
  int item;  // 1 to 4
  std::string text;
};
std::optional<MenuRead> highlighted(const Cells& cells, const std::array<int, 4>& rows, int col, int width,
                                    std::uint8_t selected) {
  for (std::size_t i = 0; i < rows.size(); ++i) {
    bool all = true;
    for (int c = col; c < col + width && all; ++c) all = attr_at(cells, rows[i], c) == selected;
    if (all) return MenuRead{static_cast<int>(i) + 1, text_at(cells, rows[i], col, col + width - 1)};
  }
  return std::nullopt;
}

std::string of_four(std::string_view what, int item) {
  return std::string(what) + ", " + std::to_string(item) + " of 4";
}

// --- The title screen

constexpr int TITLE_ROW = 8, TITLE_COL = 30;
constexpr std::string_view TITLE = "S   U   M   W   I   S   E !";
constexpr std::array<int, 4> OPERATION_ROWS{11, 13, 15, 17};
constexpr int OPERATION_COL = 34, OPERATION_WIDTH = 18;
constexpr std::uint8_t OPERATION_CHOSEN = 0x5E;

bool title_shown(const Cells& cells) {
  return text_at(cells, TITLE_ROW, TITLE_COL, TITLE_COL + static_cast<int>(TITLE.size()) - 1) == TITLE;
}

void describe_title(const Cells& cells, Words& w) {
  const auto item = highlighted(cells, OPERATION_ROWS, OPERATION_COL, OPERATION_WIDTH, OPERATION_CHOSEN);
  if (!item) return;
  // Each item begins " X - ", X the operation's letter.
  const char letter = item->text.size() > 1 ? item->text[1] : ' ';
  for (const Drill& d : all_drills()) {
    if (d.name.front() == letter) w.of(Voice::screen) = "Choose an operation: " + of_four(d.name, item->item);
  }
}

// --- The level window

constexpr int BOX_ROW = 12, BOX_COL = 28;
constexpr int HEADING_ROW = 14, HEADING_COL = 32;
constexpr std::string_view HEADING = "Choose your level:";
constexpr std::array<int, 4> LEVEL_ROWS{16, 17, 18, 19};
constexpr int LEVEL_COL = 32, LEVEL_WIDTH = 24;
constexpr std::uint8_t LEVEL_CHOSEN = 0x1E;
constexpr int PROMPT_ROW = 21, PROMPT_COL = 33, PROMPT_WIDTH = 17;
constexpr int NUMBER_ROW = 21, NUMBER_COL = 51, NUMBER_WIDTH = 2;
constexpr std::uint8_t NUMBER_EDITED = 0x5F;  // magenta on magenta otherwise: not shown
constexpr int WARNING_ROW = 22, WARNING_COL = 31, WARNING_WIDTH = 26;

bool level_window_shown(const Cells& cells) {
  return cells[cell_index(BOX_ROW, BOX_COL)].ch == 0xC9 &&
         text_at(cells, HEADING_ROW, HEADING_COL, HEADING_COL + static_cast<int>(HEADING.size()) - 1) ==
             HEADING;
}

void describe_level_window(const Cells& cells, Words& w) {
  if (const auto item = highlighted(cells, LEVEL_ROWS, LEVEL_COL, LEVEL_WIDTH, LEVEL_CHOSEN)) {
    w.of(Voice::screen) = std::string(HEADING) + " " + of_four(spoken(item->text), item->item);
  } else {
    w.of(Voice::screen) = spoken(text_at(cells, PROMPT_ROW, PROMPT_COL, PROMPT_COL + PROMPT_WIDTH - 1));
  }
  if (attr_at(cells, NUMBER_ROW, NUMBER_COL) == NUMBER_EDITED) {
    w.of(Voice::answer) = spoken(text_at(cells, NUMBER_ROW, NUMBER_COL, NUMBER_COL + NUMBER_WIDTH - 1));
  }
  w.of(Voice::message) = spoken(text_at(cells, WARNING_ROW, WARNING_COL, WARNING_COL + WARNING_WIDTH - 1));
}

// --- The drill screens

constexpr int MESSAGE_ROW = 18, MESSAGE_COL = 25, MESSAGE_WIDTH = 30;
constexpr int COUNT_ROW = 22, SCORE_COL = 52, PROBLEMS_COL = 63, COUNT_WIDTH = 3;

std::optional<int> read_count(const Cells& cells, int col) {
  const std::string t = trimmed(text_at(cells, COUNT_ROW, col, col + COUNT_WIDTH - 1));
  if (t.empty() || t.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
  return std::stoi(t);
}

void describe_drill(const Cells& cells, const Drill& d, Words& w) {
  w.of(Voice::message) = trimmed(text_at(cells, MESSAGE_ROW, MESSAGE_COL, MESSAGE_COL + MESSAGE_WIDTH - 1));
  const std::string score = spoken(text_at(cells, COUNT_ROW, SCORE_COL, SCORE_COL + COUNT_WIDTH - 1));
  const std::string problems =
      spoken(text_at(cells, COUNT_ROW, PROBLEMS_COL, PROBLEMS_COL + COUNT_WIDTH - 1));
  if (!score.empty() && !problems.empty()) w.of(Voice::score) = "Score: " + score + " out of " + problems;
  w.problems = read_count(cells, PROBLEMS_COL).value_or(-1);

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
