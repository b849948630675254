/*
 * Draws screen descriptions into an in-memory grid of cells, which reaches the platform only when
 * it is presented, as a pause or a key wait does first. A Session publishes its layer through one
 * pointer, so the free functions throw when none is running. Opening a screen copies the whole
 * grid, draws the frame and its items, and pushes the new state on a stack; the returned guard
 * later puts the frame's cells back and pops it. Field functions and show_text act on the top
 * screen. Positions count from 1, within the frame in descriptions and on the display in the grid.
 */
#include "screen/screen.h"

#include <algorithm>
#include <stdexcept>

#include "screen/layer.h"
#include "screen/text.h"

namespace sumwise::screen {

namespace {

// The running Session's layer, for the free functions of the layer's
// interface; the Session owns it.
Layer* current_layer = nullptr;

// Merges several lambdas into one callable for std::visit. A lambda that names the item's type is
// preferred to one taking const auto&, so the generic one catches whatever is left.
template <class... Ts>
struct Overloaded : Ts... {
  using Ts::operator()...;
};
// Clang 14 (the fuzz build) does not deduce an aggregate's arguments itself.
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

// Guards each cell_index call here, so drawing that runs off the display is clipped instead of
// indexing outside the grid.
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
      // The far edges are exclusive: an area at row 3 with height 2 covers rows 3 and 4.
      if (a->fill != Fill::see_through && rel_row >= a->row && rel_row < a->row + a->height &&
          rel_col >= a->col && rel_col < a->col + a->width) {
        // The empty span ends the recursion after one level: an area that itself asks for the
        // colour of an area gets the frame's base colour.
        found = resolve(a->colour, desc, {}, rel_row, rel_col);
      }
    }
  }
  return found;
}

// Compiles only while each item type has a row and a col, so a new item type needs both.
std::pair<int, int> position(const Item& item) {
  return std::visit([](const auto& i) { return std::pair{i.row, i.col}; }, item);
}

// Looks at display items only and returns the first with that name. The index also serves for
// item_colour, which runs parallel to the description's items.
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

// Writes item i's text if its screen is the current one.
void write_display_item(const ScreenDesc& desc, std::size_t i, const std::string& text) {
  Layer& l = Layer::get();
  // Screens are matched by the address of their description, so an equal copy does not count.
  // Without this test a value assigned from a lower screen would be drawn over the one on top.
  if (l.stack.empty() || l.stack.back()->desc != &desc) return;
  ScreenState& s = *l.stack.back();
  const auto [row, col] = position(desc.items[i]);
  // Both positions count from 1, hence the - 1: on a screen whose top is 5, item row 3 lands on
  // display row 7.
  l.write(s.top + row - 1, s.left + col - 1, text, s.item_colour[i]);
}

// Runs the action on fields first to last, clipped to those that exist, so INT32_MAX means up to
// the last field. A 0 becomes the last completed field; while none is completed, 0 to 0 turns into
// a loop from 1 to 0 and does nothing.
void for_fields(int first, int last, void (*action)(Layer&, FieldState&)) {
  Layer& l = Layer::get();
  ScreenState& s = l.top();
  const auto count = static_cast<int>(s.fields.size());
  if (first == 0) first = s.last_completed;
  if (last == 0) last = s.last_completed;
  for (int n = std::max(first, 1); n <= std::min(last, count); ++n) action(l, s.fields[static_cast<std::size_t>(n - 1)]);
}

// Refreshes the characters held in shown as well as the display, because store later reads shown
// and not the cells. Menus and unbound fields are left alone.
void redisplay(Layer& l, FieldState& f) {
  if (f.kind != FieldState::Kind::numeric || !f.number) return;
  f.shown = format_picture(f.number->get(), f.picture);
  l.write(f.row, f.col, f.shown, f.normal);
}

void store(Layer&, FieldState& f) {
  if (f.kind == FieldState::Kind::numeric && f.number) {
    // read_digits stops at 999,999,999, so the cast to 32 bits cannot overflow.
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

// The reference is valid only until that screen closes, as the stack owns the state.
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

// Text does not wrap: characters past the right edge are dropped one by one in put, and a 0 byte
// skips its cell but still advances the column.
void Layer::write(int row, int col, std::string_view text, std::optional<Attr> attr) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    put(row, col + static_cast<int>(i), static_cast<std::uint8_t>(text[i]), attr);
  }
}

void Layer::present() { platform.present(cells, cursor_state); }

keys::KeyCode Layer::read_key() {
  // Presenting first makes sure that the user sees all earlier drawing before the program blocks.
  present();
  const auto key = platform.read_key();
  // No key means that the run is over; last_key then keeps its earlier value.
  if (!key) throw RunEnded();
  last_key = *key;
  return *key;
}

// ---- Session -------------------------------------------------------------

Session::Session(platform::Platform& platform) : layer_(platform) {
  // Throwing before the assignment leaves the pointer on the Session already running; the failed
  // object's destructor does not run, so it cannot clear it.
  if (current_layer != nullptr) throw std::logic_error("a Session is already running");
  current_layer = &layer_;
}

// A screen guard destroyed after this finds a null pointer and leaves the layer alone.
Session::~Session() { current_layer = nullptr; }

const platform::Cells& display() { return Layer::get().cells; }
const platform::Cursor& cursor() { return Layer::get().cursor_state; }
void present() { Layer::get().present(); }
std::size_t open_screens() { return Layer::get().stack.size(); }

// ---- Opening and closing -------------------------------------------------

namespace {

// The steps of opening one screen, in the order they draw.
class Opener {
 public:
  Opener(Layer& l, const ScreenDesc& desc, std::initializer_list<Binding> bindings)
      : l_(l), desc_(desc), bindings_(bindings), s_(std::make_unique<ScreenState>()) {
    // Only the address is kept, and drawing and closing both read it, so the description must
    // outlive the open screen.
    s_->desc = &desc;
    const Placement at = place_frame(desc.frame);
    s_->top = at.row;
    s_->left = at.col;
    // One copy serves the shadow and see-through areas and the restore on
    // closing.
    s_->beneath = l.cells;
  }

  // The order matters. Colours come first because the later steps read item_colour, and areas come
  // before texts so that they never cover them, wherever they stand in the list. Call it once,
  // since it gives away s_.
  std::unique_ptr<ScreenState> open() {
    clear_frame();
    resolve_colours();
    draw_areas();
    register_fields();
    draw_items();
    s_->selected = 1;
    l_.last_key = 0;
    return std::move(s_);
  }

 private:
  int row(int r) const { return s_->top + r - 1; }
  int col(int c) const { return s_->left + c - 1; }

  void clear_frame() {
    for (int r = 1; r <= desc_.frame.height; ++r) {
      for (int c = 1; c <= desc_.frame.width; ++c) l_.put(row(r), col(c), ' ', desc_.frame.base);
    }
  }

  Attr resolve_at(const Colour& c, std::size_t i) const {
    const auto [r, k] = position(desc_.items[i]);
    // Only items listed before item i count, so an area listed after a text does not lend it its
    // colour.
    return resolve(c, desc_, desc_.items.first(i), r, k);
  }

  // Every item's colour, with the override if one is set.
  void resolve_colours() {
    s_->item_colour.resize(desc_.items.size());
    for (std::size_t i = 0; i < desc_.items.size(); ++i) {
      // A menu field has no colour of its own, but still gets the base colour so that item_colour
      // keeps one entry per item.
      const Colour colour =
          std::visit(Overloaded{[](const Area& a) { return a.colour; }, [](const Text& t) { return t.colour; },
                                [](const DisplayTextItem& d) { return d.colour; },
                                [](const DisplayNumberItem& d) { return d.colour; },
                                [](const EntryField& e) { return e.normal; },
                                [](const MenuField&) { return Colour::base(); },
                                [](const MenuItem& m) { return m.normal; }},
                     desc_.items[i]);
      s_->item_colour[i] = l_.colour_override.value_or(resolve_at(colour, i));
    }
  }

  Attr selected_colour(const std::optional<Colour>& sel, std::size_t i) const {
    // With an override, or without a colour for the selected state, selection is shown by swapping
    // the normal colour.
    if (l_.colour_override || !sel) return swapped(s_->item_colour[i]);
    return resolve_at(*sel, i);
  }

  const Binding* binding(std::string_view name) const {
    // An empty name means a field without a variable, which is allowed; a name that matches no
    // binding is an error in the calling code.
    if (name.empty()) return nullptr;
    for (const Binding& b : bindings_) {
      if (b.name == name) return &b;
    }
    throw std::logic_error("screen field bound to " + std::string(name) + " but no such variable given");
  }

  void draw_areas() {
    for (std::size_t i = 0; i < desc_.items.size(); ++i) {
      const auto* a = std::get_if<Area>(&desc_.items[i]);
      if (a == nullptr) continue;
      // The end is exclusive: with the screen's top at 5, an area at row 2 with height 3 runs over
      // display rows 6 to 8.
      for (int r = row(a->row); r < row(a->row + a->height); ++r) {
        for (int c = col(a->col); c < col(a->col + a->width); ++c) {
          if (!inside(r, c)) continue;
          platform::Cell& cell = l_.cells[platform::cell_index(r, c)];
          // Read from the saved copy because clear_frame has already blanked the grid. A shadow
          // keeps the old character in a new colour; a see-through area brings back both, even
          // over an earlier area of this screen.
          const platform::Cell under = s_->beneath[platform::cell_index(r, c)];
          switch (a->fill) {
            case Fill::blank: cell = {' ', s_->item_colour[i]}; break;
            case Fill::shadow: cell = {under.ch, s_->item_colour[i]}; break;
            case Fill::see_through: cell = under; break;
          }
        }
      }
    }
  }

  // Fields in item order; a menu's items are the MenuItems right after it.
  void register_fields() {
    std::optional<std::size_t> menu;  // index in fields of the menu taking items
    for (std::size_t i = 0; i < desc_.items.size(); ++i) {
      const Item& item = desc_.items[i];
      if (const auto* e = std::get_if<EntryField>(&item)) {
        FieldState f;
        f.row = row(e->row);
        f.col = col(e->col);
        f.normal = s_->item_colour[i];
        f.selected = selected_colour(e->selected, i);
        f.entry = e->options;
        // An entry field without a picture stays pass_through, yet it is registered and so counts
        // in the field numbering.
        if (e->picture) {
          f.kind = FieldState::Kind::numeric;
          f.picture = *e->picture;
          // std::get throws if the name is bound to a text variable, so a pictured field needs a
          // whole-number binding.
          if (const Binding* b = binding(e->bind)) f.number = std::get<NumberRef>(b->var);
          f.shown = format_picture(f.number ? f.number->get() : 0, f.picture);
        }
        s_->fields.push_back(std::move(f));
        menu.reset();
      } else if (const auto* m = std::get_if<MenuField>(&item)) {
        FieldState f;
        f.kind = FieldState::Kind::menu;
        f.row = row(m->row);
        f.col = col(m->col);
        f.menu = m->options;
        if (const Binding* b = binding(m->bind)) f.text = std::get<TextVar*>(b->var);
        // Taken before the push, the size is the new field's index: after two fields it is 2,
        // which is field 3. An index stays valid when the vector grows, where a pointer might not.
        menu = s_->fields.size();
        s_->fields.push_back(std::move(f));
      } else if (const auto* mi = std::get_if<MenuItem>(&item)) {
        if (!menu) throw std::logic_error("a menu item must follow its menu field");
        FieldState& f = s_->fields[*menu];
        f.items.push_back(
            {row(mi->row), col(mi->col), mi->text, s_->item_colour[i], selected_colour(mi->selected, i)});
        // The first item is the initial choice, in step with current starting at 0, so store has a
        // text to save from the start.
        if (f.items.size() == 1) f.shown = mi->text;
      } else if (!std::holds_alternative<Area>(item)) {
        // Another kind of item ends the menu's run, and a menu item after it throws. Areas do not
        // end it.
        menu.reset();
      }
    }
  }

  // Texts and menu items in their colours; display items and pictured entry
  // fields only colour their cells.
  void draw_items() {
    for (std::size_t i = 0; i < desc_.items.size(); ++i) {
      const Attr colour = s_->item_colour[i];
      std::visit(
          Overloaded{[&](const Text& t) {
                       // A repeat of 0 still draws once. Repeat 3 with step 2 from row 4 writes
                       // rows 4, 6 and 8.
                       for (int k = 0; k < std::max(t.repeat, 1); ++k) {
                         l_.write(row(t.row + k * t.step), col(t.col), t.text, colour);
                       }
                     },
                     [&](const MenuItem& m) { l_.write(row(m.row), col(m.col), m.text, colour); },
                     [&](const DisplayTextItem& d) { l_.paint(row(d.row), col(d.col), d.width, colour); },
                     [&](const DisplayNumberItem& d) { l_.paint(row(d.row), col(d.col), d.picture.width, colour); },
                     [&](const EntryField& e) {
                       if (e.picture) l_.paint(row(e.row), col(e.col), e.picture->width, colour);
                     },
                     [](const auto&) {}},
          desc_.items[i]);
    }
  }

  Layer& l_;
  const ScreenDesc& desc_;
  // Copying an initializer_list does not copy its elements, so an Opener must not outlive the
  // open_screen call that it serves.
  std::initializer_list<Binding> bindings_;
  std::unique_ptr<ScreenState> s_;
};

}  // namespace

OpenScreen open_screen(const ScreenDesc& desc, std::initializer_list<Binding> bindings) {
  Layer& l = Layer::get();
  // The state is pushed only once it is complete. The guard then records the new stack size as its
  // depth, counting from 1.
  l.stack.push_back(Opener(l, desc, bindings).open());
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
        // The copy holds the whole display, but only the frame's cells are restored, so changes
        // elsewhere stay.
        if (inside(r, c)) l.cells[platform::cell_index(r, c)] = s.beneath[platform::cell_index(r, c)];
      }
    }
    // Must follow the loop, because s refers into the state that this destroys.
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
  // Foreground fills bits 0 to 3, background bits 4 to 6, blink bit 7. Foreground 30 on background
  // 1 gives 14 + 16 + 128 = 158. The override also applies to screens opened before it is reset.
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
  // One minute, 2.50 seconds past midnight gives 6000 + 200 + 50 + 1 = 6251. The day's last
  // hundredth gives 8,640,000, well within 32 bits.
  return t.hours * 360000 + t.minutes * 6000 + t.seconds * 100 + t.hundredths + 1;
}

void pause(int hundredths) {
  Layer& l = Layer::get();
  // Even a zero or negative pause presents the display; its length is then taken as 0.
  l.present();
  // A monotonic deadline, so a pause across midnight still lasts its length.
  const platform::Millis deadline = l.platform.monotonic_now() + platform::Millis{std::max(hundredths, 0) * 10};
  if (!l.platform.sleep_until(deadline)) throw RunEnded();
}

DisplayText& DisplayText::operator=(std::string_view text) {
  const std::size_t i = find_item(*desc_, name_);
  const auto width = static_cast<std::size_t>(std::get<DisplayTextItem>(desc_->items[i]).width);
  value_.assign(text.substr(0, width));
  // Padding to the full width lets a short text wipe out the rest of a longer one shown before.
  value_.resize(width, ' ');
  write_display_item(*desc_, i, value_);
  return *this;
}

DisplayNumber& DisplayNumber::operator=(std::int32_t value) {
  // Stored before anything is drawn, so the number is kept whether or not its screen is on top.
  value_ = value;
  const std::size_t i = find_item(*desc_, name_);
  write_display_item(*desc_, i, format_picture(value, std::get<DisplayNumberItem>(desc_->items[i]).picture));
  return *this;
}

}  // namespace sumwise::screen
