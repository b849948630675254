#include "shell/tallytot.h"

#include "menus/menus.h"
#include "screen/screen.h"
#include "shell/settings.h"

namespace sumwise {

int TALLYTOT(platform::Platform& platform) {
  screen::Session session(platform);
  reset_settings();
  try {
    MAIN_MENU();
  } catch (const screen::RunEnded&) {
    // The input ended or a stop was asked for: the screens have closed on
    // the way out, and there is no one left to draw for.
    return 0;
  }
  // The title screen has closed and the display shows what it showed before
  // the run; leave the cursor visible at the bottom-left for what follows.
  screen::show_cursor_at(platform::ROWS, 1);
  screen::present();
  return 0;
}

}  // namespace sumwise
