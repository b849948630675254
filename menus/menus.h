// The title screen's operation menu and the level window.
#pragma once

namespace sumwise {

// Offers the four operations until the child leaves the title screen.
void MAIN_MENU();

// Offers the levels (and the level-4 number) for OPERATION and runs drills.
void GETLEVEL();

}  // namespace sumwise
