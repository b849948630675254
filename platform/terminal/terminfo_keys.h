// The keys whose strings come from terminfo, by capability name: read with
// the entry (read_terminfo) and taught to the key decoder at start.
#pragma once

#include "screen/keys.h"

namespace sumwise::platform::terminal {

struct TerminfoKey {
  const char* name;
  keys::KeyCode code;
};

inline constexpr TerminfoKey TERMINFO_KEYS[] = {
    {"kcuu1", keys::UP},        {"kcud1", keys::DOWN},       {"kcub1", keys::LEFT},
    {"kcuf1", keys::RIGHT},     {"khome", keys::HOME},       {"kend", keys::END},
    {"kich1", keys::INS},       {"kdch1", keys::DEL},        {"kpp", keys::PGUP},
    {"knp", keys::PGDN},        {"kent", keys::ENTER},       {"kcbt", keys::SHIFT_TAB},
    {"kLFT5", keys::CTRL_LEFT}, {"kRIT5", keys::CTRL_RIGHT}, {"kHOM5", keys::CTRL_HOME},
    {"kEND5", keys::CTRL_END},  {"kPRV5", keys::CTRL_PGUP},  {"kNXT5", keys::CTRL_PGDN},
    {"kf1", keys::f(1)},        {"kf2", keys::f(2)},         {"kf3", keys::f(3)},
    {"kf4", keys::f(4)},        {"kf5", keys::f(5)},         {"kf6", keys::f(6)},
    {"kf7", keys::f(7)},        {"kf8", keys::f(8)},         {"kf9", keys::f(9)},
    {"kf10", keys::f(10)},      {"kf11", keys::f(11)},       {"kf12", keys::f(12)},
};

}  // namespace sumwise::platform::terminal
