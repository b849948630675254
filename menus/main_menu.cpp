#include <span>
#include <string_view>

#include "drills/operations.h"
#include "menus/menu_wait.h"
#include "menus/menus.h"
#include "screen/fields.h"
#include "screen/screen.h"
#include "screens/title_screen.h"
#include "shell/settings.h"

namespace sumwise {

namespace {

// The text of the operation chosen last; the menu starts on the item equal
// to it.  Lives for the whole run, like every procedure's variables.
TextVar MENU_TEXT{32};

enum Field : int { START = 1, TO_MENU = 2, OPERATION_MENU = 3 };

constexpr std::string_view MENU_TEXT_NAME = "MENU_TEXT";

// The menu's item n is the operation that OPERATION n names.
constexpr std::size_t OPERATIONS = drills::OPERATIONS.size();

constexpr std::span<const screen::Item> ITEMS = screens::TITLE_SCREEN.items;
static_assert(screen::is_pass_through(ITEMS, START) && screen::is_pass_through(ITEMS, TO_MENU) &&
              screen::is_menu_bound_to(ITEMS, OPERATION_MENU, MENU_TEXT_NAME, OPERATIONS) &&
              screen::field_index(ITEMS, OPERATION_MENU + 1) == ITEMS.size());

}  // namespace

void MAIN_MENU() {
  using namespace screen;
  const OpenScreen title = open_screen(screens::TITLE_SCREEN, {bind(MENU_TEXT_NAME, MENU_TEXT)});
  hide_cursor();
  MENU_TEXT = "";  // start on the first item

  for (;;) {
    if (!menus::menu_wait()) return;
    switch (completed_field()) {
      case START:
        // Reached backward with Esc: the child has left the menu.
        if (last_key() == keys::ESC) return;
        break;
      case TO_MENU:
        select_relative(+1);
        break;
      case OPERATION_MENU:
        OPERATION = menu_choice();
        GETLEVEL();
        break;
      default:
        break;
    }
  }
}

}  // namespace sumwise
