// Screen descriptions: a screen laid out as constant data.  A description is
// a frame and an ordered list of items; open_screen() draws it.  Item rows
// and columns are relative to the frame (1, 1 is the frame's top-left cell).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <variant>

namespace sumwise::screen {

// Text-mode attribute: bits 0-3 foreground, 4-6 background, 7 blink.
using Attr = std::uint8_t;

// Exchanges the foreground's low three bits with the background, keeping the
// bright and blink bits where they are: 1F becomes 79, 5E becomes 6D.
constexpr Attr swapped(Attr a) {
  return static_cast<Attr>(((a >> 4) & 0x07) | (a & 0x88) | ((a & 0x07) << 4));
}

// An item's colour: fixed, or inherited from the frame's base colour or from
// the blank or shadow area under the item's first cell.
struct Colour {
  enum class From : std::uint8_t { fixed, base, area };
  From from = From::base;
  Attr attr = 0;

  static constexpr Colour of(Attr a) { return {From::fixed, a}; }
  static constexpr Colour base() { return {From::base, 0}; }
  static constexpr Colour area() { return {From::area, 0}; }
};

struct Frame {
  int height = 25;
  int width = 80;
  // Where a window's top-left corner should go; a full screen ignores them.
  int row = 1;
  int col = 1;
  Attr base = 0x07;
  // Copy the display before drawing, for shadow and see-through areas.
  bool keeps_beneath = false;
};

// A numeric picture: the value right-aligned in `width` columns, blanks
// before it; 0 as one "0" or all blanks; too many digits as asterisks.
struct Picture {
  int width = 2;
  bool blank_when_zero = false;
};

enum class Fill : std::uint8_t { blank, shadow, see_through };

struct Area {
  int row, col, height, width;
  Fill fill = Fill::blank;
  Colour colour = Colour::base();  // not used by see-through areas
};

// A constant text.  Code 0 leaves its cell as it is.  With repeat > 1 the
// text is drawn on `repeat` rows, `step` rows apart.
struct Text {
  int row, col;
  std::string_view text;
  Colour colour = Colour::base();
  int repeat = 1;
  int step = 1;
};

// Variables that live on the screen (screen::DisplayText, DisplayNumber).
struct DisplayTextItem {
  std::string_view name;
  int row, col, width;
  Colour colour = Colour::base();
};

struct DisplayNumberItem {
  std::string_view name;
  int row, col;
  Picture picture;
  Colour colour = Colour::base();
};

struct EntryOptions {
  bool calculator = true;      // else positional mode
  bool num_lock = false;       // switch Num Lock on while edited, where the platform can
  bool complete_when_full = false;
  bool required = false;       // 0 is not accepted
};

// A field of field entry.  Without a picture it is a pass-through field:
// it shows nothing, takes no input and completes at once.
struct EntryField {
  int row, col;
  std::optional<Picture> picture;
  std::string_view bind;  // name of the bound variable; empty for none
  Colour normal = Colour::base();
  std::optional<Colour> selected;  // none: the swap of the normal colour
  EntryOptions options;
};

struct MenuOptions {
  bool wrap_and_choose_at_bottom = false;
  bool choose_at_once = false;
};

// A menu; the MenuItems that follow it in the item list are its choices.
struct MenuField {
  int row, col;
  std::string_view bind;  // a text variable: the menu starts on the item equal to it
  MenuOptions options;
};

struct MenuItem {
  int row, col;
  std::string_view text;
  Colour normal = Colour::base();
  std::optional<Colour> selected;  // none: the swap of the normal colour
};

using Item = std::variant<Area, Text, DisplayTextItem, DisplayNumberItem, EntryField, MenuField, MenuItem>;

struct ScreenDesc {
  Frame frame;
  std::span<const Item> items;
};

// Compile-time checks of what a procedure relies on in its screen: fields
// count from 1 in item order, entry and menu fields alike.  (They test the
// alternative before taking it: GCC's sanitizers refuse pointer tests in
// constant expressions.)

// The index in `items` of field `field`; items.size() when there is none.
constexpr std::size_t field_index(std::span<const Item> items, int field) {
  int n = 0;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (std::holds_alternative<EntryField>(items[i]) || std::holds_alternative<MenuField>(items[i])) {
      if (++n == field) return i;
    }
  }
  return items.size();
}

// A field that shows nothing and completes at once.
constexpr bool is_pass_through(std::span<const Item> items, int field) {
  const std::size_t i = field_index(items, field);
  return i < items.size() && std::holds_alternative<EntryField>(items[i]) &&
         !std::get<EntryField>(items[i]).picture.has_value();
}

// A numeric entry field bound to the variable of that name.
constexpr bool is_entry_bound_to(std::span<const Item> items, int field, std::string_view name) {
  const std::size_t i = field_index(items, field);
  return i < items.size() && std::holds_alternative<EntryField>(items[i]) &&
         std::get<EntryField>(items[i]).picture.has_value() && std::get<EntryField>(items[i]).bind == name;
}

// A menu field bound to the text variable of that name, with `count` items.
constexpr bool is_menu_bound_to(std::span<const Item> items, int field, std::string_view name, std::size_t count) {
  const std::size_t i = field_index(items, field);
  if (i == items.size() || !std::holds_alternative<MenuField>(items[i]) || std::get<MenuField>(items[i]).bind != name) {
    return false;
  }
  std::size_t found = 0;
  for (std::size_t j = i + 1; j < items.size() && std::holds_alternative<MenuItem>(items[j]); ++j) ++found;
  return found == count;
}

// The text of item `item` (from 1) of the menu that is field `field`.
constexpr std::string_view menu_item_text(std::span<const Item> items, int field, int item) {
  const std::size_t i = field_index(items, field) + static_cast<std::size_t>(item);
  if (i >= items.size() || !std::holds_alternative<MenuItem>(items[i])) return {};
  return std::get<MenuItem>(items[i]).text;
}

// A display text or display number of that name.
constexpr bool has_display_item(std::span<const Item> items, std::string_view name) {
  for (const Item& item : items) {
    if (std::holds_alternative<DisplayTextItem>(item) && std::get<DisplayTextItem>(item).name == name) return true;
    if (std::holds_alternative<DisplayNumberItem>(item) && std::get<DisplayNumberItem>(item).name == name) return true;
  }
  return false;
}

}  // namespace sumwise::screen
