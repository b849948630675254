// Reading a terminfo entry: the one place that includes term.h, whose
// capability macros (erase_chars, lines...) would shadow ordinary names.
#include <unistd.h>

#include <cstring>

#include "platform/escaped.h"
#include "platform/terminal/features.h"
#include "platform/terminal/terminfo_keys.h"
// clang-format off
#include <curses.h>
#include <term.h>
// clang-format on

namespace sumwise::platform::terminal {

namespace {

constexpr const char* STRINGS[] = {"cup",   "smcup", "rmcup", "civis", "cnorm", "smkx", "rmkx", "smacs",
                                   "rmacs", "acsc",  "enacs", "ech",   "el",    "rep",  "setaf", "bold",
                                   "blink", "rev",   "Ss",    "Se"};
constexpr const char* NUMBERS[] = {"colors"};
constexpr const char* FLAGS[] = {"bce"};

}  // namespace

std::optional<TerminfoEntry> read_terminfo(const std::string& term, std::string& error) {
  int err = 0;
  if (setupterm(term.c_str(), STDOUT_FILENO, &err) != OK) {
    error = err == -1 ? "the terminfo database cannot be found"
                      : "terminal type '" + escaped(term) + "' is not known to terminfo";
    return std::nullopt;
  }
  TerminfoEntry e;
  const auto take = [&](const char* name) {
    const char* s = tigetstr(name);
    if (s == nullptr || s == reinterpret_cast<char*>(-1)) return;
    // Read no further than needed to know it is too long.
    const std::size_t n = strnlen(s, MAX_CAPABILITY + 1);
    e.strings[name] = std::string(s, n);
  };
  for (const char* name : STRINGS) take(name);
  for (const auto& key : TERMINFO_KEYS) take(key.name);  // for the decoder
  for (const char* name : NUMBERS) {
    const int n = tigetnum(name);
    if (n >= 0) e.numbers[name] = n;
  }
  for (const char* name : FLAGS) {
    if (tigetflag(name) > 0) e.flags.insert(name);
  }
  del_curterm(cur_term);
  if (!e.strings.count("cup") || e.strings["cup"].empty()) {
    error = "terminal type '" + escaped(term) + "' cannot move the cursor";
    return std::nullopt;
  }
  return e;
}

}  // namespace sumwise::platform::terminal
