// Reading a terminfo entry, with the library's tables of the standard
// capability names as written out at build time.
#include "platform/terminal/terminfo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

#include "platform/escaped.h"

namespace sumwise::platform::terminal {

namespace {

#include "terminfo_names.inc"

// Debian's system directories, as the library was built with them.
constexpr const char* SYSTEM_DIRS[] = {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"};

constexpr std::uint16_t LEGACY_MAGIC = 0432;
constexpr std::uint16_t NUMBERS32_MAGIC = 01036;
constexpr int ABSENT = -1, CANCELLED = -2;
constexpr int MOST_EXTENDED = 1024;  // capabilities of each kind in the extended part

// The bytes of an entry, taken in order; every take is checked first.
class Bytes {
 public:
  explicit Bytes(std::string_view b) : b_(b) {}

  std::optional<std::string_view> take(std::size_t n) {
    if (n > b_.size() - at_) return std::nullopt;
    const std::string_view s = b_.substr(at_, n);
    at_ += n;
    return s;
  }
  [[nodiscard]] std::size_t at() const { return at_; }
  [[nodiscard]] std::size_t left() const { return b_.size() - at_; }

 private:
  std::string_view b_;
  std::size_t at_ = 0;
};

int short_at(std::string_view s, std::size_t i) {
  const auto lo = static_cast<unsigned char>(s[2 * i]), hi = static_cast<unsigned char>(s[2 * i + 1]);
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(lo | hi << 8));
}

long number_at(std::string_view s, std::size_t i, std::size_t width) {
  if (width == 2) return short_at(s, i);
  std::uint32_t v = 0;
  for (std::size_t k = 4; k-- > 0;) v = v << 8 | static_cast<unsigned char>(s[4 * i + k]);
  return static_cast<std::int32_t>(v);
}

// The string at `offset` in `table`: empty when the offset is out of the
// table or the string has no end in it.
std::optional<std::string_view> string_in(std::string_view table, int offset) {
  if (offset < 0 || static_cast<std::size_t>(offset) >= table.size()) return std::nullopt;
  const std::string_view rest = table.substr(static_cast<std::size_t>(offset));
  const std::size_t end = rest.find('\0');
  if (end == std::string_view::npos) return std::nullopt;
  return rest.substr(0, end);
}

// The capabilities as the file gives them, both parts, before they go into
// the entry: of a name given twice the later one counts, as assigning would.
struct Found {
  std::vector<std::string_view> flags;
  std::vector<std::pair<std::string_view, int>> numbers;
  std::vector<CapabilityStrings::value_type> strings;
  std::size_t sorted = 0;  // the first strings, in name order, each name once
};

// The strings are views of `bytes`, kept to one byte longer than
// MAX_CAPABILITY.
TerminfoEntry entry_of(Found& found, std::shared_ptr<const std::string> bytes) {
  TerminfoEntry e;
  for (const std::string_view name : found.flags) e.flags.emplace(name);
  for (const auto& [name, value] : found.numbers) e.numbers.insert_or_assign(std::string(name), value);
  for (auto& item : found.strings) item.second = item.second.substr(0, MAX_CAPABILITY + 1);
  e.strings = CapabilityStrings(std::move(bytes), std::move(found.strings), found.sorted);
  return e;
}

// The header's six counts, each checked against what the format allows.
struct Header {
  std::size_t number_width = 2;
  int name_size = 0, booleans = 0, numbers = 0, strings = 0, table_size = 0;
};

std::optional<Header> header(Bytes& in, const TerminfoNames& names, std::string& why) {
  const auto h = in.take(12);
  if (!h) {
    why = "it is too short";
    return std::nullopt;
  }
  Header r;
  const auto magic = static_cast<std::uint16_t>(short_at(*h, 0));
  if (magic != LEGACY_MAGIC && magic != NUMBERS32_MAGIC) {
    why = "it is not a compiled entry";
    return std::nullopt;
  }
  r.number_width = magic == LEGACY_MAGIC ? 2 : 4;
  r.name_size = short_at(*h, 1);
  r.booleans = short_at(*h, 2);
  r.numbers = short_at(*h, 3);
  r.strings = short_at(*h, 4);
  r.table_size = short_at(*h, 5);
  if (r.name_size < 1 || r.booleans < 0 || r.numbers < 0 || r.strings < 0 || r.table_size < 0 ||
      static_cast<std::size_t>(r.booleans) > names.booleans.size() ||
      static_cast<std::size_t>(r.numbers) > names.numbers.size() ||
      static_cast<std::size_t>(r.strings) > names.strings.size()) {
    why = "its header is damaged";
    return std::nullopt;
  }
  return r;
}

// The extended part's header of five counts, after the byte that aligns it.
std::optional<std::string_view> extended_header(Bytes& in) {
  if (in.at() % 2 != 0 && !in.take(1)) return std::nullopt;
  return in.take(10);
}

// How many strings the extended part says it has, for room to be made for
// them at once; 0 where it has no sound header.
std::size_t extended_strings(Bytes in) {
  const auto h = extended_header(in);
  if (!h) return 0;
  const int strings = short_at(*h, 2);
  return strings > 0 && strings <= MOST_EXTENDED ? static_cast<std::size_t>(strings) : 0;
}

// The extended part: capabilities that carry their names.  All or nothing.
void read_extended(Bytes& in, std::size_t number_width, Found& e) {
  const auto h = extended_header(in);
  if (!h) return;
  const int booleans = short_at(*h, 0), numbers = short_at(*h, 1), strings = short_at(*h, 2);
  const int table_size = short_at(*h, 4);
  if (booleans < 0 || numbers < 0 || strings < 0 || table_size < 0 || booleans > MOST_EXTENDED ||
      numbers > MOST_EXTENDED || strings > MOST_EXTENDED) {
    return;
  }
  const auto b = static_cast<std::size_t>(booleans), n = static_cast<std::size_t>(numbers),
             s = static_cast<std::size_t>(strings);
  const auto bools = in.take(b);
  if (!bools || (b % 2 != 0 && !in.take(1))) return;
  const auto nums = in.take(n * number_width);
  const auto values = in.take(s * 2);
  const auto name_offsets = in.take((b + n + s) * 2);
  const auto table = in.take(static_cast<std::size_t>(table_size));
  if (!nums || !values || !name_offsets || !table) return;

  // The values first, then the names, which count from where the values end.
  std::vector<std::optional<std::string_view>> value(s);
  std::size_t names_at = 0;
  for (std::size_t i = 0; i < s; ++i) {
    const int off = short_at(*values, i);
    if (off == ABSENT || off == CANCELLED) continue;
    value[i] = string_in(*table, off);
    if (!value[i]) return;
    names_at = std::max(names_at, static_cast<std::size_t>(off) + value[i]->size() + 1);
  }
  const std::string_view names = table->substr(std::min(names_at, table->size()));
  std::vector<std::string_view> name(b + n + s);
  for (std::size_t i = 0; i < name.size(); ++i) {
    const auto got = string_in(names, short_at(*name_offsets, i));
    if (!got || got->empty()) return;
    name[i] = *got;
  }
  for (std::size_t i = 0; i < b; ++i) {
    if ((*bools)[i] == 1) e.flags.push_back(name[i]);
  }
  for (std::size_t i = 0; i < n; ++i) {
    if (const long v = number_at(*nums, i, number_width); v >= 0)
      e.numbers.emplace_back(name[b + i], static_cast<int>(v));
  }
  for (std::size_t i = 0; i < s; ++i) {
    if (value[i]) e.strings.emplace_back(name[b + n + i], *value[i]);
  }
}

// Opens the entry for `term` in `dir` without waiting on it, its size in
// `size`: -1 if there is none there; -2, with `why` set, if there is one but
// it is no regular file.
int open_entry(const std::string& dir, const std::string& term, std::string& path, std::string& why,
               std::size_t& size) {
  // The first letter, or its code in two hex digits (as the library spells
  // it on file systems that fold case).
  constexpr std::string_view HEX = "0123456789abcdef";
  const auto first = static_cast<unsigned char>(term[0]);
  const char hex[] = {HEX[first >> 4], HEX[first & 15], '\0'};
  for (const std::string& sub : {std::string(1, term[0]), std::string(hex)}) {
    path = dir + "/" + sub + "/" + term;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      ::close(fd);
      why = "is not a regular file";
      return -2;
    }
    size = static_cast<std::size_t>(std::max<off_t>(st.st_size, 0));
    return fd;
  }
  return -1;
}

}  // namespace

const TerminfoNames& standard_terminfo_names() {
  static const TerminfoNames names{{BOOLEAN_NAME_CHARS, BOOLEAN_NAME_STARTS},
                                   {NUMBER_NAME_CHARS, NUMBER_NAME_STARTS},
                                   {STRING_NAME_CHARS, STRING_NAME_STARTS},
                                   STRING_NAME_ORDER};
  return names;
}

std::vector<std::string> terminfo_dirs(const char* terminfo, const char* home, const char* dirs) {
  std::vector<std::string> out;
  if (terminfo != nullptr && *terminfo != '\0') out.emplace_back(terminfo);
  if (home != nullptr && *home != '\0') out.push_back(std::string(home) + "/.terminfo");
  if (dirs != nullptr && *dirs != '\0') {
    const std::string_view list = dirs;
    std::size_t from = 0;
    for (;;) {
      const std::size_t colon = list.find(':', from);
      const std::string_view one = list.substr(from, colon == std::string_view::npos ? colon : colon - from);
      if (one.empty())
        out.insert(out.end(), std::begin(SYSTEM_DIRS), std::end(SYSTEM_DIRS));
      else
        out.emplace_back(one);
      if (colon == std::string_view::npos) break;
      from = colon + 1;
    }
  }
  out.insert(out.end(), std::begin(SYSTEM_DIRS), std::end(SYSTEM_DIRS));
  return out;
}

namespace {

// The entry's strings are views of `kept`, which it keeps.
std::optional<TerminfoEntry> parse_kept(std::shared_ptr<const std::string> kept, const TerminfoNames& names,
                                        std::string& why) {
  const std::string_view bytes = *kept;
  if (bytes.size() > MAX_ENTRY_SIZE) {
    why = "it is too large";
    return std::nullopt;
  }
  Bytes in(bytes);
  const auto h = header(in, names, why);
  if (!h) return std::nullopt;
  const auto b = static_cast<std::size_t>(h->booleans), n = static_cast<std::size_t>(h->numbers),
             s = static_cast<std::size_t>(h->strings);
  const auto term_names = in.take(static_cast<std::size_t>(h->name_size));
  const auto bools = in.take(b);
  const bool pad = (static_cast<std::size_t>(h->name_size) + b) % 2 != 0;
  const bool padded = !pad || in.take(1);
  const auto nums = in.take(n * h->number_width);
  const auto offsets = in.take(s * 2);
  const auto table = in.take(static_cast<std::size_t>(h->table_size));
  if (!term_names || !bools || !padded || !nums || !offsets || !table) {
    why = "it is cut short";
    return std::nullopt;
  }
  if (term_names->find('\0') == std::string_view::npos) {
    why = "its names are damaged";
    return std::nullopt;
  }
  Found e;
  std::size_t present = 0;
  for (std::size_t i = 0; i < s; ++i) {
    const int off = short_at(*offsets, i);
    present += off != ABSENT && off != CANCELLED ? 1 : 0;
  }
  e.strings.reserve(present + extended_strings(in));
  for (std::size_t i = 0; i < b; ++i) {
    if ((*bools)[i] == 1) e.flags.emplace_back(names.booleans[i]);
  }
  for (std::size_t i = 0; i < n; ++i) {
    if (const long v = number_at(*nums, i, h->number_width); v >= 0)
      e.numbers.emplace_back(names.numbers[i], static_cast<int>(v));
  }
  // In name order where the names' order is known: then only the extended
  // part's strings are sorted.
  const bool in_order = names.string_order.size() == names.strings.size();
  for (std::size_t k = 0; k < names.strings.size(); ++k) {
    const std::size_t i = in_order ? names.string_order[k] : k;
    if (i >= s) continue;
    const int off = short_at(*offsets, i);
    if (off == ABSENT || off == CANCELLED) continue;
    const auto value = string_in(*table, off);
    if (!value) {
      why = "a string of it lies outside its table";
      return std::nullopt;
    }
    e.strings.emplace_back(names.strings[i], *value);
  }
  e.sorted = in_order ? e.strings.size() : 0;
  read_extended(in, h->number_width, e);
  return entry_of(e, std::move(kept));
}

}  // namespace

std::optional<TerminfoEntry> parse_terminfo(std::string_view bytes, const TerminfoNames& names,
                                            std::string& why) {
  return parse_kept(std::make_shared<const std::string>(bytes), names, why);
}

std::optional<TerminfoEntry> read_terminfo(const std::string& term, std::string& error) {
  const std::string shown = "terminal type '" + escaped(term) + "'";
  // As the library: a name is no path.
  if (term.empty() || term == "." || term == ".." || term.find('/') != std::string::npos) {
    error = shown + " is not known to terminfo";
    return std::nullopt;
  }
  const std::vector<std::string> dirs =
      terminfo_dirs(std::getenv("TERMINFO"), std::getenv("HOME"), std::getenv("TERMINFO_DIRS"));
  for (const std::string& dir : dirs) {
    std::string path, why;
    std::size_t size = 0;
    const int fd = open_entry(dir, term, path, why, size);
    if (fd == -1) continue;
    if (fd == -2) {
      error = shown + ": its terminfo entry " + escaped(path) + " " + why;
      return std::nullopt;
    }
    // As much as the file holds; of a file larger than an entry may be, a
    // byte more, which then reads as too large.
    const std::size_t want = size <= MAX_ENTRY_SIZE ? size : MAX_ENTRY_SIZE + 1;
    auto bytes = std::make_shared<std::string>(want, '\0');
    std::size_t got = 0;
    ssize_t r = 0;
    while (got < want &&
           ((r = ::read(fd, bytes->data() + got, want - got)) > 0 || (r < 0 && errno == EINTR))) {
      if (r > 0) got += static_cast<std::size_t>(r);
    }
    ::close(fd);
    bytes->resize(got);
    auto e = r < 0 ? std::nullopt : parse_kept(std::move(bytes), standard_terminfo_names(), why);
    if (!e) {
      error = shown + ": its terminfo entry " + escaped(path) + " is damaged (" +
              (r < 0 ? "it cannot be read" : why) + ")";
      return std::nullopt;
    }
    if (const auto cup = e->strings.find("cup"); cup == e->strings.end() || cup->second.empty()) {
      error = shown + " cannot move the cursor";
      return std::nullopt;
    }
    if (!moves_like_ansi(*e)) {
      error = shown + " does not take the ANSI cursor moves this program draws with";
      return std::nullopt;
    }
    return e;
  }
  const bool any_dir = std::any_of(dirs.begin(), dirs.end(),
                                   [](const std::string& d) { return access(d.c_str(), F_OK) == 0; });
  error = any_dir ? shown + " is not known to terminfo" : "the terminfo database cannot be found";
  return std::nullopt;
}

}  // namespace sumwise::platform::terminal
