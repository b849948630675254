#include "drills/drills.h"

#include "screen/fields.h"
#include "screen/screen.h"

namespace sumwise {

namespace {

using namespace screen;

// Stand-ins until the drills are built: each covers the display with its
// name and waits in one hidden field until Esc or Up leaves it, as a drill
// is left.
constexpr Colour HIDDEN = Colour::of(0x11);

constexpr Item ADDITION_ITEMS[] = {Text{4, 36, "ADDITION"}, EntryField{14, 53, Picture{2}, {}, HIDDEN, HIDDEN}};
constexpr Item SUBTRACTION_ITEMS[] = {Text{4, 34, "SUBTRACTION"}, EntryField{14, 51, Picture{2}, {}, HIDDEN, HIDDEN}};
constexpr Item MULTIPLY_ITEMS[] = {Text{4, 33, "MULTIPLICATION"}, EntryField{14, 53, Picture{3}, {}, HIDDEN, HIDDEN}};
constexpr Item DIVISION_ITEMS[] = {Text{4, 36, "DIVISION"}, EntryField{14, 56, Picture{2}, {}, HIDDEN, HIDDEN}};

constexpr Frame FULL_SCREEN{.base = 0x1E};

void stand_in(const ScreenDesc& desc) {
  const OpenScreen drill = open_screen(desc);
  hide_cursor();
  for (;;) {
    clear_alert_keys();
    add_alert_keys(keys::ESC);
    add_alert_keys(keys::UP);
    accept_field();
    if (last_key() == keys::ESC || last_key() == keys::UP) return;
  }
}

}  // namespace

void ADDITION() { stand_in({FULL_SCREEN, ADDITION_ITEMS}); }
void SUBTRACTION() { stand_in({FULL_SCREEN, SUBTRACTION_ITEMS}); }
void MULTIPLY() { stand_in({FULL_SCREEN, MULTIPLY_ITEMS}); }
void DIVISION() { stand_in({FULL_SCREEN, DIVISION_ITEMS}); }

}  // namespace sumwise
