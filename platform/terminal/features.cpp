#include "platform/terminal/features.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <string_view>

#include "platform/terminal/sequences.h"

namespace sumwise::platform::terminal {

namespace {

// The VT100 names of the single-line box characters, whose line-drawing
// glyphs are the same characters as their Unicode ones.
constexpr std::string_view SINGLE_LINES = "jklmnqtuvwx";

// A capability string with the delays terminfo marks as $<...> taken out
// (nothing here waits); a string too long counts as absent.
std::optional<std::string> unpadded(const TerminfoEntry& e, const char* name) {
  const auto it = e.strings.find(name);
  if (it == e.strings.end() || it->second.size() > MAX_CAPABILITY) return std::nullopt;
  std::string out;
  const std::string_view s = it->second;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '$' && i + 1 < s.size() && s[i + 1] == '<') {
      const std::size_t end = s.find('>', i);
      if (end != std::string_view::npos) {
        i = end;
        continue;
      }
    }
    out += s[i];
  }
  if (out.empty()) return std::nullopt;
  return out;
}

// A capability string as it may be written straight to the terminal: one
// with parameters counts as absent.
std::optional<std::string> plain(const TerminfoEntry& e, const char* name) {
  auto s = unpadded(e, name);
  if (s && s->find('%') != std::string::npos) return std::nullopt;
  return s;
}

bool has(const TerminfoEntry& e, const char* name) {
  const auto it = e.strings.find(name);
  return it != e.strings.end() && !it->second.empty() && it->second.size() <= MAX_CAPABILITY;
}

// The entry has the capability as the ANSI control the encoder writes in
// its place (whole, or, with `leading`, as the string's start).
bool is_ansi(const TerminfoEntry& e, const char* name, std::initializer_list<std::string_view> forms,
             bool leading = false) {
  const auto s = unpadded(e, name);
  return s && std::any_of(forms.begin(), forms.end(),
                          [&](std::string_view f) { return leading ? s->starts_with(f) : *s == f; });
}

// What a mode string changes that its partner must put back: DEC private
// modes (CSI ? n h / l), the keypad (ESC = / ESC >), the character sets
// designated (ESC ( ) * + F) and the one shifted in (SO / SI).  Other bytes
// are not judged.
using Changes = std::map<std::string, std::string>;  // each thing as it is left set

Changes changes_of(std::string_view s) {
  Changes c;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\x0e' || s[i] == '\x0f') {
      c["shift"] = s[i] == '\x0e' ? "G1" : "G0";
    } else if (s[i] == '\x1b' && i + 1 < s.size()) {
      const char k = s[i + 1];
      if (k == '=' || k == '>') {
        c["keypad"] = k == '=' ? "application" : "numeric";
        ++i;
      } else if ((k == '(' || k == ')' || k == '*' || k == '+') && i + 2 < s.size()) {
        c[std::string("G") + k] = s[i + 2] == 'B' ? "ascii" : std::string(1, s[i + 2]);
        i += 2;
      } else if (k == '[' && i + 2 < s.size() && s[i + 2] == '?') {
        std::size_t end = i + 3;
        while (end < s.size() && ((s[end] >= '0' && s[end] <= '9') || s[end] == ';')) ++end;
        if (end < s.size() && (s[end] == 'h' || s[end] == 'l')) {
          const std::string_view params = s.substr(i + 3, end - i - 3);
          std::size_t from = 0;
          while (from <= params.size()) {
            const std::size_t semi = std::min(params.find(';', from), params.size());
            c["?" + std::string(params.substr(from, semi - from))] = s[end] == 'h' ? "set" : "reset";
            from = semi + 1;
          }
          i = end;
        }
      }
    }
  }
  return c;
}

// Whether `off` undoes what `on` does and turns on nothing of its own: a
// damaged entry's pair may not, and would leave the terminal changed.
bool undoes(std::string_view on, std::string_view off) {
  const Changes a = changes_of(on), b = changes_of(off);
  const auto neutral = [](const std::string& thing, const std::string& value) {
    if (thing == "keypad") return value == "numeric";
    if (thing == "shift") return value == "G0";
    if (thing[0] == 'G') return value == "ascii";
    return value == "reset";
  };
  for (const auto& [thing, value] : a) {
    if (neutral(thing, value)) continue;
    const auto it = b.find(thing);
    if (it == b.end() || !neutral(thing, it->second)) return false;
  }
  for (const auto& [thing, value] : b) {
    if (neutral(thing, value)) continue;
    // Setting back what the way in reset (cnorm's ?25h after civis's ?25l).
    const auto it = a.find(thing);
    if (it == a.end() || !neutral(thing, it->second)) return false;
  }
  return true;
}

// A string of character set designations (ESC ( ) * + F) alone.
bool only_designations(std::string_view s) {
  for (std::size_t i = 0; i < s.size(); i += 3) {
    if (i + 2 >= s.size() || s[i] != '\x1b' ||
        std::string_view("()*+").find(s[i + 1]) == std::string_view::npos) {
      return false;
    }
  }
  return true;
}

// Both of a pair, or neither: a way in without its way out is worse than none.
void both_or_none(const TerminfoEntry& e, const char* on, const char* off, std::string& on_out,
                  std::string& off_out) {
  const auto a = plain(e, on), b = plain(e, off);
  if (a && b && undoes(*a, *b)) {
    on_out = *a;
    off_out = *b;
  }
}

// A name's first eight bytes as a number that orders as the names do (names
// hold no NUL), so that most comparisons of the sort are of one number.
std::uint64_t order_key(std::string_view name) {
  std::uint64_t k = 0;
  for (std::size_t i = 0; i < 8; ++i)
    k = k << 8 | (i < name.size() ? static_cast<unsigned char>(name[i]) : 0U);
  return k;
}

}  // namespace

CapabilityStrings::CapabilityStrings(std::shared_ptr<const std::string> bytes, std::vector<value_type> items,
                                     std::size_t sorted)
    : items_(std::move(items)) {
  if (bytes) kept_.push_back(std::move(bytes));
  sorted = std::min(sorted, items_.size());
  // The rest in name order, the later of one name kept.
  struct Place {
    std::uint64_t key;
    std::uint32_t at;  // in the order given
  };
  std::vector<Place> order(items_.size() - sorted);
  for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = {order_key(items_[sorted + i].first), i};
  std::sort(order.begin(), order.end(), [&](const Place& a, const Place& b) {
    if (a.key != b.key) return a.key < b.key;
    const std::string_view x = items_[sorted + a.at].first, y = items_[sorted + b.at].first;
    return x != y ? x < y : a.at < b.at;
  });
  std::vector<value_type> rest;
  rest.reserve(order.size());
  for (std::size_t i = 0; i < order.size(); ++i) {
    if (i + 1 < order.size() && items_[sorted + order[i + 1].at].first == items_[sorted + order[i].at].first)
      continue;
    rest.push_back(items_[sorted + order[i].at]);
  }
  // Merged from the back into the vector the sorted ones are at the front
  // of; where a name is in both, the rest's (the later) is kept.
  items_.resize(sorted + rest.size());
  std::size_t head = sorted, tail = rest.size(), to = items_.size();
  while (tail > 0) {
    if (head > 0 && items_[head - 1].first >= rest[tail - 1].first) {
      if (items_[head - 1].first == rest[tail - 1].first) {
        --head;  // given again later
        continue;
      }
      items_[--to] = items_[--head];
    } else {
      items_[--to] = rest[--tail];
    }
  }
  // What a name given twice left open, at the front.
  if (to > head)
    items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(head),
                 items_.begin() + static_cast<std::ptrdiff_t>(to));
}

CapabilityStrings::CapabilityStrings(std::initializer_list<value_type> items) {
  for (const auto& [name, value] : items) set(name, value);
}

std::size_t CapabilityStrings::place_of(std::string_view name) const {
  const auto it = std::lower_bound(items_.begin(), items_.end(), name,
                                   [](const value_type& v, std::string_view n) { return v.first < n; });
  return static_cast<std::size_t>(it - items_.begin());
}

CapabilityStrings::const_iterator CapabilityStrings::find(std::string_view name) const {
  const std::size_t at = place_of(name);
  return at < items_.size() && items_[at].first == name ? begin() + static_cast<std::ptrdiff_t>(at) : end();
}

std::string_view CapabilityStrings::at(std::string_view name) const {
  const auto it = find(name);
  if (it == end()) throw std::out_of_range("no capability " + std::string(name));
  return it->second;
}

void CapabilityStrings::set(std::string_view name, std::string_view value) {
  // Name and value in one string of their own, the name first.
  const auto both = std::make_shared<const std::string>(std::string(name) + std::string(value));
  kept_.push_back(both);
  const value_type item{std::string_view(*both).substr(0, name.size()),
                        std::string_view(*both).substr(name.size())};
  const std::size_t at = place_of(name);
  if (at < items_.size() && items_[at].first == name)
    items_[at] = item;
  else
    items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(at), item);
}

bool locale_name_says_utf8(const char* lc_all, const char* lc_ctype, const char* lang) {
  const char* name = nullptr;
  for (const char* v : {lc_all, lc_ctype, lang}) {
    if (v != nullptr && *v != '\0') {
      name = v;
      break;
    }
  }
  if (name == nullptr) return false;
  const std::string_view n = name;
  const std::size_t dot = n.find('.');
  if (dot == std::string_view::npos) return false;
  std::string_view codeset = n.substr(dot + 1);
  codeset = codeset.substr(0, codeset.find('@'));
  // As the C library compares codesets: letters and digits only, in any case.
  std::string plain;
  for (const char c : codeset) {
    if (std::isalnum(static_cast<unsigned char>(c)) != 0)
      plain += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return plain == "utf8";
}

bool moves_like_ansi(const TerminfoEntry& entry) {
  return is_ansi(entry, "cup", {"\x1b[%i%p1%d;%p2%dH", "%i\x1b[%p1%d;%p2%dH", "\x1b[%i%p1%d;%p2%df"});
}

Features detect(const Setting& setting, const TerminfoEntry& entry, const Answers& answers) {
  Features f;
  f.utf8 = setting.utf8;
  f.linux_console = setting.linux_console;

  int colours = 0;
  if (const auto it = entry.numbers.find("colors"); it != entry.numbers.end()) colours = it->second;
  // Colours go out as the standard SGR numbers, which direct-colour types
  // take too; their colors# counts RGB values, not palette entries.
  // Only where the entry's own colours are those numbers (SGR 30 on), or
  // the palette's indices in SGR 38;5, whose first sixteen they are.
  const bool sgr_colours = is_ansi(entry, "setaf",
                                   {"\x1b[3%p1%d", "\x1b[%?%p1%{8}%<%t3%p1%d", "\x1b[%?%p1%{8}%<%t%p1%{30}%+",
                                    "\x1b[%p1%{30}%+%d", "\x1b[38;5;%p1%d"},
                                   true);
  if (sgr_colours) {
    if (colours >= 16)
      f.colours = Colours::sixteen;
    else if (colours >= 8)
      f.colours = Colours::eight;
  }
  f.bold = is_ansi(entry, "bold", {"\x1b[1m"});
  f.blink = is_ansi(entry, "blink", {"\x1b[5m"});
  f.reverse = is_ansi(entry, "rev", {"\x1b[7m"});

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
      // Only designations: it goes out unpaired, so it may change nothing else.
      const auto enacs = plain(entry, "enacs");
      if (enacs && only_designations(*enacs)) f.line_drawing_enable = *enacs;
    }
  }

  // Erasing fills with the pen's background only on a terminal with bce;
  // without colours the pen is the default one whenever a blank is erased.
  // GNU screen erases in the default colours unless told otherwise, and is
  // often run under an xterm TERM, whose entries have bce.
  const bool erase_keeps_colour =
      (entry.flags.count("bce") != 0 && !setting.gnu_screen) || f.colours == Colours::none;
  f.erase_chars = is_ansi(entry, "ech", {"\x1b[%p1%dX"}) && erase_keeps_colour;
  f.erase_line = is_ansi(entry, "el", {"\x1b[K", "\x1b[0K"}) && erase_keeps_colour;
  f.erase_display = erase_keeps_colour;  // the clear is always ANSI's
  f.repeat_claimed = is_ansi(entry, "rep", {"%p1%c\x1b[%p2%{1}%-%db"});
  f.repeat = f.repeat_claimed && answers.repeat_probe_column == seq::REPEAT_PROBE_COLUMN;
  f.auto_margins = entry.flags.count("am") != 0;

  both_or_none(entry, "smcup", "rmcup", f.alt_screen_on, f.alt_screen_off);
  both_or_none(entry, "smkx", "rmkx", f.keypad_on, f.keypad_off);
  both_or_none(entry, "civis", "cnorm", f.cursor_hide, f.cursor_show);

  const std::string_view term = setting.term;
  if (setting.linux_console) {
    f.cursor_shapes = CursorShapes::linux_console;
  } else if (has(entry, "Ss") || term.starts_with("xterm") || term.starts_with("tmux") ||
             term.starts_with("kitty") || term.starts_with("foot") || term.starts_with("alacritty") ||
             term.starts_with("vte") || term.starts_with("gnome") || term.starts_with("rxvt-unicode")) {
    f.cursor_shapes = CursorShapes::decscusr;
    if (const auto reset = plain(entry, "Se")) f.cursor_style_reset = *reset;
  }

  // The console knows none of the queries and would print their tails.
  f.queries = !setting.linux_console;
  // Mode 2 tells Ctrl-Esc, Shift-Esc and Ctrl-Backspace apart in xterm; in
  // its look-alikes mode 1 is the one that is known to be safe.
  if (!setting.linux_console) f.other_keys = setting.xterm && term.starts_with("xterm") ? 2 : 1;
  f.kitty_keyboard = answers.keyboard_flags.has_value();
  f.sync = answers.sync_mode == 1 || answers.sync_mode == 2;
  if (answers.cursor_style && *answers.cursor_style >= 0 && *answers.cursor_style <= 6) {
    f.cursor_style = answers.cursor_style;
  }
  return f;
}

}  // namespace sumwise::platform::terminal
