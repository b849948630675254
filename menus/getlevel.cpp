#include <span>
#include <string_view>

#include "drills/operations.h"
#include "menus/menu_wait.h"
#include "menus/menus.h"
#include "screen/fields.h"
#include "screen/screen.h"
#include "screen/text.h"
#include "screens/level_screen.h"
#include "shell/settings.h"

namespace sumwise {

namespace {

// The text of the level chosen last in this visit; the variables live for
// the whole run.
TextVar LEVEL_MENU_TEXT{32};
screen::DisplayText PROMPT{screens::LEVEL_SCREEN, "PROMPT"};
screen::DisplayText WARNING{screens::LEVEL_SCREEN, "WARNING"};

enum Field : int { START = 1, TO_MENU = 2, LEVEL_MENU = 3, NUMBER = 4, RUN_DRILL = 5 };

constexpr std::string_view LEVEL_MENU_TEXT_NAME = "LEVEL_MENU_TEXT";
constexpr std::string_view ONE_NUMBER_NAME = "ONE_NUMBER";
constexpr int LEVELS = 4;
constexpr int ONE_NUMBER_LEVEL = 4;

// LEVEL is the second character of the chosen item: item n reads " n - ...".
constexpr bool items_name_their_levels(std::span<const screen::Item> items) {
  for (int level = 1; level <= LEVELS; ++level) {
    const std::string_view text = screen::menu_item_text(items, LEVEL_MENU, level);
    if (text.size() < 2 || text[1] != static_cast<char>('0' + level)) return false;
  }
  return true;
}

constexpr std::span<const screen::Item> ITEMS = screens::LEVEL_SCREEN.items;
static_assert(screen::is_pass_through(ITEMS, START) && screen::is_pass_through(ITEMS, TO_MENU) &&
              screen::is_menu_bound_to(ITEMS, LEVEL_MENU, LEVEL_MENU_TEXT_NAME, LEVELS) &&
              screen::is_entry_bound_to(ITEMS, NUMBER, ONE_NUMBER_NAME) && screen::is_pass_through(ITEMS, RUN_DRILL) &&
              screen::field_index(ITEMS, RUN_DRILL + 1) == ITEMS.size());
static_assert(items_name_their_levels(ITEMS));
static_assert(screen::has_display_item(ITEMS, "PROMPT") && screen::has_display_item(ITEMS, "WARNING"));

}  // namespace

void GETLEVEL() {
  using namespace screen;
  reset_colour();
  const OpenScreen window =
      open_screen(screens::LEVEL_SCREEN, {bind(LEVEL_MENU_TEXT_NAME, LEVEL_MENU_TEXT), bind(ONE_NUMBER_NAME, ONE_NUMBER)});
  hide_cursor();
  PROMPT = "";
  WARNING = "";
  LEVEL_MENU_TEXT = "";  // start on level 1

  for (;;) {
    if (!menus::menu_wait({keys::ESC})) return;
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
        if (LEVEL == ONE_NUMBER_LEVEL) {
          PROMPT = "Enter the number:";
          select_field(NUMBER);
        } else {
          select_field(RUN_DRILL);
        }
        break;
      case NUMBER:
        // Too large a number is not refused: the limit takes its place.
        if (const drills::Operation* op = drills::numbered(OPERATION);
            op != nullptr && ONE_NUMBER > op->one_number_limit) {
          error_beep();
          WARNING = op->limit_warning;
          ONE_NUMBER = op->one_number_limit;
          select_relative(0);
        }
        break;
      case RUN_DRILL:
        if (const drills::Operation* op = drills::numbered(OPERATION)) op->procedure();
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
