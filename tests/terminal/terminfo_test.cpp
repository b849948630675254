// Our own reader of compiled terminfo entries against the library's on the
// installed ones, its checks on damaged ones, and the program itself on
// real terminal types, on randomly damaged entries and on a FIFO.
#include "platform/terminal/terminfo.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <span>
#include <sstream>
#include <string>

#include "tests/support/pty_harness.h"
// clang-format off
#include <curses.h>
#include <term.h>
// clang-format on

namespace sumwise::test {
namespace {

using platform::terminal::NameTable;
using platform::terminal::parse_terminfo;
using platform::terminal::standard_terminfo_names;
using platform::terminal::TerminfoEntry;

// The installed entry's file, as the system directories hold it.
std::string entry_path(const std::string& term) {
  for (const auto& dir : platform::terminal::terminfo_dirs(nullptr, nullptr, nullptr)) {
    const std::string path = dir + "/" + term[0] + "/" + term;
    if (access(path.c_str(), R_OK) == 0) return path;
  }
  return {};
}

std::string file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::optional<TerminfoEntry> parsed(const std::string& bytes) {
  std::string why;
  return parse_terminfo(bytes, standard_terminfo_names(), why);
}

// ---- the reader on sound entries: what the library reads, we read

// The names written out at build time are the library's, in its order.
TEST(TerminfoNames, AreTheLibrarysTables) {
  const auto& ours = standard_terminfo_names();
  const auto same = [](const NameTable& have, const char* const* library, std::size_t count) {
    std::vector<std::string> a;
    for (const std::string_view name : have) a.emplace_back(name);
    return a == std::vector<std::string>(library, library + count);
  };
  EXPECT_TRUE(same(ours.booleans, boolnames, BOOLCOUNT));
  EXPECT_TRUE(same(ours.numbers, numnames, NUMCOUNT));
  EXPECT_TRUE(same(ours.strings, strnames, STRCOUNT));
  // And the string names' order, which the reader relies on.
  std::vector<std::string> in_order;
  for (const unsigned short i : ours.string_order) in_order.emplace_back(ours.strings[i]);
  std::vector<std::string> sorted;
  for (const std::string_view name : ours.strings) sorted.emplace_back(name);
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(in_order, sorted);
}

class SoundEntry : public testing::TestWithParam<const char*> {};

TEST_P(SoundEntry, ReadsWhatTheLibraryReads) {
  const std::string term = GetParam();
  const std::string path = entry_path(term);
  ASSERT_FALSE(path.empty()) << term << " is not installed (ncurses-base, ncurses-term)";
  const auto e = parsed(file_bytes(path));
  ASSERT_TRUE(e);

  const int null = ::open("/dev/null", O_WRONLY);
  int err = 0;
  ASSERT_EQ(setupterm(term.c_str(), null, &err), OK);
  const auto library_string = [](const std::string& name) -> std::optional<std::string> {
    const char* s = tigetstr(name.c_str());
    if (s == nullptr || s == reinterpret_cast<char*>(-1)) return std::nullopt;
    return std::string(s, strnlen(s, platform::terminal::MAX_CAPABILITY + 1));
  };
  const auto ours = [&](const std::string& name) -> std::optional<std::string> {
    const auto it = e->strings.find(name);
    return it == e->strings.end() ? std::nullopt : std::optional(std::string(it->second));
  };
  for (const std::string_view name : standard_terminfo_names().strings)
    EXPECT_EQ(ours(std::string(name)), library_string(std::string(name))) << name;
  // The extended ones too, by the names we found.
  for (const auto& [name, value] : e->strings) EXPECT_EQ(library_string(std::string(name)), value) << name;
  for (const std::string_view view : standard_terminfo_names().numbers) {
    const std::string name(view);
    // The library puts its idea of the size in; the entry may have none.
    if ((name == "lines" || name == "cols") && !e->numbers.count(name)) continue;
    const int n = tigetnum(name.c_str());
    if (n >= 0)
      EXPECT_EQ(e->numbers.count(name) ? e->numbers.at(name) : -1, n) << name;
    else
      EXPECT_EQ(e->numbers.count(name), 0U) << name;
  }
  for (const std::string_view view : standard_terminfo_names().booleans) {
    const std::string name(view);
    EXPECT_EQ(e->flags.count(name) != 0, tigetflag(name.c_str()) > 0) << name;
  }
  del_curterm(cur_term);
  ::close(null);
}

// xterm-256color and tmux-256color carry extended capabilities, and
// xterm-direct the format with 32-bit numbers.
INSTANTIATE_TEST_SUITE_P(Installed, SoundEntry,
                         testing::Values("xterm-256color", "xterm-direct", "tmux-256color", "linux", "vt100",
                                         "screen", "vt52", "wy50", "adm3a+"));

// ---- the reader on damaged entries

// Where the parts of an entry lie: its string offsets and table, and the
// extended part's header and name offsets.
struct Layout {
  std::size_t strings_at = 0, table_at = 0, table_size = 0, extended_at = 0, extended_names_at = 0;
};

int short_at(const std::string& b, std::size_t at) {
  return static_cast<std::int16_t>(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1])
                                                                           << 8);
}
void set_short(std::string& b, std::size_t at, int v) {
  b[at] = static_cast<char>(v & 0xFF);
  b[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}

Layout layout_of(const std::string& b) {
  const auto count = [&](std::size_t at) { return static_cast<std::size_t>(short_at(b, at)); };
  const std::size_t width = short_at(b, 0) == 01036 ? 4 : 2;
  Layout l;
  l.strings_at = 12 + count(2) + count(4) + (count(2) + count(4)) % 2 + count(6) * width;
  l.table_at = l.strings_at + count(8) * 2;
  l.table_size = count(10);
  l.extended_at = l.table_at + l.table_size + (l.table_at + l.table_size) % 2;
  const std::size_t x = l.extended_at;
  l.extended_names_at = x + 10 + count(x) + count(x) % 2 + count(x + 2) * width + count(x + 4) * 2;
  return l;
}

std::size_t string_index(const char* name) {
  const auto& s = standard_terminfo_names().strings;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (std::string(s[i]) == name) return i;
  }
  return s.size();
}

struct Damage {
  const char* name;
  std::function<void(std::string&)> apply;
  bool refused;  // else read, without its extended part
};

void PrintTo(const Damage& d, std::ostream* os) { *os << d.name; }

class DamagedEntry : public testing::TestWithParam<Damage> {};

TEST_P(DamagedEntry, IsRefusedOrReadWithoutItsDamagedPart) {
  std::string bytes = file_bytes(entry_path("xterm-256color"));
  ASSERT_FALSE(bytes.empty());
  ASSERT_TRUE(parsed(bytes)->strings.count("Ss"));
  GetParam().apply(bytes);
  std::string why;
  const auto e = parse_terminfo(bytes, standard_terminfo_names(), why);
  if (GetParam().refused) {
    EXPECT_FALSE(e);
    EXPECT_FALSE(why.empty());
  } else {
    ASSERT_TRUE(e) << why;
    EXPECT_EQ(e->strings.at("cup"), "\x1b[%i%p1%d;%p2%dH");
    EXPECT_EQ(e->strings.count("Ss"), 0U);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Xterm256Color, DamagedEntry,
    testing::Values(
        Damage{"Empty", [](std::string& b) { b.clear(); }, true},
        Damage{"HeaderCut", [](std::string& b) { b.resize(11); }, true},
        Damage{"NotTheMagicNumber", [](std::string& b) { b[0] = 0x1B; }, true},
        Damage{"NoNames", [](std::string& b) { set_short(b, 2, 0); }, true},
        Damage{"NegativeStringCount", [](std::string& b) { set_short(b, 8, -3); }, true},
        Damage{"MoreBooleansThanThereAre", [](std::string& b) { set_short(b, 4, 45); }, true},
        Damage{"MoreStringsThanThereAre", [](std::string& b) { set_short(b, 8, 415); }, true},
        Damage{"TableLargerThanTheFile", [](std::string& b) { set_short(b, 10, 0x7FFF); }, true},
        Damage{"NamesWithoutTheirEnd",
               [](std::string& b) {
                 for (std::size_t i = 12; i < 12 + static_cast<std::size_t>(short_at(b, 2)); ++i) b[i] = 'x';
               },
               true},
        Damage{"AStringPastTheTable",
               [](std::string& b) {
                 const Layout l = layout_of(b);
                 set_short(b, l.strings_at + 2 * string_index("cup"), static_cast<int>(l.table_size) + 7);
               },
               true},
        Damage{"TheLastStringWithoutItsEnd",
               [](std::string& b) {
                 const Layout l = layout_of(b);
                 b[l.table_at + l.table_size - 1] = 'x';
               },
               true},
        Damage{"CutInTheTable", [](std::string& b) { b.resize(layout_of(b).table_at + 10); }, true},
        Damage{"TooLarge", [](std::string& b) { b.resize(platform::terminal::MAX_ENTRY_SIZE + 1, '\0'); },
               true},
        // The extended part alone: the rest is sound and is read.
        Damage{"ExtendedCountsNegative",
               [](std::string& b) { set_short(b, layout_of(b).extended_at + 4, -9); }, false},
        Damage{"ExtendedTableLargerThanTheFile",
               [](std::string& b) { set_short(b, layout_of(b).extended_at + 8, 0x7FFF); }, false},
        Damage{"ExtendedTableCut", [](std::string& b) { b.resize(b.size() - 4); }, false},
        Damage{"ExtendedNamePastTheTable",
               [](std::string& b) { set_short(b, layout_of(b).extended_names_at, 0x7000); }, false},
        Damage{"ExtendedPartCut", [](std::string& b) { b.resize(layout_of(b).extended_at + 6); }, false}),
    [](const testing::TestParamInfo<Damage>& p) { return std::string(p.param.name); });

TEST(TerminfoDirs, InTheLibrarysOrder) {
  using V = std::vector<std::string>;
  const V system = {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"};
  EXPECT_EQ(platform::terminal::terminfo_dirs(nullptr, nullptr, nullptr), system);
  V all = {"/t", "/h/.terminfo", "/a", "/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo", "/b"};
  all.insert(all.end(), system.begin(), system.end());
  // An empty member of TERMINFO_DIRS stands for the system's directories.
  EXPECT_EQ(platform::terminal::terminfo_dirs("/t", "/h", "/a::/b"), all);
  EXPECT_EQ(platform::terminal::terminfo_dirs("", "", ""), system);
}

// ---- the program on real terminal types and damaged entries

std::string title_row() {
  std::string s;
  for (int i = 0; i < 11; ++i) s += "+-x/<=>";
  return s + "+-x";
}

// A directory of the test's own, removed at its end.
class TempDir {
 public:
  TempDir() {
    char tmpl[] = "/tmp/sumwise-terminfo-XXXXXX";
    path_ = mkdtemp(tmpl);
  }
  ~TempDir() { std::filesystem::remove_all(path_); }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  [[nodiscard]] const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Runs sumwise on an entry; false if it neither refused nor showed its title.
class Program : public testing::Test {
 protected:
  void start(const std::string& term, std::vector<std::string> env = {}) {
    PtyHarness::Options o;
    o.before = "shell$ ";
    o.env = {"TERM=" + term, "LC_ALL=C.UTF-8", "HOME=" + home_.path()};
    o.env.insert(o.env.end(), env.begin(), env.end());
    pty = std::make_unique<PtyHarness>(SUMWISE_PATH, o);
  }
  // Whether the title screen came; when it does not, the run has ended.
  bool title_or_end() {
    EXPECT_TRUE(pty->wait_until([&] { return pty->text(1) == title_row() || !pty->running(); }, 10s))
        << pty->dump();
    return pty->running();
  }
  // Refused: status 1, one line, nothing sent to the terminal but that.
  void expect_refused(const std::string& reason) {
    const auto status = pty->wait_exit();
    ASSERT_TRUE(status);
    ASSERT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status);
    EXPECT_EQ(WEXITSTATUS(*status), 1);
    const std::string& out = pty->output();
    EXPECT_EQ(out.find('\x1b'), std::string::npos) << testing::PrintToString(out);
    EXPECT_EQ(out.rfind("sumwise: terminal type ", 0), 0U) << out;
    EXPECT_NE(out.find(reason), std::string::npos) << out;
    EXPECT_TRUE(out.ends_with("\r\n") && out.find('\n') == out.size() - 1) << "one line: " << out;
  }
  // Run: Esc ends it with the terminal as it was.
  void expect_run_and_restored() {
    pty->send("\x1b");
    const auto status = pty->wait_exit();
    ASSERT_TRUE(status) << pty->dump();
    ASSERT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status);
    EXPECT_EQ(WEXITSTATUS(*status), 0);
    EXPECT_TRUE(same_modes(pty->modes(), pty->initial_modes()));
    EXPECT_FALSE(pty->alt_screen());
    // Every DEC mode as a terminal starts: the cursor shown, autowrap on,
    // the rest off; the keypad numeric.
    for (const auto& [mode, set] : pty->watch().private_modes()) {
      EXPECT_EQ(set, mode == 25 || mode == 7) << "mode ?" << mode << " left " << (set ? "set" : "reset");
    }
    EXPECT_NE(pty->watch().keypad_application(), true) << "keypad left in application mode";
  }

  TempDir home_;
  std::unique_ptr<PtyHarness> pty;
};

struct RealType {
  const char* term;
  bool ansi;
};

void PrintTo(const RealType& t, std::ostream* os) { *os << t.term; }

class RealTypes : public Program, public testing::WithParamInterface<RealType> {};

// The entries' own cursor motion decides: ANSI ones are drawn on, the rest
// refused before a byte is sent, since the drawing is in ANSI controls.
TEST_P(RealTypes, DrawnOnWhenTheirCursorMotionIsAnsiElseRefused) {
  start(GetParam().term);
  if (!GetParam().ansi) {
    expect_refused("does not take the ANSI cursor moves");
    return;
  }
  ASSERT_TRUE(title_or_end()) << pty->dump();
  expect_run_and_restored();
}

INSTANTIATE_TEST_SUITE_P(Installed, RealTypes,
                         testing::Values(RealType{"vt52", false}, RealType{"wy50", false},
                                         RealType{"hp2621", false}, RealType{"adm3a+", false},
                                         RealType{"vt100", true}, RealType{"ansi", true},
                                         RealType{"linux", true}, RealType{"screen", true},
                                         RealType{"xterm-256color", true}),
                         [](const testing::TestParamInfo<RealType>& p) {
                           std::string s = p.param.term;
                           for (char& c : s) {
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return s;
                         });

// Each entry's way of naming its colours, the palette's indices among them:
// the title comes in its own, bright yellow on magenta, not in monochrome.
TEST_F(Program, TheTitleIsInColourOnEachColourType) {
  for (const char* term : {"xterm-256color", "rxvt-unicode-256color", "eterm-color", "linux", "screen"}) {
    SCOPED_TRACE(term);
    start(term);
    ASSERT_TRUE(title_or_end()) << pty->dump();
    EXPECT_EQ(pty->attr(1, 1), 0x5E);
    expect_run_and_restored();
  }
}

// An installed entry damaged in one to three random bytes, from a seed.
std::string damaged_xterm(unsigned seed, std::string& what) {
  std::string b = file_bytes(entry_path("xterm-256color"));
  std::mt19937 random(seed);
  const unsigned changes = 1 + random() % 3;
  std::ostringstream o;
  for (unsigned i = 0; i < changes; ++i) {
    const std::size_t at = random() % b.size();
    const auto to = static_cast<char>(b[at] ^ static_cast<char>(1 + random() % 255));
    o << "byte " << at << " " << int(static_cast<unsigned char>(b[at])) << "->"
      << int(static_cast<unsigned char>(to)) << "; ";
    b[at] = to;
  }
  what = o.str();
  return b;
}

// The entry under `sub` of dir: its first letter, unless told otherwise.
void write_entry(const std::string& dir, const std::string& term, const std::string& bytes,
                 std::string sub = {}) {
  if (sub.empty()) sub = term.substr(0, 1);
  std::filesystem::create_directories(dir + "/" + sub);
  std::ofstream(dir + "/" + sub + "/" + term, std::ios::binary) << bytes;
}

class DamagedEntries : public Program, public testing::WithParamInterface<unsigned> {};

// The entry in a TERMINFO directory: the program refuses it with its
// message, or runs and gives the terminal back with no mode left on.
TEST_P(DamagedEntries, RefusedOrRunWithNothingLeftOn) {
  TempDir terminfo;
  std::string what;
  write_entry(terminfo.path(), "xterm-256color", damaged_xterm(GetParam(), what));
  SCOPED_TRACE(what);
  start("xterm-256color", {"TERMINFO=" + terminfo.path()});
  if (!title_or_end()) {
    expect_refused("xterm-256color");
    return;
  }
  expect_run_and_restored();
}

INSTANTIATE_TEST_SUITE_P(Seeded, DamagedEntries, testing::Range(1U, 41U));

// The byte that once took the library's reader past its buffers, each way.
TEST_F(Program, TheByteAt2773ChangedIsNoCrash) {
  const std::string sound = file_bytes(entry_path("xterm-256color"));
  ASSERT_GT(sound.size(), 2773U);
  for (const int to : {0x00, 0x01, 0x7F, 0x80, 0xFF}) {
    SCOPED_TRACE(to);
    TempDir terminfo;
    std::string b = sound;
    b[2773] = static_cast<char>(to);
    write_entry(terminfo.path(), "xterm-256color", b);
    start("xterm-256color", {"TERMINFO=" + terminfo.path()});
    if (!title_or_end()) {
      expect_refused("xterm-256color");
      continue;
    }
    expect_run_and_restored();
  }
}

// Under its first letter, or under that letter's code in hex (where a file
// system folds case).
TEST_F(Program, AnEntryInTheHomeDirectoryIsReadAndChecked) {
  for (const std::string sub : {"x", "78"}) {
    SCOPED_TRACE(sub);
    std::filesystem::remove_all(home_.path() + "/.terminfo");
    write_entry(home_.path() + "/.terminfo", "xterm-256color", "not a compiled entry", sub);
    start("xterm-256color");
    expect_refused(".terminfo/" + sub + "/xterm-256color is damaged");
  }
}

// A FIFO would block a reader that opened it waiting; it is no entry.
TEST_F(Program, AFifoAsTheEntryIsRefusedAtOnce) {
  TempDir terminfo;
  std::filesystem::create_directories(terminfo.path() + "/x");
  ASSERT_EQ(mkfifo((terminfo.path() + "/x/xterm-256color").c_str(), 0600), 0);
  start("xterm-256color", {"TERMINFO=" + terminfo.path()});
  expect_refused("is not a regular file");
}

}  // namespace
}  // namespace sumwise::test
