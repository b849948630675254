#include "screen/fields.h"

#include <algorithm>
#include <cctype>
#include <chrono>

#include "screen/layer.h"
#include "screen/text.h"

namespace sumwise::screen {

namespace {

using Kind = FieldState::Kind;
using platform::CursorShape;

enum class Outcome : std::uint8_t { forward, backward };

// ---- Numeric entry field -------------------------------------------------

// Keeps Num Lock switched on while a field with that option is edited, and
// gives it back however the editing ends, an ended run included.
class NumLockHold {
 public:
  NumLockHold(platform::Platform& p, bool wanted) : p_(wanted ? &p : nullptr) {
    if (p_ != nullptr) p_->hold_num_lock(true);
  }
  ~NumLockHold() {
    if (p_ != nullptr) p_->hold_num_lock(false);
  }
  NumLockHold(const NumLockHold&) = delete;
  NumLockHold& operator=(const NumLockHold&) = delete;

 private:
  platform::Platform* p_;
};

class NumericEntry {
 public:
  NumericEntry(Layer& l, FieldState& f) : l_(l), f_(f), width_(f.picture.width) {}

  Outcome run(bool complete_all) {
    if (complete_all) {
      // Accept what the field would start with, as Enter at once would: the
      // bound variable, which the procedure may have changed since the field
      // last showed it (a value lowered to a limit must not come back).
      // Nothing is drawn: the field is never edited.
      text_ = starting_text();
      if (!(f_.entry.required && read_digits(text_) == 0)) return store(1);
      l_.top().complete_all = false;
    }
    const NumLockHold num_lock(l_.platform, f_.entry.num_lock);
    start();
    for (;;) {
      const keys::KeyCode k = l_.read_key();
      if (is_alert_key(k)) return leave(Outcome::forward);
      if (const auto done = handle(k)) return *done;
      show();
    }
  }

 private:
  // Also where Esc after a change and a refused 0 start the field again.
  void start() {
    text_ = starting_text();
    calculator_ = f_.entry.calculator;
    typed_ = false;
    changed_ = false;
    cursor_ = home();
    show();
  }

  std::string starting_text() const {
    return f_.number ? format_picture(f_.number->get(), f_.picture) : f_.shown;
  }

  // The starting column of the current mode.
  int home() const { return calculator_ ? width_ - 1 : 0; }

  void show() {
    f_.shown = text_;
    l_.write(f_.row, f_.col, text_, f_.selected);
    l_.cursor_state = {calculator_ ? CursorShape::block : CursorShape::underline, f_.row, f_.col + cursor_};
  }

  Outcome leave(Outcome how) {
    l_.write(f_.row, f_.col, f_.shown, f_.normal);
    l_.cursor_state.shape = CursorShape::hidden;
    return how;
  }

  // The digits shown, with the sign of the key that accepted them, go into
  // the bound variable; the field then shows the variable with its picture.
  Outcome store(int sign) {
    const std::int64_t value = sign * read_digits(text_);
    if (f_.number) {
      f_.number->set(static_cast<std::int32_t>(value));
      f_.shown = format_picture(f_.number->get(), f_.picture);
    } else {
      f_.shown = format_picture(value, f_.picture);
    }
    return Outcome::forward;
  }

  std::optional<Outcome> accept(int sign) {
    if (f_.entry.required && read_digits(text_) == 0) {
      start();
      return std::nullopt;
    }
    store(sign);
    return leave(Outcome::forward);
  }

  void edit(std::string next) {
    if (next != text_) changed_ = true;
    text_ = std::move(next);
  }

  void type_digit(char d) {
    std::string next = text_;
    if (!calculator_) {
      next[static_cast<std::size_t>(cursor_)] = d;
      if (cursor_ < width_ - 1) ++cursor_;
    } else if (!typed_) {
      // The first digit typed replaces the whole value, whatever came before it.
      next.assign(static_cast<std::size_t>(width_ - 1), ' ');
      next += d;
    } else if (next.front() != ' ') {
      error_beep();
      return;
    } else {
      next.erase(0, 1);
      next += d;
    }
    typed_ = true;
    edit(std::move(next));
  }

  // Moves the cursor within the field; the error beep where it cannot go.
  void move(int by) {
    const int to = cursor_ + by;
    if (to < 0 || to >= width_) {
      error_beep();
      return;
    }
    cursor_ = to;
  }

  // Blanks the field from that column to its end.
  void blank_from(int col) {
    std::string next = text_;
    std::fill(next.begin() + col, next.end(), ' ');
    edit(std::move(next));
  }

  // Handles one key that is not an alert key; a value when the field ends.
  std::optional<Outcome> handle(keys::KeyCode k) {
    using namespace keys;
    if (is_digit(k) || k == ' ') {
      type_digit(k == ' ' ? '0' : static_cast<char>(k));
      if (f_.entry.complete_when_full && text_.find(' ') == std::string::npos) return accept(1);
      return std::nullopt;
    }
    switch (k) {
      case BACKSPACE:
        if (calculator_) {
          edit(' ' + text_.substr(0, text_.size() - 1));
        } else if (cursor_ == 0) {
          error_beep();
        } else {
          --cursor_;
          std::string next = text_;
          next[static_cast<std::size_t>(cursor_)] = ' ';
          edit(std::move(next));
        }
        return std::nullopt;
      case LEFT:
      case RIGHT:
        calculator_ = false;
        move(k == LEFT ? -1 : 1);
        return std::nullopt;
      case END:
        calculator_ = false;
        cursor_ = width_ - 1;
        return std::nullopt;
      case TAB:
      case SHIFT_TAB:
        // Within the field and in the mode it is in.
        move(k == TAB ? 1 : -1);
        return std::nullopt;
      case HOME:
        cursor_ = home();
        return std::nullopt;
      case INS:
        calculator_ = !calculator_;
        cursor_ = home();
        return std::nullopt;
      case CTRL_HOME:
        blank_from(0);
        cursor_ = home();
        return std::nullopt;
      case CTRL_END:
        blank_from(cursor_);
        return std::nullopt;
      case ENTER:
      case DOWN:
      case '+':
      case KEYPAD_PLUS:
        return accept(1);
      case '-':
      case KEYPAD_MINUS:
        return accept(-1);
      case ESC:
        if (changed_) {
          start();
          return std::nullopt;
        }
        return leave(Outcome::backward);
      case UP:
        return leave(Outcome::backward);
      default:
        error_beep();
        return std::nullopt;
    }
  }

  Layer& l_;
  FieldState& f_;
  int width_;
  std::string text_;
  bool calculator_ = true;
  bool typed_ = false;    // a digit was typed since the field (re)started
  bool changed_ = false;  // the text was changed since the field (re)started
  int cursor_ = 0;        // column within the field, from 0
};

// ---- Menu field ----------------------------------------------------------

class Menu {
 public:
  Menu(Layer& l, FieldState& f) : l_(l), f_(f) {}

  Outcome run(bool complete_all) {
    l_.menu_choice = 0;
    if (f_.items.empty()) return Outcome::forward;
    set_current(start_item());
    if (complete_all) return choose();
    for (;;) {
      const MenuChoiceItem& item = f_.items[f_.current];
      l_.paint(item.row, item.col, static_cast<int>(item.text.size()), item.selected);
      const keys::KeyCode k = l_.read_key();
      l_.paint(item.row, item.col, static_cast<int>(item.text.size()), item.normal);
      if (is_alert_key(k)) return Outcome::forward;
      if (const auto done = handle(k)) return *done;
    }
  }

 private:
  std::size_t start_item() const {
    if (f_.text != nullptr) {
      for (std::size_t i = 0; i < f_.items.size(); ++i) {
        if (f_.items[i].text == f_.text->value()) return i;
      }
    }
    return 0;
  }

  void set_current(std::size_t i) {
    f_.current = i;
    f_.shown = f_.items[i].text;
  }

  Outcome choose() {
    l_.menu_choice = static_cast<int>(f_.current) + 1;
    if (f_.text != nullptr) *f_.text = f_.items[f_.current].text;
    return Outcome::forward;
  }

  // The nearest item on the same row in that direction, if any.
  void sideways(int dir) {
    const MenuChoiceItem& here = f_.items[f_.current];
    std::optional<std::size_t> best;
    for (std::size_t i = 0; i < f_.items.size(); ++i) {
      const MenuChoiceItem& it = f_.items[i];
      if (it.row != here.row || (it.col - here.col) * dir <= 0) continue;
      if (!best || std::abs(it.col - here.col) < std::abs(f_.items[*best].col - here.col)) best = i;
    }
    if (best) set_current(*best);
  }

  std::optional<Outcome> handle(keys::KeyCode k) {
    using namespace keys;
    const std::size_t last = f_.items.size() - 1;
    const bool wrap = f_.menu.wrap_and_choose_at_bottom;
    switch (k) {
      case ENTER:
        return choose();
      case DOWN:
        if (f_.current < last) {
          set_current(f_.current + 1);
          return std::nullopt;
        }
        if (wrap) return choose();
        return Outcome::forward;
      case UP:
        if (f_.current > 0) {
          set_current(f_.current - 1);
          return std::nullopt;
        }
        return Outcome::backward;
      case ESC:
        return Outcome::backward;
      case TAB:
        if (f_.current < last) {
          set_current(f_.current + 1);
        } else if (wrap) {
          set_current(0);
        } else {
          return Outcome::forward;
        }
        return std::nullopt;
      case SHIFT_TAB:
        if (f_.current > 0) {
          set_current(f_.current - 1);
        } else if (wrap) {
          set_current(last);
        } else {
          return Outcome::backward;
        }
        return std::nullopt;
      case HOME:
        set_current(0);
        return std::nullopt;
      case END:
        set_current(last);
        return std::nullopt;
      case LEFT:
      case RIGHT:
        sideways(k == LEFT ? -1 : 1);
        return std::nullopt;
      default:
        return letter(k);
    }
  }

  // Moves to the next item, counting on from the current one, whose text
  // begins with the character typed.
  std::optional<Outcome> letter(keys::KeyCode k) {
    if (keys::is_character(k)) {
      const int want = std::toupper(k);
      const std::size_t n = f_.items.size();
      for (std::size_t step = 1; step <= n; ++step) {
        const std::size_t i = (f_.current + step) % n;
        const std::string_view t = f_.items[i].text;
        const auto first = t.find_first_not_of(' ');
        if (first != std::string_view::npos && std::toupper(static_cast<unsigned char>(t[first])) == want) {
          set_current(i);
          if (f_.menu.choose_at_once) return choose();
          return std::nullopt;
        }
      }
    }
    error_beep();
    return std::nullopt;
  }

  Layer& l_;
  FieldState& f_;
};

Outcome run_field(Layer& l, ScreenState& s, FieldState& f) {
  switch (f.kind) {
    case Kind::pass_through:
      f.worked_on = false;
      return Outcome::forward;
    case Kind::numeric:
      return NumericEntry(l, f).run(s.complete_all);
    case Kind::menu:
      return Menu(l, f).run(s.complete_all);
  }
  return Outcome::forward;
}

}  // namespace

void clear_alert_keys() { Layer::get().alerts_used = 0; }

void add_alert_keys(keys::KeyCode low, std::optional<keys::KeyCode> high) {
  Layer& l = Layer::get();
  if (l.alerts_used >= l.alerts.size()) return;
  const keys::KeyCode hi = high.value_or(low);
  l.alerts[l.alerts_used++] = {std::min(low, hi), std::max(low, hi)};
}

bool is_alert_key(keys::KeyCode key) {
  const Layer& l = Layer::get();
  return std::any_of(l.alerts.begin(), l.alerts.begin() + static_cast<std::ptrdiff_t>(l.alerts_used),
                     [key](const auto& r) { return key >= r.first && key <= r.second; });
}

void accept_field() {
  Layer& l = Layer::get();
  ScreenState& s = l.top();
  const int count = static_cast<int>(s.fields.size());
  if (count == 0) return;
  int n = s.selected.value_or(s.last_completed + 1);
  s.selected.reset();
  n = std::clamp(n, 1, count);
  for (;;) {
    FieldState& f = s.fields[static_cast<std::size_t>(n - 1)];
    f.worked_on = f.kind != Kind::pass_through;
    if (run_field(l, s, f) == Outcome::forward) {
      s.last_completed = n;
      if (s.complete_all && n == count) s.complete_all = false;
      return;
    }
    f.worked_on = false;
    if (n == 1) error_beep();
    int back = n - 1;
    while (back >= 1 && !s.fields[static_cast<std::size_t>(back - 1)].worked_on) --back;
    n = std::max(back, 1);
  }
}

int completed_field() {
  Layer& l = Layer::get();
  return l.stack.empty() ? 0 : l.stack.back()->last_completed;
}

int last_key() { return Layer::get().last_key; }
int menu_choice() { return Layer::get().menu_choice; }

void select_field(int field) { Layer::get().top().selected = field; }

void select_relative(int offset) {
  ScreenState& s = Layer::get().top();
  s.selected = s.last_completed + offset;
}

void complete_screen() {
  Layer& l = Layer::get();
  l.top().complete_all = true;
  l.last_key = 0;
}

void error_beep() {
  // 16 hundredths, rounded down to whole 55 ms clock ticks.
  Layer::get().platform.tone(150, std::chrono::milliseconds{2 * 55});
}

}  // namespace sumwise::screen
