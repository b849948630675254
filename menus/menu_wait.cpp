#include "menus/menu_wait.h"

#include "screen/fields.h"
#include "screen/screen.h"

namespace sumwise::menus {

bool menu_wait(std::initializer_list<keys::KeyCode> also) {
  using namespace screen;
  for (;;) {
    clear_alert_keys();
    add_alert_keys(keys::CTRL_ESC);
    add_alert_keys(keys::CTRL_ENTER);
    for (const keys::KeyCode key : also) add_alert_keys(key);
    accept_field();
    if (last_key() == keys::CTRL_ESC) return false;
    if (last_key() != keys::CTRL_ENTER) return true;
    store_fields();
    select_relative(0);
    complete_screen();
  }
}

}  // namespace sumwise::menus
