// Text from outside (a terminal type, the program's own name) made safe to
// show in a message on a terminal.
#pragma once

#include <string>
#include <string_view>

namespace sumwise::platform {

// Control characters (C0, DEL, C1) and bytes that are not UTF-8 as \xNN.
std::string escaped(std::string_view text);

}  // namespace sumwise::platform
