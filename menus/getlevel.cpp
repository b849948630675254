#include <array>
#include <cstdint>
#include <string_view>

#include "drills/drills.h"
#include "menus/menus.h"
#include "screen/fields.h"
#include "screen/screen.h"
#include "screen/text.h"
#include "screens/level_screen.h"
#include "shell/settings.h"

namespace sumwise {

namespace {

// What each operation allows as the level-4 number, and its drill.
struct Operation {
  std::uint8_t limit;
  std::string_view warning;
  void (*drill)();
};

constexpr std::array<Operation, 4> OPERATIONS{{
    {87, "Can not be greater than 87", ADDITION},
    {12, "Can not be greater than 12", SUBTRACTION},
    {83, "Can not be greater than 83", MULTIPLY},
    {83, "Can not be greater than 83", DIVISION},
}};

// None for an OPERATION outside 1 to 4: no limit and no drill.
const Operation* operation(int number) {
  if (number < 1 || number > static_cast<int>(OPERATIONS.size())) return nullptr;
  return &OPERATIONS[static_cast<std::size_t>(number - 1)];
}

// The text of the level chosen last in this visit; the variables live for
// the whole run.
TextVar LEVEL_MENU_TEXT{32};
screen::DisplayText PROMPT{screens::LEVEL_SCREEN, "PROMPT"};
screen::DisplayText WARNING{screens::LEVEL_SCREEN, "WARNING"};

enum Field { START = 1, TO_MENU = 2, LEVEL_MENU = 3, NUMBER = 4, RUN_DRILL = 5 };

}  // namespace

void GETLEVEL() {
  using namespace screen;
  reset_colour();
  const OpenScreen window =
      open_screen(screens::LEVEL_SCREEN, {bind("LEVEL_MENU_TEXT", LEVEL_MENU_TEXT), bind("ONE_NUMBER", ONE_NUMBER)});
  hide_cursor();
  PROMPT = "";
  WARNING = "";
  LEVEL_MENU_TEXT = "";  // start on level 1

  for (;;) {
    clear_alert_keys();
    add_alert_keys(keys::CTRL_ESC);
    add_alert_keys(keys::CTRL_ENTER);
    add_alert_keys(keys::ESC);
    accept_field();

    if (last_key() == keys::CTRL_ESC) return;
    if (last_key() == keys::CTRL_ENTER) {
      // The field it ended and every one after it complete as with Enter.
      store_fields();
      select_relative(0);
      complete_screen();
      continue;
    }
    if (last_key() == keys::ESC && completed_field() != START) {
      // Step back a field at a time; at field 1 the window is left.
      PROMPT = "";
      WARNING = "";
      select_relative(-1);
      continue;
    }
    switch (completed_field()) {
      case START:
        if (last_key() == keys::ESC) return;
        break;
      case TO_MENU:
        select_relative(+1);
        break;
      case LEVEL_MENU:
        LEVEL.store(sub_text(LEVEL_MENU_TEXT.value(), 2, 1));
        if (LEVEL == 4) {
          PROMPT = "Enter the number:";
          select_field(NUMBER);
        } else {
          select_field(RUN_DRILL);
        }
        break;
      case NUMBER:
        // Too large a number is not refused: the limit takes its place.
        if (const Operation* op = operation(OPERATION); op != nullptr && ONE_NUMBER > op->limit) {
          error_beep();
          WARNING = op->warning;
          ONE_NUMBER = op->limit;
          select_relative(0);
        }
        break;
      case RUN_DRILL:
        if (const Operation* op = operation(OPERATION)) op->drill();
        PROMPT = "";
        WARNING = "";
        select_field(LEVEL_MENU);
        break;
      default:
        break;
    }
  }
}

}  // namespace sumwise
