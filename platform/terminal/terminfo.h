// Finding and reading a compiled terminfo entry ourselves.  The library's
// reader is not safe on a damaged file (it reads past its buffers), and it
// opens whatever the path names, a FIFO included, and waits on it; here the
// file is opened without blocking, only a regular one is read, and every
// count and offset is checked against the bytes before it is used.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/terminal/features.h"

namespace sumwise::platform::terminal {

// Names as one block of characters and where each begins, the last start
// being the block's end.  A table of views would hold a pointer for each
// name, and a position-independent program relocates each of those, and so
// copies the pages they are on, every time it starts.
class NameTable {
 public:
  constexpr NameTable(std::string_view chars, std::span<const std::uint16_t> starts)
      : chars_(chars), starts_(starts) {}
  [[nodiscard]] constexpr std::size_t size() const { return starts_.empty() ? 0 : starts_.size() - 1; }
  [[nodiscard]] constexpr std::string_view operator[](std::size_t i) const {
    return chars_.substr(starts_[i], starts_[i + 1] - starts_[i]);
  }
  // For walking the names in order.
  class Names {
   public:
    constexpr Names(const NameTable& t, std::size_t i) : t_(&t), i_(i) {}
    constexpr std::string_view operator*() const { return (*t_)[i_]; }
    constexpr Names& operator++() {
      ++i_;
      return *this;
    }
    constexpr bool operator==(const Names&) const = default;

   private:
    const NameTable* t_;
    std::size_t i_;
  };
  [[nodiscard]] constexpr Names begin() const { return {*this, 0}; }
  [[nodiscard]] constexpr Names end() const { return {*this, size()}; }

 private:
  std::string_view chars_;
  std::span<const std::uint16_t> starts_;
};

// The capability names in the order of the compiled format's sections.
struct TerminfoNames {
  NameTable booleans, numbers, strings;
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
