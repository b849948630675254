#include "platform/terminal/features.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "platform/terminal/sequences.h"

namespace sumwise::platform::terminal {

namespace {

// The VT100 names of the single-line box characters, whose line-drawing
// glyphs are the same characters as their Unicode ones.
constexpr std::string_view SINGLE_LINES = "jklmnqtuvwx";

bool starts_with(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// A capability string as it may be written straight to the terminal: the
// delays terminfo marks as $<...> are taken out (nothing here waits), and a
// string too long or with parameters counts as absent.
std::optional<std::string> plain(const TerminfoEntry& e, const char* name) {
  const auto it = e.strings.find(name);
  if (it == e.strings.end() || it->second.size() > MAX_CAPABILITY) return std::nullopt;
  std::string out;
  const std::string& s = it->second;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '$' && i + 1 < s.size() && s[i + 1] == '<') {
      const std::size_t end = s.find('>', i);
      if (end != std::string::npos) {
        i = end;
        continue;
      }
    }
    if (s[i] == '%') return std::nullopt;
    out += s[i];
  }
  if (out.empty()) return std::nullopt;
  return out;
}

bool has(const TerminfoEntry& e, const char* name) {
  const auto it = e.strings.find(name);
  return it != e.strings.end() && !it->second.empty() && it->second.size() <= MAX_CAPABILITY;
}

// Both of a pair, or neither: a way in without its way out is worse than none.
void both_or_none(const TerminfoEntry& e, const char* on, const char* off, std::string& on_out, std::string& off_out) {
  const auto a = plain(e, on), b = plain(e, off);
  if (a && b) {
    on_out = *a;
    off_out = *b;
  }
}

}  // namespace

Features detect(const Setting& setting, const TerminfoEntry& entry, const Answers& answers) {
  Features f;
  f.utf8 = setting.utf8;
  f.linux_console = setting.linux_console;

  int colours = 0;
  if (const auto it = entry.numbers.find("colors"); it != entry.numbers.end()) colours = it->second;
  // Colours go out as the standard SGR numbers, which direct-colour types
  // take too; their colors# counts RGB values, not palette entries.
  if (has(entry, "setaf")) {
    if (colours >= 16) f.colours = Colours::sixteen;
    else if (colours >= 8) f.colours = Colours::eight;
  }
  f.bold = has(entry, "bold");
  f.blink = has(entry, "blink");
  f.reverse = has(entry, "rev");

  if (setting.utf8) {
    const auto on = plain(entry, "smacs"), off = plain(entry, "rmacs"), acsc = plain(entry, "acsc");
    const auto maps_itself = [&](char c) {
      for (std::size_t i = 0; acsc && i + 1 < acsc->size(); i += 2) {
        if ((*acsc)[i] == c) return (*acsc)[i + 1] == c;
      }
      return false;
    };
    if (!setting.linux_console && on == seq::G0_LINE_DRAWING && off == seq::G0_ASCII &&
        std::all_of(SINGLE_LINES.begin(), SINGLE_LINES.end(), maps_itself)) {
      f.line_drawing_in_utf8 = true;
      f.line_drawing_on = *on;
      f.line_drawing_off = *off;
      for (const char c : SINGLE_LINES) f.line_drawing[static_cast<unsigned char>(c)] = c;
    }
  } else {
    both_or_none(entry, "smacs", "rmacs", f.line_drawing_on, f.line_drawing_off);
    if (!f.line_drawing_on.empty()) {
      if (const auto acsc = plain(entry, "acsc")) {
        for (std::size_t i = 0; i + 1 < acsc->size(); i += 2) {
          const auto name = static_cast<unsigned char>((*acsc)[i]);
          const char glyph = (*acsc)[i + 1];
          // Only printable glyphs: a control character here would act.
          if (name < 128 && glyph > 0x20 && glyph < 0x7F) f.line_drawing[name] = glyph;
        }
      }
      if (const auto enacs = plain(entry, "enacs")) f.line_drawing_enable = *enacs;
    }
  }

  // Erasing fills with the pen's background only on a terminal with bce;
  // without colours the pen is the default one whenever a blank is erased.
  const bool erase_keeps_colour = entry.flags.count("bce") != 0 || f.colours == Colours::none;
  f.erase_chars = has(entry, "ech") && erase_keeps_colour;
  f.erase_line = has(entry, "el") && erase_keeps_colour;
  f.repeat = has(entry, "rep");

  both_or_none(entry, "smcup", "rmcup", f.alt_screen_on, f.alt_screen_off);
  both_or_none(entry, "smkx", "rmkx", f.keypad_on, f.keypad_off);
  both_or_none(entry, "civis", "cnorm", f.cursor_hide, f.cursor_show);

  const std::string_view term = setting.term;
  if (setting.linux_console) {
    f.cursor_shapes = CursorShapes::linux_console;
  } else if (has(entry, "Ss") || starts_with(term, "xterm") || starts_with(term, "tmux") ||
             starts_with(term, "kitty") || starts_with(term, "foot") || starts_with(term, "alacritty") ||
             starts_with(term, "vte") || starts_with(term, "gnome") || starts_with(term, "rxvt-unicode")) {
    f.cursor_shapes = CursorShapes::decscusr;
    if (const auto reset = plain(entry, "Se")) f.cursor_style_reset = *reset;
  }

  // The console knows none of the queries and would print their tails.
  f.queries = !setting.linux_console;
  // Mode 2 tells Ctrl-Esc, Shift-Esc and Ctrl-Backspace apart in xterm; in
  // its look-alikes mode 1 is the one that is known to be safe.
  if (!setting.linux_console) f.other_keys = setting.xterm && starts_with(term, "xterm") ? 2 : 1;
  f.kitty_keyboard = answers.keyboard_flags.has_value();
  f.sync = answers.sync_mode == 1 || answers.sync_mode == 2;
  if (answers.cursor_style && *answers.cursor_style >= 0 && *answers.cursor_style <= 6) {
    f.cursor_style = answers.cursor_style;
  }
  return f;
}

}  // namespace sumwise::platform::terminal
