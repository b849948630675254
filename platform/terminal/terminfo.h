// Finding and reading a compiled terminfo entry ourselves.  The library's
// reader is not safe on a damaged file (it reads past its buffers), and it
// opens whatever the path names, a FIFO included, and waits on it; here the
// file is opened without blocking, only a regular one is read, and every
// count and offset is checked against the bytes before it is used.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/terminal/features.h"

namespace sumwise::platform::terminal {

// The capability names in the order of the compiled format's sections.
struct TerminfoNames {
  std::span<const std::string_view> booleans, numbers, strings;
  // The string names' indices in name order; empty: not known.
  std::span<const unsigned short> string_order = {};
};

// The library's tables of the standard names, as written out at build time.
const TerminfoNames& standard_terminfo_names();

// The directories the entry is looked for in, in the library's order: the
// TERMINFO directory, ~/.terminfo, each of TERMINFO_DIRS (an empty one
// standing for the system's), then the system's.  Null or empty: not set.
std::vector<std::string> terminfo_dirs(const char* terminfo, const char* home, const char* terminfo_dirs);

// A compiled entry, in the legacy or the extended-number format (term(5)).
// Empty, with the reason in `why`, when its header or its standard part is
// damaged.  A damaged extended part (the capabilities with names of their
// own) is left out and the rest kept.  Strings are kept to one byte longer
// than MAX_CAPABILITY, enough to know they are too long.
std::optional<TerminfoEntry> parse_terminfo(std::string_view bytes, const TerminfoNames& names,
                                            std::string& why);

// The largest compiled entry the format allows.
inline constexpr std::size_t MAX_ENTRY_SIZE = 32768;

}  // namespace sumwise::platform::terminal
