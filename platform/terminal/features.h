// What a terminal offers, worked out from TERM, its terminfo entry and its
// answers to the start-up queries.  detect() is pure, so every terminal type
// can be tried as a table; only read_terminfo() looks at the machine.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sumwise::platform::terminal {

// An entry's string capabilities by name, in one vector sorted by name, each
// a view of bytes the table keeps: an entry has some 250 of them, all read
// at start, and a string and a tree node of each cost more than the rest of
// the start-up's reading.
class CapabilityStrings {
 public:
  using value_type = std::pair<std::string_view, std::string_view>;
  using const_iterator = std::vector<value_type>::const_iterator;

  CapabilityStrings() = default;
  // Views of `bytes`, which the table then keeps.  Of two with one name the
  // later is kept, as assigning them in turn would.  The first `sorted`
  // items are in name order already, each name once.
  CapabilityStrings(std::shared_ptr<const std::string> bytes, std::vector<value_type> items,
                    std::size_t sorted = 0);
  // Copies of the names and values given.
  CapabilityStrings(std::initializer_list<value_type> items);

  [[nodiscard]] const_iterator begin() const { return items_.begin(); }
  [[nodiscard]] const_iterator end() const { return items_.end(); }
  [[nodiscard]] std::size_t size() const { return items_.size(); }
  [[nodiscard]] const_iterator find(std::string_view name) const;
  [[nodiscard]] std::size_t count(std::string_view name) const { return find(name) == end() ? 0 : 1; }
  [[nodiscard]] std::string_view at(std::string_view name) const;  // std::out_of_range if absent
  void set(std::string_view name, std::string_view value);         // copies of both kept

 private:
  [[nodiscard]] std::size_t place_of(std::string_view name) const;  // the first not before it
  // What the views are of: shared, never changed, so a copy's views hold.
  std::vector<std::shared_ptr<const std::string>> kept_;
  std::vector<value_type> items_;  // sorted by name, each name once
};

// A terminfo entry as read, before any check.
struct TerminfoEntry {
  CapabilityStrings strings;  // capabilities present
  // Looked up by plain names without making a string of each.
  std::map<std::string, int, std::less<>> numbers;
  std::set<std::string, std::less<>> flags;
};

// What was known when the program started, besides terminfo.
struct Setting {
  std::string term;
  bool utf8 = true;
  bool linux_console = false;  // TERM says linux and the console's ioctl answers
  bool xterm = false;          // XTERM_VERSION is set: xterm itself, not a look-alike
  bool gnu_screen = false;     // STY is set: inside GNU screen, whatever TERM says
};

// The terminal's answers, as the key decoder collected them.
struct Answers {
  bool device_attributes = false;
  std::optional<int> keyboard_flags;
  std::optional<int> sync_mode;            // DECRPM value for mode 2026
  std::optional<int> cursor_style;         // DECSCUSR number from DECRQSS
  std::optional<int> repeat_probe_column;  // where the repeat probe left the cursor
  friend bool operator==(const Answers&, const Answers&) = default;
};

enum class Colours { none, eight, sixteen };
enum class CursorShapes { none, decscusr, linux_console };

struct Features {
  bool utf8 = true;
  Colours colours = Colours::none;
  bool bold = false, blink = false, reverse = false;
  // The terminal's character for each VT100 line-drawing name ('q', 'l'...),
  // 0 where it has none; entered and left with these strings.
  std::array<char, 128> line_drawing{};
  std::string line_drawing_on, line_drawing_off, line_drawing_enable;
  // In a UTF-8 locale: the single-line box characters go through the
  // line-drawing set, one byte each instead of three, where the terminal's
  // set is plainly the VT100's (entered as G0 with ESC ( 0).
  bool line_drawing_in_utf8 = false;
  bool erase_chars = false;     // ECH, filling with the background colour
  bool erase_line = false;      // EL, likewise
  bool erase_display = false;   // ED (the clear), likewise
  bool repeat_claimed = false;  // terminfo has REP, which the probe tests
  bool repeat = false;          // REP, where the probe showed it drawn
  bool auto_margins = false;    // a glyph past the last column goes on at the next row (am)
  std::string alt_screen_on, alt_screen_off;
  std::string keypad_on, keypad_off;
  std::string cursor_hide, cursor_show;
  CursorShapes cursor_shapes = CursorShapes::none;
  bool linux_console = false;
  bool queries = false;  // the terminal is asked what it has at start
  int other_keys = 0;    // xterm's modifyOtherKeys mode: 0 off, 1 or 2
  bool kitty_keyboard = false;
  bool sync = false;                // synchronized output (mode 2026)
  std::optional<int> cursor_style;  // the terminal's own, to put back
  std::string cursor_style_reset;   // terminfo's Se, where the terminal has not said its own
};

// Longest capability string taken; a longer one counts as absent.
inline constexpr std::size_t MAX_CAPABILITY = 256;

// The encoder writes the ANSI (ECMA-48) controls itself; other capabilities
// are taken only where the entry's string is the ANSI one.  Only an entry
// whose cursor motion is ANSI (CSI row ; column H) can be drawn on at all.
bool moves_like_ansi(const TerminfoEntry& entry);

Features detect(const Setting& setting, const TerminfoEntry& entry, const Answers& answers);

// Whether the locale the variables name (the first set of LC_ALL, LC_CTYPE
// and LANG, null or empty counting as not set) says its character set is
// UTF-8 ("en_GB.UTF-8", "C.utf8@euro"); false where it says another or none.
bool locale_name_says_utf8(const char* lc_all, const char* lc_ctype, const char* lang);

// The entry for a terminal type, read and checked (terminfo.h).  Empty, with
// a one-line reason in `error`, when terminfo does not know the type, its
// entry is damaged or no regular file, or it cannot move the cursor the
// ANSI way.
std::optional<TerminfoEntry> read_terminfo(const std::string& term, std::string& error);

}  // namespace sumwise::platform::terminal
