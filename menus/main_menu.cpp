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

}  // namespace

void MAIN_MENU() {
  using namespace screen;
  const OpenScreen title = open_screen(screens::TITLE_SCREEN, {bind("MENU_TEXT", MENU_TEXT)});
  hide_cursor();
  MENU_TEXT = "";  // start on the first item

  for (;;) {
    clear_alert_keys();
    add_alert_keys(keys::CTRL_ESC);
    add_alert_keys(keys::CTRL_ENTER);
    accept_field();

    if (last_key() == keys::CTRL_ESC) return;
    if (last_key() == keys::CTRL_ENTER) {
      // Take the highlighted item as if Enter had been pressed on it.
      store_fields();
      select_relative(0);
      complete_screen();
      continue;
    }
    switch (completed_field()) {
      case 1:
        // Reached backward with Esc: the child has left the menu.
        if (last_key() == keys::ESC) return;
        break;
      case 2:
        select_relative(+1);
        break;
      case 3:
        OPERATION = menu_choice();
        GETLEVEL();
        break;
      default:
        break;
    }
  }
}

}  // namespace sumwise
