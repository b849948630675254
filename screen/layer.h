// Internal to the screen layer: the state of one run and of each open screen.
// screen.h includes it only so that a Session can hold its layer by value.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "screen/desc.h"
#include "screen/fields.h"
#include "screen/random.h"
#include "screen/vars.h"

namespace sumwise::screen {

struct MenuChoiceItem {
  int row, col;  // display position
  std::string_view text;
  Attr normal, selected;
};

struct FieldState {
  enum class Kind : std::uint8_t { pass_through, numeric, menu };
  Kind kind = Kind::pass_through;
  int row = 0, col = 0;  // display position
  Attr normal = 0, selected = 0;
  Picture picture{};
  EntryOptions entry{};
  MenuOptions menu{};
  std::optional<NumberRef> number;
  TextVar* text = nullptr;
  // What the field shows: a numeric field's characters, a menu's current item.
  std::string shown;
  std::vector<MenuChoiceItem> items;
  std::size_t current = 0;
  bool worked_on = false;
};

struct ScreenState {
  const ScreenDesc* desc = nullptr;
  int top = 1, left = 1;
  platform::Cells beneath{};
  std::vector<Attr> item_colour;  // resolved, per item
  std::vector<FieldState> fields;  // field n is fields[n - 1]
  std::optional<int> selected;
  int last_completed = 0;
  bool complete_all = false;
};

class Layer {
 public:
  explicit Layer(platform::Platform& p) : platform(p) {}

  static Layer& get();  // the current Session's layer; a logic error without one

  platform::Platform& platform;
  platform::Cells cells{};
  platform::Cursor cursor_state{};
  std::vector<std::unique_ptr<ScreenState>> stack;
  std::array<std::pair<keys::KeyCode, keys::KeyCode>, ALERT_SLOTS> alerts{};
  std::size_t alerts_used = 0;
  int last_key = 0;
  int menu_choice = 0;
  std::optional<Attr> colour_override;
  Random random;

  ScreenState& top();
  void put(int row, int col, std::uint8_t ch, std::optional<Attr> attr);  // display coordinates
  void paint(int row, int col, int width, Attr attr);                    // colours only
  void write(int row, int col, std::string_view text, std::optional<Attr> attr);
  void present();
  keys::KeyCode read_key();
};

}  // namespace sumwise::screen
