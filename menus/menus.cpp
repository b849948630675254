#include "menus/menus.h"

namespace sumwise {

// Placeholders until the menus are built.
void MAIN_MENU() {}
void GETLEVEL() {}

}  // namespace sumwise
