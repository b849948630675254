#include "screen/screen.h"

#include <algorithm>
#include <stdexcept>

#include "screen/layer.h"
#include "screen/text.h"

namespace sumwise::screen {

namespace {

Layer* current_layer = nullptr;

template <class... Ts>
struct Overloaded : Ts... {
  using Ts::operator()...;
};
// Clang 14 (the fuzz build) does not deduce an aggregate's arguments itself.
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

bool inside(int row, int col) { return row >= 1 && row <= platform::ROWS && col >= 1 && col <= platform::COLS; }

// The display colour of an item as the description gives it.
Attr resolve(const Colour& c, const ScreenDesc& desc, std::span<const Item> earlier, int rel_row, int rel_col) {
  switch (c.from) {
    case Colour::From::fixed:
      return c.attr;
    case Colour::From::base:
      return desc.frame.base;
    case Colour::From::area:
      break;
  }
  // The last blank or shadow area drawn over the item's first cell.
  Attr found = desc.frame.base;
  for (const Item& item : earlier) {
    if (const auto* a = std::get_if<Area>(&item)) {
      if (a->fill != Fill::see_through && rel_row >= a->row && rel_row < a->row + a->height &&
          rel_col >= a->col && rel_col < a->col + a->width) {
        found = resolve(a->colour, desc, {}, rel_row, rel_col);
      }
    }
  }
  return found;
}

std::pair<int, int> position(const Item& item) {
  return std::visit([](const auto& i) { return std::pair{i.row, i.col}; }, item);
}

std::size_t find_item(const ScreenDesc& desc, std::string_view name) {
  for (std::size_t i = 0; i < desc.items.size(); ++i) {
    const bool match = std::visit(Overloaded{[&](const DisplayTextItem& d) { return d.name == name; },
                                             [&](const DisplayNumberItem& d) { return d.name == name; },
                                             [](const auto&) { return false; }},
                                  desc.items[i]);
    if (match) return i;
  }
  throw std::logic_error("no display item named " + std::string(name));
}

// Writes a display item's text if its screen is the current one.
void write_display_item(const ScreenDesc& desc, std::string_view name, const std::string& text) {
  Layer& l = Layer::get();
  if (l.stack.empty() || l.stack.back()->desc != &desc) return;
  ScreenState& s = *l.stack.back();
  const std::size_t i = find_item(desc, name);
  const auto [row, col] = position(desc.items[i]);
  l.write(s.top + row - 1, s.left + col - 1, text, s.item_colour[i]);
}

void for_fields(int first, int last, void (*action)(Layer&, FieldState&)) {
  Layer& l = Layer::get();
  ScreenState& s = l.top();
  const auto count = static_cast<int>(s.fields.size());
  if (first == 0) first = s.last_completed;
  if (last == 0) last = s.last_completed;
  for (int n = std::max(first, 1); n <= std::min(last, count); ++n) action(l, s.fields[static_cast<std::size_t>(n - 1)]);
}

void redisplay(Layer& l, FieldState& f) {
  if (f.kind != FieldState::Kind::numeric || !f.number) return;
  f.shown = format_picture(f.number->get(), f.picture);
  l.write(f.row, f.col, f.shown, f.normal);
}

void store(Layer&, FieldState& f) {
  if (f.kind == FieldState::Kind::numeric && f.number) {
    f.number->set(static_cast<std::int32_t>(read_digits(f.shown)));
  } else if (f.kind == FieldState::Kind::menu && f.text) {
    *f.text = f.shown;
  }
}

}  // namespace

// ---- Layer ---------------------------------------------------------------

Layer& Layer::get() {
  if (current_layer == nullptr) throw std::logic_error("the screen layer is used outside a Session");
  return *current_layer;
}

ScreenState& Layer::top() {
  if (stack.empty()) throw std::logic_error("no screen is open");
  return *stack.back();
}

void Layer::put(int row, int col, std::uint8_t ch, std::optional<Attr> attr) {
  if (!inside(row, col)) return;
  if (ch == 0) return;  // code 0 leaves the cell as it is, colour included
  platform::Cell& c = cells[platform::cell_index(row, col)];
  c.ch = ch;
  if (attr) c.attr = *attr;
}

void Layer::paint(int row, int col, int width, Attr attr) {
  for (int i = 0; i < width; ++i) {
    if (inside(row, col + i)) cells[platform::cell_index(row, col + i)].attr = attr;
  }
}

void Layer::write(int row, int col, std::string_view text, std::optional<Attr> attr) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    put(row, col + static_cast<int>(i), static_cast<std::uint8_t>(text[i]), attr);
  }
}

void Layer::present() { platform.present(cells, cursor_state); }

keys::KeyCode Layer::read_key() {
  present();
  const auto key = platform.read_key();
  if (!key) throw RunEnded();
  last_key = *key;
  return *key;
}

// ---- Session -------------------------------------------------------------

Session::Session(platform::Platform& platform) {
  if (current_layer != nullptr) throw std::logic_error("a Session is already running");
  current_layer = new Layer(platform);
}

Session::~Session() {
  delete current_layer;
  current_layer = nullptr;
}

const platform::Cells& display() { return Layer::get().cells; }
const platform::Cursor& cursor() { return Layer::get().cursor_state; }
void present() { Layer::get().present(); }
std::size_t open_screens() { return Layer::get().stack.size(); }

// ---- Opening and closing -------------------------------------------------

Placement place_frame(const Frame& f) {
  if (f.height >= platform::ROWS && f.width >= platform::COLS) return {1, 1};
  int row;
  if (f.row + f.height - 1 <= platform::ROWS) {
    row = f.row;
  } else if (f.height <= f.row - 2) {
    row = f.row - 1 - f.height;
  } else {
    row = (platform::ROWS - f.height) / 2 + 1;
  }
  const int c = std::clamp(f.col, 1, platform::COLS);
  int col;
  if (c + f.width - 1 <= platform::COLS) {
    col = c;
  } else if (f.width <= c) {
    col = c - f.width + 1;
  } else {
    col = (platform::COLS - f.width) / 2 + 1;
  }
  return {row, col};
}

OpenScreen open_screen(const ScreenDesc& desc, std::initializer_list<Binding> bindings) {
  Layer& l = Layer::get();
  auto s = std::make_unique<ScreenState>();
  s->desc = &desc;
  const Frame& fr = desc.frame;
  const Placement at = place_frame(fr);
  s->top = at.row;
  s->left = at.col;
  // One copy serves both the shadow and see-through areas and the restore
  // on closing.
  s->beneath = l.cells;
  const auto abs_row = [&](int r) { return s->top + r - 1; };
  const auto abs_col = [&](int c) { return s->left + c - 1; };

  for (int r = 1; r <= fr.height; ++r) {
    for (int c = 1; c <= fr.width; ++c) l.put(abs_row(r), abs_col(c), ' ', fr.base);
  }

  // Colours, with the override if one is set.
  s->item_colour.resize(desc.items.size());
  for (std::size_t i = 0; i < desc.items.size(); ++i) {
    const auto [r, c] = position(desc.items[i]);
    const Colour colour = std::visit(
        Overloaded{[](const Area& a) { return a.colour; }, [](const Text& t) { return t.colour; },
                   [](const DisplayTextItem& d) { return d.colour; },
                   [](const DisplayNumberItem& d) { return d.colour; },
                   [](const EntryField& e) { return e.normal; }, [](const MenuField&) { return Colour::base(); },
                   [](const MenuItem& m) { return m.normal; }},
        desc.items[i]);
    s->item_colour[i] = l.colour_override.value_or(resolve(colour, desc, desc.items.first(i), r, c));
  }
  const auto selected_colour = [&](const std::optional<Colour>& sel, Attr normal, std::size_t i) {
    if (l.colour_override || !sel) return swapped(normal);
    const auto [r, c] = position(desc.items[i]);
    return resolve(*sel, desc, desc.items.first(i), r, c);
  };
  const auto find_binding = [&](std::string_view name) -> const Binding* {
    if (name.empty()) return nullptr;
    for (const Binding& b : bindings) {
      if (b.name == name) return &b;
    }
    throw std::logic_error("screen field bound to " + std::string(name) + " but no such variable given");
  };

  // Painted areas, then fields, then everything else in item order.
  for (std::size_t i = 0; i < desc.items.size(); ++i) {
    const auto* a = std::get_if<Area>(&desc.items[i]);
    if (a == nullptr) continue;
    for (int r = a->row; r < a->row + a->height; ++r) {
      for (int c = a->col; c < a->col + a->width; ++c) {
        const int R = abs_row(r), C = abs_col(c);
        if (!inside(R, C)) continue;
        const platform::Cell under = s->beneath[platform::cell_index(R, C)];
        switch (a->fill) {
          case Fill::blank:
            l.put(R, C, ' ', s->item_colour[i]);
            break;
          case Fill::shadow:
            l.cells[platform::cell_index(R, C)] = {under.ch, s->item_colour[i]};
            break;
          case Fill::see_through:
            l.cells[platform::cell_index(R, C)] = under;
            break;
        }
      }
    }
  }

  FieldState* menu = nullptr;
  for (std::size_t i = 0; i < desc.items.size(); ++i) {
    const Item& item = desc.items[i];
    if (const auto* e = std::get_if<EntryField>(&item)) {
      FieldState f;
      f.row = abs_row(e->row);
      f.col = abs_col(e->col);
      f.normal = s->item_colour[i];
      f.selected = selected_colour(e->selected, f.normal, i);
      f.entry = e->options;
      if (e->picture) {
        f.kind = FieldState::Kind::numeric;
        f.picture = *e->picture;
        if (const Binding* b = find_binding(e->bind)) f.number = std::get<NumberRef>(b->var);
        f.shown = f.number ? format_picture(f.number->get(), f.picture) : std::string(static_cast<std::size_t>(f.picture.width), ' ');
      }
      s->fields.push_back(std::move(f));
      menu = nullptr;
    } else if (const auto* m = std::get_if<MenuField>(&item)) {
      FieldState f;
      f.kind = FieldState::Kind::menu;
      f.row = abs_row(m->row);
      f.col = abs_col(m->col);
      f.menu = m->options;
      if (const Binding* b = find_binding(m->bind)) f.text = std::get<TextVar*>(b->var);
      s->fields.push_back(std::move(f));
      menu = &s->fields.back();
    } else if (const auto* mi = std::get_if<MenuItem>(&item)) {
      if (menu == nullptr) throw std::logic_error("a menu item must follow its menu field");
      menu->items.push_back({abs_row(mi->row), abs_col(mi->col), mi->text, s->item_colour[i],
                             selected_colour(mi->selected, s->item_colour[i], i)});
    } else if (!std::holds_alternative<Area>(item)) {
      menu = nullptr;
    }
  }
  for (FieldState& f : s->fields) {
    if (f.kind == FieldState::Kind::menu && !f.items.empty()) f.shown = f.items.front().text;
  }

  for (std::size_t i = 0; i < desc.items.size(); ++i) {
    const Attr colour = s->item_colour[i];
    std::visit(Overloaded{[&](const Text& t) {
                            for (int k = 0; k < std::max(t.repeat, 1); ++k) {
                              l.write(abs_row(t.row + k * t.step), abs_col(t.col), t.text, colour);
                            }
                          },
                          [&](const MenuItem& m) { l.write(abs_row(m.row), abs_col(m.col), m.text, colour); },
                          [&](const DisplayTextItem& d) { l.paint(abs_row(d.row), abs_col(d.col), d.width, colour); },
                          [&](const DisplayNumberItem& d) {
                            l.paint(abs_row(d.row), abs_col(d.col), d.picture.width, colour);
                          },
                          [&](const EntryField& e) {
                            if (e.picture) l.paint(abs_row(e.row), abs_col(e.col), e.picture->width, colour);
                          },
                          [](const auto&) {}},
               desc.items[i]);
  }

  s->selected = 1;
  l.last_key = 0;
  l.stack.push_back(std::move(s));
  return OpenScreen(l.stack.size());
}

OpenScreen::~OpenScreen() {
  if (depth_ == 0 || current_layer == nullptr) return;
  Layer& l = *current_layer;
  // Screens close in the reverse order of opening; a guard that outlives
  // the screens above it closes those too.
  while (l.stack.size() >= depth_) {
    const ScreenState& s = *l.stack.back();
    const Placement at{s.top, s.left};
    for (int r = at.row; r < at.row + s.desc->frame.height; ++r) {
      for (int c = at.col; c < at.col + s.desc->frame.width; ++c) {
        if (inside(r, c)) l.cells[platform::cell_index(r, c)] = s.beneath[platform::cell_index(r, c)];
      }
    }
    l.stack.pop_back();
  }
}

// ---- Writing -------------------------------------------------------------

void show_text(int row, int col, std::string_view text) {
  Layer& l = Layer::get();
  const ScreenState& s = l.top();
  l.write(s.top + row - 1, s.left + col - 1, text, l.colour_override);
}

void show_text(int row, int col, std::int64_t number) { show_text(row, col, std::to_string(number)); }

void set_colour(int foreground, int background, std::optional<int> /*border*/) {
  // A text display has no separate border colour to set here.
  const int blink = foreground & 16 ? 0x80 : 0;
  Layer::get().colour_override = static_cast<Attr>((foreground & 15) | ((background & 7) << 4) | blink);
}

void reset_colour() { Layer::get().colour_override.reset(); }

void hide_cursor() { Layer::get().cursor_state.shape = platform::CursorShape::hidden; }

void show_cursor_at(int row, int col) { Layer::get().cursor_state = {platform::CursorShape::underline, row, col}; }

void redisplay_fields() { for_fields(1, INT32_MAX, redisplay); }
void redisplay_fields(int field) { for_fields(field, field, redisplay); }
void redisplay_fields(int first, int last) { for_fields(first, last, redisplay); }
void store_fields() { for_fields(1, INT32_MAX, store); }
void store_fields(int field) { for_fields(field, field, store); }
void store_fields(int first, int last) { for_fields(first, last, store); }

std::int32_t clock_hundredths() {
  const platform::TimeOfDay t = Layer::get().platform.time_of_day();
  return t.hours * 360000 + t.minutes * 6000 + t.seconds * 100 + t.hundredths + 1;
}

void pause(int hundredths) {
  Layer& l = Layer::get();
  l.present();
  // A monotonic deadline, so a pause across midnight still lasts its length.
  const platform::Millis deadline = l.platform.monotonic_now() + platform::Millis{std::max(hundredths, 0) * 10};
  if (!l.platform.sleep_until(deadline)) throw RunEnded();
}

DisplayText& DisplayText::operator=(std::string_view text) {
  const auto& item = std::get<DisplayTextItem>(desc_->items[find_item(*desc_, name_)]);
  std::string shown(text.substr(0, static_cast<std::size_t>(item.width)));
  shown.resize(static_cast<std::size_t>(item.width), ' ');
  value_ = shown;
  write_display_item(*desc_, name_, shown);
  return *this;
}

DisplayNumber& DisplayNumber::operator=(std::int32_t value) {
  value_ = value;
  const auto& item = std::get<DisplayNumberItem>(desc_->items[find_item(*desc_, name_)]);
  write_display_item(*desc_, name_, format_picture(value, item.picture));
  return *this;
}

}  // namespace sumwise::screen
