// The terminal protocol's sequences that are not terminfo's, named once:
// what the backend asks the terminal at start, the keyboard modes it turns
// on and off, and the cursor styles and synchronized output it writes.
#pragma once

#include <string>
#include <string_view>

namespace sumwise::platform::terminal::seq {

// Queries; the key decoder keeps the answers.
inline constexpr std::string_view KEYBOARD_QUERY = "\x1b[?u";              // the keyboard protocol's flags
inline constexpr std::string_view SYNC_QUERY = "\x1b[?2026$p";             // DECRQM: synchronized output
inline constexpr std::string_view CURSOR_STYLE_QUERY = "\x1bP$q q\x1b\\";  // DECRQSS: DECSCUSR
// Primary device attributes: every terminal answers, so its answer says
// that all the others are in.
inline constexpr std::string_view DEVICE_ATTRIBUTES_QUERY = "\x1b[c";
// Whether REP is drawn, which terminfo's xterm entries claim for many a
// terminal that ignores it: a blank and one repeat of it at the start of
// the second row, then the cursor's position (CPR), in column 3 only if
// the repeat was drawn.  The row keeps the answer apart from a modified F3
// (CSI 1 ; mods R).  The first frame's clear wipes the blanks.
inline constexpr std::string_view REPEAT_PROBE = "\x1b[2H \x1b[1b\x1b[6n";
inline constexpr int REPEAT_PROBE_ROW = 2, REPEAT_PROBE_COLUMN = 3;

// The keyboard protocol: push flags (disambiguate), and pop them.
inline constexpr std::string_view KEYBOARD_PUSH = "\x1b[>1u";
inline constexpr std::string_view KEYBOARD_POP = "\x1b[<u";

// xterm's modifyOtherKeys, and back to the terminal's own setting.
inline std::string modify_other_keys(int mode) { return "\x1b[>4;" + std::to_string(mode) + "m"; }
inline constexpr std::string_view MODIFY_OTHER_KEYS_RESET = "\x1b[>4m";

// Synchronized output: the mode's number, and the frame's start and end.
inline constexpr int SYNC_MODE = 2026;
inline constexpr std::string_view SYNC_BEGIN = "\x1b[?2026h";
inline constexpr std::string_view SYNC_END = "\x1b[?2026l";

// DECSCUSR: the cursor's style by number (2 a steady block, 4 a steady
// underline; 0 the terminal's default).
inline std::string cursor_style(int style) { return "\x1b[" + std::to_string(style) + " q"; }
inline constexpr int STEADY_BLOCK = 2, STEADY_UNDERLINE = 4;

// The Linux console's cursor sizes: a block, an underline, its default.
inline constexpr std::string_view CONSOLE_CURSOR_BLOCK = "\x1b[?8c";
inline constexpr std::string_view CONSOLE_CURSOR_UNDERLINE = "\x1b[?2c";
inline constexpr std::string_view CONSOLE_CURSOR_DEFAULT = "\x1b[?0c";

// The cursor shown and hidden, as xterm's cnorm and civis end.
inline constexpr std::string_view CURSOR_SHOW = "\x1b[?25h";
inline constexpr std::string_view CURSOR_HIDE = "\x1b[?25l";

// Every mouse report off: an earlier program may have left one on.
inline constexpr std::string_view MOUSE_OFF = "\x1b[?1000;1002;1003;1005;1006;1015l";

// G0 as the VT100's line-drawing set, and as ASCII.
inline constexpr std::string_view G0_LINE_DRAWING = "\x1b(0";
inline constexpr std::string_view G0_ASCII = "\x1b(B";

}  // namespace sumwise::platform::terminal::seq
