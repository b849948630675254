// What each terminal type is taken to offer, as a table over terminfo
// entries and answers; the fallbacks of a locale that is not UTF-8.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "drills/digit_font.h"
#include "platform/cp437.h"
#include "platform/terminal/features.h"

namespace sumwise::platform::terminal {
namespace {

// The parts of real entries (infocmp) that detection reads.
TerminfoEntry xterm_256color() {
  TerminfoEntry e;
  // Two of these take numbers apart. setaf turns colour 1 into 31, colour 9 into 91 and colour 200
  // into 38;5;200. rep writes its character once and then asks for one fewer, so ten asterisks
  // become an asterisk and a REP of 9.
  e.strings = {{"cup", "\x1b[%i%p1%d;%p2%dH"}, {"smcup", "\x1b[?1049h\x1b[22;0;0t"},
               {"rmcup", "\x1b[?1049l\x1b[23;0;0t"}, {"civis", "\x1b[?25l"}, {"cnorm", "\x1b[?12l\x1b[?25h"},
               {"smkx", "\x1b[?1h\x1b="}, {"rmkx", "\x1b[?1l\x1b>"}, {"smacs", "\x1b(0"}, {"rmacs", "\x1b(B"},
               {"acsc", "``aaffggiijjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~"},
               {"ech", "\x1b[%p1%dX"}, {"el", "\x1b[K"}, {"rep", "%p1%c\x1b[%p2%{1}%-%db"},
               {"setaf", "\x1b[%?%p1%{8}%<%t3%p1%d%e%p1%{16}%<%t9%p1%{8}%-%d%e38;5;%p1%d%;m"},
               {"bold", "\x1b[1m"}, {"blink", "\x1b[5m"}, {"rev", "\x1b[7m"}};
  e.numbers = {{"colors", 256}};
  // bce says that erased cells take the pen's background, and detection wants it before it uses
  // ech or el on a terminal with colours. The tmux entry below shows what is lost without it.
  e.flags = {"am", "bce"};
  return e;
}

// Colours from 8 up are read as red, green and blue packed into one number: 0x123456 comes out as
// 38:2::18:52:86. Palette colour 9 would so become 38:2::0:0:9, nearly black instead of bright
// red, yet the test still expects sixteen colours, as the entry's first eight follow the usual SGR
// numbers.
TerminfoEntry xterm_direct() {
  TerminfoEntry e = xterm_256color();
  e.strings.set("setaf", "\x1b[%?%p1%{8}%<%t3%p1%d%e38:2::%p1%{65536}%/%d:%p1%{256}%/%{255}%&%d:%p1%{255}%&%d%;m");
  e.numbers["colors"] = 0x1000000;
  return e;
}

// Has no smcup or rmcup, so there is no alternate screen to find, and its setaf is a plain 3
// before the colour, good for colours 0 to 7. civis and cnorm carry a second sequence after the
// visibility one, which sets the console's own cursor shape.
TerminfoEntry linux_console() {
  TerminfoEntry e;
  e.strings = {{"cup", "\x1b[%i%p1%d;%p2%dH"}, {"civis", "\x1b[?25l\x1b[?1c"}, {"cnorm", "\x1b[?25h\x1b[?0c"},
               {"smacs", "\x0e"}, {"rmacs", "\x0f"}, {"acsc", "++,,--..00__``aaffgghhiijjkkllmmnnooppqqrrss"},
               {"ech", "\x1b[%p1%dX"}, {"el", "\x1b[K"}, {"setaf", "\x1b[3%p1%dm"}, {"bold", "\x1b[1m"},
               {"blink", "\x1b[5m"}, {"rev", "\x1b[7m"}};
  e.numbers = {{"colors", 8}};
  e.flags = {"bce"};
  return e;
}

// Still holds the ech and el strings of the entry it copies, so a test that finds erasing off has
// shown that the flag decided it and not an absent string. Clearing the flags takes am away along
// with bce.
TerminfoEntry tmux_256color() {
  TerminfoEntry e = xterm_256color();
  e.flags.clear();  // no bce
  e.strings.set("Ss", "\x1b[%p1%d q");
  return e;
}

// The $<5> parts are terminfo's padding, delays in milliseconds that are not meant to be sent as
// text. Detection has to take them out before it compares a string with its ANSI form, or bold,
// reverse and erase would all be missed. There is no colors number and no flag here.
TerminfoEntry vt100() {
  TerminfoEntry e;
  e.strings = {{"cup", "\x1b[%i%p1%d;%p2%dH$<5>"}, {"smkx", "\x1b[?1h\x1b="}, {"rmkx", "\x1b[?1l\x1b>"},
               {"el", "\x1b[K$<3>"}, {"bold", "\x1b[1m$<2>"}, {"rev", "\x1b[7m$<2>"}};
  return e;
}

// Takes the entry by value and returns the changed copy, so calls can be nested and one case's
// change never reaches another's entry. A name already in the entry has its string replaced.
TerminfoEntry with(TerminfoEntry e, const std::string& name, const std::string& value) {
  e.strings.set(name, value);
  return e;
}

// screen's set: G1 designated at the start, shifted in and out.
TerminfoEntry screen() {
  // enacs puts ASCII in G0 and the line-drawing set in G1; after that the single bytes 0x0E and
  // 0x0F shift between the two. Without the designation first, shifting out would select whatever
  // G1 happened to hold.
  return with(with(with(xterm_256color(), "enacs", "\x1b(B\x1b)0"), "smacs", "\x0e"), "rmacs", "\x0f");
}

TerminfoEntry with_number(TerminfoEntry e, const std::string& name, int value) {
  e.numbers[name] = value;
  return e;
}

// The console flag follows from the type's name, compared as a std::string because == on two char
// pointers would compare addresses. The xterm flag is left at its default; in_xterm sets it.
Setting setting(const char* term, bool utf8 = true) {
  Setting s;
  s.term = term;
  s.utf8 = utf8;
  s.linux_console = std::string(term) == "linux";
  return s;
}

// Keeps the xterm flag apart from the type's name, so that a case can pair the flag with a type
// that is not xterm's, as the tmux one does and expects the lower other_keys.
Setting in_xterm(const char* term) {
  Setting s = setting(term);
  s.xterm = true;
  return s;
}

// One row of the table: the three inputs of detect and a check on its result. A check looks at the
// features its case is about and leaves the others unasserted, so a new field in Features breaks
// no row by itself.
struct Detection {
  const char* name;
  Setting setting;
  TerminfoEntry entry;
  Answers answers;
  std::function<void(const Features&)> check;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Detection. Without it a failure would print the parameter as raw bytes.
void PrintTo(const Detection& d, std::ostream* os) { *os << d.name; }

class Detect : public testing::TestWithParam<Detection> {};

TEST_P(Detect, Features) {
  const Detection& d = GetParam();
  d.check(detect(d.setting, d.entry, d.answers));
}

// Zero flags still count as an answer: the terminal knows the protocol and has none of its modes
// on. The case that uses this expects kitty_keyboard to be true.
Answers kitty() {
  Answers a;
  a.device_attributes = true;
  a.keyboard_flags = 0;
  return a;
}

// The value is the mode's state as a terminal reports it: 0 for not recognised, 1 set, 2 reset, 4
// permanently reset. Only a mode that can be switched is of use, so the cases expect sync for 1
// and 2 and not for 0 and 4.
Answers sync_mode(int value) {
  Answers a;
  a.device_attributes = true;
  a.sync_mode = value;
  return a;
}

Answers cursor_style(int value) {
  Answers a;
  a.device_attributes = true;
  a.cursor_style = value;
  return a;
}

// A glyph written in column 1 leaves the cursor in column 2, and one repeat of it in column 3. The
// cases below take 3 as proof that REP works and 2 as proof that it was ignored.
Answers repeat_probe(int column) {
  Answers a;
  a.device_attributes = true;
  a.repeat_probe_column = column;
  return a;
}

// A row's name becomes the end of its test's name, so it must be unique and made of letters,
// digits and underscores. The variants mostly alter one string or number of a full entry, which
// ties a failure to one rule.
INSTANTIATE_TEST_SUITE_P(
    Terminals, Detect,
    testing::Values(
        Detection{"Xterm256Color", setting("xterm-256color"), xterm_256color(), {},
                  [](const Features& f) {
                    // Sixteen is enough for an entry that claims 256: its setaf gives the bright
                    // colours as 90 to 97, which is how the encoder sends them.
                    EXPECT_EQ(f.colours, Colours::sixteen);
                    EXPECT_TRUE(f.bold && f.blink && f.reverse);
                    EXPECT_TRUE(f.erase_chars && f.erase_line && f.auto_margins);
                    // Claimed, but not yet shown drawn.
                    EXPECT_TRUE(f.repeat_claimed);
                    EXPECT_FALSE(f.repeat);
                    EXPECT_EQ(f.alt_screen_on, "\x1b[?1049h\x1b[22;0;0t");
                    EXPECT_EQ(f.keypad_off, "\x1b[?1l\x1b>");
                    EXPECT_EQ(f.cursor_shapes, CursorShapes::decscusr);
                    EXPECT_TRUE(f.queries);
                    EXPECT_EQ(f.other_keys, 1);  // a look-alike may be behind it
                    EXPECT_FALSE(f.kitty_keyboard || f.sync);
                    // Single lines at one byte each, through the VT100 set.
                    EXPECT_TRUE(f.line_drawing_in_utf8);
                    EXPECT_EQ(f.line_drawing_on, "\x1b(0");
                    EXPECT_EQ(f.line_drawing['q'], 'q');
                    // The entry's acsc does list a, so the empty slot shows that detection
                    // filtered it out and not that the terminal lacks it.
                    EXPECT_EQ(f.line_drawing['a'], '\0');  // not a single line
                  }},
        Detection{"Utf8LineDrawingOnlyWhereTheSetIsPlainlyTheVt100s", setting("xterm-256color"),
                  with(xterm_256color(), "smacs", "\x0e"), {},
                  [](const Features& f) {
                    // Shifting out with 0x0E relies on what G1 holds, unlike the explicit
                    // designation of the VT100 set. In UTF-8 that is reason enough to do without
                    // the set, as the lines can be sent as characters; the plain-locale cases do
                    // accept the shift.
                    EXPECT_FALSE(f.line_drawing_in_utf8);
                    EXPECT_EQ(f.line_drawing['q'], '\0');
                  }},
        Detection{"Utf8LineDrawingNeedsTheGlyphsAsNamed", setting("xterm-256color"),
                  with(xterm_256color(), "acsc", "qqxxlk"), {},
                  [](const Features& f) { EXPECT_FALSE(f.line_drawing_in_utf8); }},
        Detection{"XtermItselfGetsModifyOtherKeysTwo", in_xterm("xterm-256color"), xterm_256color(), {},
                  [](const Features& f) { EXPECT_EQ(f.other_keys, 2); }},
        Detection{"XtermUnderItsPlainTypeToo", in_xterm("xterm"), xterm_256color(), {},
                  [](const Features& f) { EXPECT_EQ(f.other_keys, 2); }},
        Detection{"XtermVersionUnderAnotherTypeIsNotXterm", in_xterm("tmux-256color"), tmux_256color(), {},
                  [](const Features& f) { EXPECT_EQ(f.other_keys, 1); }},
        Detection{"DirectColourGetsThePalettesNumbers", setting("xterm-direct"), xterm_direct(), {},
                  [](const Features& f) { EXPECT_EQ(f.colours, Colours::sixteen); }},
        Detection{"LinuxConsole", setting("linux"), linux_console(), {},
                  [](const Features& f) {
                    EXPECT_EQ(f.colours, Colours::eight);
                    EXPECT_EQ(f.cursor_shapes, CursorShapes::linux_console);
                    EXPECT_FALSE(f.queries);
                    EXPECT_EQ(f.other_keys, 0);
                    EXPECT_EQ(f.alt_screen_on, "");
                  }},
        Detection{"LinuxConsolePlainLocaleLineDrawing", setting("linux", false), linux_console(), {},
                  [](const Features& f) {
                    // With no UTF-8 to fall back on, the shift pair is taken as the entry gives
                    // it, though the same bytes are refused in a UTF-8 locale.
                    EXPECT_EQ(f.line_drawing_on, "\x0e");
                    EXPECT_EQ(f.line_drawing['q'], 'q');
                    EXPECT_EQ(f.line_drawing['l'], 'l');
                  }},
        Detection{"NoBackColourEraseNoErasing", setting("tmux-256color"), tmux_256color(), {},
                  [](const Features& f) {
                    // Erasing here would leave cells in the terminal's default background instead
                    // of the pen's, so blanks must be drawn or repeated.
                    EXPECT_FALSE(f.erase_chars || f.erase_line);
                    EXPECT_EQ(f.cursor_shapes, CursorShapes::decscusr);
                  }},
        Detection{"Vt100NoColoursPaddingDropped", setting("vt100"), vt100(), {},
                  [](const Features& f) {
                    EXPECT_EQ(f.colours, Colours::none);
                    // The entry has bold and rev, padded, and no blink: the first two must survive
                    // the removal of padding, and the third must not be assumed.
                    EXPECT_TRUE(f.bold && f.reverse && !f.blink);
                    EXPECT_TRUE(f.erase_line);  // without colours an erase needs no bce
                    EXPECT_EQ(f.alt_screen_on, "");
                    EXPECT_EQ(f.cursor_hide, "");
                    EXPECT_EQ(f.cursor_shapes, CursorShapes::none);
                  }},
        Detection{"TooFewColoursAreNone", setting("xterm-256color"), with_number(xterm_256color(), "colors", 2), {},
                  [](const Features& f) { EXPECT_EQ(f.colours, Colours::none); }},
        Detection{"HugeColoursAreSixteen", setting("xterm-256color"),
                  with_number(xterm_256color(), "colors", 0x7FFFFFFF), {},
                  [](const Features& f) { EXPECT_EQ(f.colours, Colours::sixteen); }},
        Detection{"PaddingTakenOutOfAModeString", setting("xterm-256color"),
                  with(xterm_256color(), "smcup", "\x1b[?1049h$<50/>"), {},
                  [](const Features& f) { EXPECT_EQ(f.alt_screen_on, "\x1b[?1049h"); }},
        Detection{"AModeStringTooLongLosesBothOfItsPair", setting("xterm-256color"),
                  with(xterm_256color(), "rmcup", "\x1b[?1049l" + std::string(1500, 'x')), {},
                  [](const Features& f) {
                    // The smcup of this entry is fine by itself, but entering the alternate screen
                    // with no way back would strand the user on it, so the pair stands or falls
                    // together.
                    EXPECT_EQ(f.alt_screen_on, "");
                    EXPECT_EQ(f.alt_screen_off, "");
                  }},
        Detection{"AModeStringWithParametersIsNotUsed", setting("xterm-256color"),
                  with(xterm_256color(), "civis", "\x1b[?%p1%dl"), {},
                  [](const Features& f) { EXPECT_EQ(f.cursor_show, ""); }},
        // A pair is used only where the way out undoes the way in and sets
        // nothing of its own, as a damaged entry's may not.
        Detection{"AKeypadPairNotUndoneIsNotUsed", setting("xterm-256color"),
                  with(xterm_256color(), "rmkx", "\x1b[?1l\x1b?"), {},
                  [](const Features& f) { EXPECT_EQ(f.keypad_on + f.keypad_off, ""); }},
        Detection{"AnAlternateScreenNotLeftIsNotUsed", setting("xterm-256color"),
                  with(xterm_256color(), "rmcup", "\x1b[?1049h"), {},
                  [](const Features& f) { EXPECT_EQ(f.alt_screen_on + f.alt_screen_off, ""); }},
        Detection{"AWayBackThatSetsAModeOfItsOwnIsNotUsed", setting("xterm-256color"),
                  with(xterm_256color(), "cnorm", "\x1b[?12h\x1b[?25h"), {},
                  [](const Features& f) { EXPECT_EQ(f.cursor_hide + f.cursor_show, ""); }},
        Detection{"AWayInThatSetsMoreThanItsWayBackResetsIsNotUsed", setting("xterm-256color"),
                  with(xterm_256color(), "smkx", "\x1b[?1;5h\x1b="), {},
                  [](const Features& f) { EXPECT_EQ(f.keypad_on, ""); }},
        Detection{"ALineDrawingSetNotLeftIsNotUsed", setting("xterm-256color", false),
                  with(xterm_256color(), "rmacs", "\x1b(0"), {},
                  [](const Features& f) { EXPECT_EQ(f.line_drawing_on, ""); }},
        Detection{"TheConsolesPairsUndoThemselves", setting("linux"), linux_console(), {},
                  [](const Features& f) {
                    // The way back answers both parts of the way in: ?25h undoes ?25l, and ?0c
                    // follows ?1c. The shape sequences end in c, not h or l, and must not make the
                    // pair look unbalanced.
                    EXPECT_EQ(f.cursor_hide, "\x1b[?25l\x1b[?1c");
                    EXPECT_EQ(f.cursor_show, "\x1b[?25h\x1b[?0c");
                  }},
        Detection{"EnablingTheSetMayOnlyDesignate", setting("screen", false), screen(), {},
                  [](const Features& f) { EXPECT_EQ(f.line_drawing_enable, "\x1b(B\x1b)0"); }},
        Detection{"AnEnablingThatSetsAModeIsNotSent", setting("screen", false),
                  with(screen(), "enacs", "\x1b[?5h"), {},
                  [](const Features& f) { EXPECT_EQ(f.line_drawing_enable, ""); }},
        // The encoder writes the ANSI controls itself: an entry whose own
        // string for one is something else does not get it.
        Detection{"CapabilitiesNotInTheirAnsiFormAreNotUsed", setting("xterm-256color"),
                  [] {
                    // Every string set here is a wrong form of its control. For example, this rep
                    // puts the count before the character, so it would repeat whatever was drawn
                    // earlier, and this bold is really underline with reverse.
                    TerminfoEntry e = xterm_256color();
                    e.strings.set("el", "\x1bK");
                    e.strings.set("ech", "\x1b[%p1%ds\x1b[%p1%dD");
                    e.strings.set("rep", "\x1b[%p2%db%p1%c");
                    e.strings.set("bold", "\x1b[4;7m");
                    // The literal is split because a hex escape takes in every hex digit after it:
                    // unsplit, the B would join the escape and make the single byte 0x3B, a
                    // semicolon.
                    e.strings.set("blink", "\x03" "B");
                    e.strings.set("rev", "\x1bG4");
                    e.strings.set("setaf", "\x01");
                    return e;
                  }(),
                  {},
                  [](const Features& f) {
                    EXPECT_FALSE(f.erase_line || f.erase_chars || f.repeat);
                    EXPECT_FALSE(f.bold || f.blink || f.reverse);
                    // The entry still claims 256 colours; without a setaf in a known form the
                    // number counts for nothing.
                    EXPECT_EQ(f.colours, Colours::none);
                  }},
        Detection{"EightColoursBySgrThirtyAndOn", setting("xterm-256color"),
                  with(with_number(xterm_256color(), "colors", 8), "setaf",
                       "\x1b[%?%p1%{8}%<%t%p1%{30}%+%e%p1%'R'%+%;%dm"),
                  {}, [](const Features& f) { EXPECT_EQ(f.colours, Colours::eight); }},
        Detection{"EightColoursByThirtyPlusTheColour", setting("eterm-color"),
                  with(with_number(xterm_256color(), "colors", 8), "setaf", "\x1b[%p1%{30}%+%dm"), {},
                  [](const Features& f) { EXPECT_EQ(f.colours, Colours::eight); }},
        Detection{"SixteenColoursWhereTheEntryNamesThemByPaletteIndex", setting("rxvt-unicode-256color"),
                  with(xterm_256color(), "setaf", "\x1b[38;5;%p1%dm"), {},
                  [](const Features& f) { EXPECT_EQ(f.colours, Colours::sixteen); }},
        Detection{"ControlCharactersAreNoLineDrawingGlyphs", setting("xterm-256color", false),
                  with(xterm_256color(), "acsc", "q\x1bl\x07kk"), {},
                  [](const Features& f) {
                    // acsc is read in pairs, a name and then the byte that draws it: here q with
                    // ESC, l with BEL and k with k. A control byte sent as a glyph would act on
                    // the terminal, so its pair is dropped while the good pair beside it is kept.
                    EXPECT_EQ(f.line_drawing['q'], '\0');
                    EXPECT_EQ(f.line_drawing['l'], '\0');
                    EXPECT_EQ(f.line_drawing['k'], 'k');
                  }},
        Detection{"KeyboardProtocolWhenAnswered", setting("kitty"), xterm_256color(), kitty(),
                  [](const Features& f) { EXPECT_TRUE(f.kitty_keyboard); }},
        Detection{"SynchronizedOutputSet", setting("foot"), xterm_256color(), sync_mode(1),
                  [](const Features& f) { EXPECT_TRUE(f.sync); }},
        Detection{"SynchronizedOutputReset", setting("foot"), xterm_256color(), sync_mode(2),
                  [](const Features& f) { EXPECT_TRUE(f.sync); }},
        Detection{"SynchronizedOutputUnknown", setting("xterm-256color"), xterm_256color(), sync_mode(0),
                  [](const Features& f) { EXPECT_FALSE(f.sync); }},
        Detection{"SynchronizedOutputPermanentlyReset", setting("xterm-256color"), xterm_256color(), sync_mode(4),
                  [](const Features& f) { EXPECT_FALSE(f.sync); }},
        // terminfo's xterm entries claim REP for terminals that ignore it
        // (GNU screen, mosh): only the probe's answer decides.
        Detection{"RepeatWhereTheProbeWasRepeated", setting("xterm-256color"), xterm_256color(),
                  repeat_probe(3), [](const Features& f) { EXPECT_TRUE(f.repeat); }},
        Detection{"NoRepeatWhereTheProbeWasNot", setting("xterm-256color"), xterm_256color(), repeat_probe(2),
                  [](const Features& f) { EXPECT_FALSE(f.repeat); }},
        Detection{"NoRepeatWhereTerminfoHasNone", setting("linux"), linux_console(), repeat_probe(3),
                  [](const Features& f) { EXPECT_FALSE(f.repeat_claimed || f.repeat); }},
        Detection{"CursorStyleKept", setting("xterm-256color"), xterm_256color(), cursor_style(6),
                  [](const Features& f) { EXPECT_EQ(f.cursor_style, 6); }},
        Detection{"CursorStyleOutOfRangeIgnored", setting("xterm-256color"), xterm_256color(), cursor_style(99),
                  [](const Features& f) { EXPECT_EQ(f.cursor_style, std::nullopt); }}),
    [](const testing::TestParamInfo<Detection>& p) { return std::string(p.param.name); });

// Every character the screens draw: the big digits, the drills' rules and
// borders, the level window's double box, and the texts' ASCII.
std::set<std::uint8_t> drawn_characters() {
  std::set<std::uint8_t> s;
  for (const auto row : DIGIT_FONT) s.insert(row.begin(), row.end());
  for (const char c : std::string_view("\xC9\xCD\xBB\xBA\xC8\xBC\xD6\xC4\xB7\xBD\xD3\xC5")) s.insert(static_cast<std::uint8_t>(c));
  // Stops at 0x7E, the tilde: 0x7F is DEL, which prints nothing.
  for (int c = 0x20; c < 0x7F; ++c) s.insert(static_cast<std::uint8_t>(c));
  return s;
}

// What a character means where a stand-in may stand for several: the lines
// by their kind; everything else means itself.
std::string meaning(std::uint8_t c) {
  // Built once, on the first call. The order of the steps matters: the loop first marks the whole
  // box-drawing range 0xB3 to 0xDA as corners, and the steps after it overwrite the straight lines
  // in that range.
  static const std::map<std::uint8_t, std::string> lines = [] {
    std::map<std::uint8_t, std::string> m;
    for (int k = 0xB3; k <= 0xDA; ++k) m[static_cast<std::uint8_t>(k)] = "corner or junction";
    // int{'-'} gives both items of the braced list one type; an int beside a char would not
    // compile there.
    for (const int k : {0xC4, int{'-'}}) m[static_cast<std::uint8_t>(k)] = "single horizontal";
    for (const int k : {0xCD, int{'='}}) m[static_cast<std::uint8_t>(k)] = "double horizontal";
    // Single and double verticals share one meaning, since both may end up as a bar. The
    // horizontals keep two, as - and = tell them apart.
    for (const int k : {0xB3, 0xBA, int{'|'}}) m[static_cast<std::uint8_t>(k)] = "vertical";
    m['+'] = "corner or junction";
    return m;
  }();
  const auto it = lines.find(c);
  // A character that is no line gives a string of one byte, which can never equal one of the
  // longer phrases above.
  return it != lines.end() ? it->second : std::string(1, static_cast<char>(c));
}

TEST(Fallbacks, NoTwoDrawnCharactersLookAlikeUnlessTheyMeanTheSame) {
  for (const bool line_drawing : {true, false}) {
    std::map<std::string, std::uint8_t> seen;  // what the terminal gets -> the first character that gave it
    for (const std::uint8_t c : drawn_characters()) {
      const char ld = line_drawing ? cp437_line_drawing(c) : '\0';
      // The prefix keeps a glyph's name apart from the letter itself: 0xC4 drawn by the set's q
      // must not clash with a q in a text.
      const std::string shown = ld != '\0' ? std::string("line drawing ") + ld : std::string(1, cp437_to_ascii(c));
      // emplace leaves an existing entry alone and hands it back. In the ASCII round the hyphen,
      // 0x2D, comes first and 0xC4 later gives the same string; fresh is then false, and the two
      // pass because both mean a single horizontal.
      const auto [it, fresh] = seen.emplace(shown, c);
      if (!fresh) {
        EXPECT_EQ(meaning(it->second), meaning(c))
            << std::hex << int(it->second) << " and " << int(c) << " both show as " << shown
            << (line_drawing ? " (with line drawing)" : " (plain ASCII)");
      }
    }
  }
}

TEST(Fallbacks, EveryCodeHasAPrintableStandInAndAKnownGlyphName) {
  const std::string names = "`afgjklmnqtuvwxyz{}~-.+,0";
  // Counts in an int, as a std::uint8_t would wrap from 255 to 0 and the loop would never end.
  for (int i = 0; i < 256; ++i) {
    const auto c = static_cast<std::uint8_t>(i);
    const char a = cp437_to_ascii(c);
    // Holds whether char is signed or not: a byte of 0x80 or more is negative in the one case and
    // fails the lower bound, and in the other it fails the upper.
    EXPECT_TRUE(a >= 0x20 && a < 0x7F) << std::hex << i;
    const char ld = cp437_line_drawing(c);
    // Zero is tested by itself because it is not among the names, where find would report it as
    // unknown.
    EXPECT_TRUE(ld == '\0' || names.find(ld) != std::string::npos) << std::hex << i;
  }
  EXPECT_EQ(cp437_to_ascii(0xCD), '=');
  EXPECT_EQ(cp437_to_ascii(0xC4), '-');
  // The set has single lines only, which is why the encoder leaves it to write = for a double one.
  EXPECT_EQ(cp437_line_drawing(0xCD), '\0');
  EXPECT_EQ(cp437_line_drawing(0xC4), 'q');
}

// The first of LC_ALL, LC_CTYPE and LANG that is set names the locale; its
// codeset, spelt as the C library allows, says whether it is UTF-8.
TEST(Locale, ANameThatSaysUtf8) {
  // A null pointer stands for a variable that is not set, an empty string for one set to nothing;
  // the function must pass over both.
  struct Case {
    const char *all, *ctype, *lang;
    bool utf8;
  };
  // A name that is set decides even when it says no: C in LC_ALL beats a UTF-8 LANG, and POSIX in
  // LC_CTYPE does the same.
  const Case cases[] = {
      {"C.UTF-8", nullptr, nullptr, true},
      {nullptr, nullptr, "en_GB.utf8", true},
      {nullptr, "de_DE.Utf-8@euro", nullptr, true},
      {"", "", "xx_XX.UTF8", true},  // empty is not set
      {"C", nullptr, "en_GB.UTF-8", false},
      {nullptr, "POSIX", "en_GB.UTF-8", false},
      {nullptr, nullptr, "en_US", false},
      {nullptr, nullptr, "ru_RU.KOI8-R", false},
      {nullptr, nullptr, "en_US.UTF-16", false},
      {nullptr, nullptr, "UTF-8", false},  // a codeset alone is no locale name
      {nullptr, nullptr, nullptr, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(locale_name_says_utf8(c.all, c.ctype, c.lang), c.utf8)
        << (c.all ? c.all : "-") << " " << (c.ctype ? c.ctype : "-") << " " << (c.lang ? c.lang : "-");
  }
}

TEST(CapabilityStrings, InNameOrderTheLaterOfOneNameKept) {
  // Given out of order and with smcup and cup twice, so the constructor has both to sort and to
  // drop the earlier of two equal names. The calls after it cover the two uses of set: el is new,
  // Ss is replaced.
  CapabilityStrings s{{"smcup", "a"}, {"cup", "b"}, {"smcup", "c"}, {"Ss", "d"}, {"cup", "e"}};
  s.set("el", "f");
  s.set("Ss", "g");
  const std::vector<std::pair<std::string, std::string>> all(s.begin(), s.end());
  // The order is by byte value, so capitals come before small letters: Ss stands ahead of cup.
  const std::vector<std::pair<std::string, std::string>> want = {
      {"Ss", "g"}, {"cup", "e"}, {"el", "f"}, {"smcup", "c"}};
  EXPECT_EQ(all, want);
  EXPECT_EQ(s.at("smcup"), "c");
  EXPECT_EQ(s.count("rmcup"), 0U);
  // A name has to match in full. In sorted order sm would fall right before smcup, so a search
  // that took the first name not below it would wrongly return that one.
  EXPECT_EQ(s.find("sm"), s.end());
  EXPECT_THROW((void)s.at("rmcup"), std::out_of_range);

  // A copy's views hold once the table it was made from is gone.
  CapabilityStrings copy;
  {
    // Forty characters are more than common string implementations keep inside the object, while y
    // fits, so both kinds of storage are tried. Changing the source after the copy shows as well
    // that the two tables share no later edits.
    CapabilityStrings gone{{"smso", std::string(40, 'x')}, {"rmso", "y"}};
    copy = gone;
    gone.set("smso", "z");
  }
  EXPECT_EQ(copy.at("smso"), std::string(40, 'x'));
  EXPECT_EQ(copy.at("rmso"), "y");
}

// As a reader makes them: views of its bytes, the standard names first in
// order, then the extended ones as the file has them, which may repeat a
// name of either.
TEST(CapabilityStrings, ASortedPartAndTheRestMergedTheLaterKept) {
  using V = std::vector<std::pair<std::string, std::string>>;
  // sorted counts the leading items that are already in name order; those after it may come in any
  // order and repeat names.
  struct Case {
    V items;
    std::size_t sorted;
    V want;
  };
  // The third row, traced: cup 1, el 2 and smso 3 are the sorted part. After them el 4 and cup 6
  // replace their namesakes, XT 7 replaces XT 5, and smso keeps its 3. With sorted at 0, as in the
  // fourth row, the whole list is put in order.
  const std::vector<Case> cases = {
      {{{"bel", "1"}, {"cup", "2"}, {"el", "3"}}, 3, {{"bel", "1"}, {"cup", "2"}, {"el", "3"}}},
      {{{"cup", "1"}, {"el", "2"}, {"Ss", "3"}, {"E3", "4"}}, 2, {{"E3", "4"}, {"Ss", "3"}, {"cup", "1"}, {"el", "2"}}},
      {{{"cup", "1"}, {"el", "2"}, {"smso", "3"}, {"el", "4"}, {"XT", "5"}, {"cup", "6"}, {"XT", "7"}},
       3,
       {{"XT", "7"}, {"cup", "6"}, {"el", "4"}, {"smso", "3"}}},
      {{{"kf1", "1"}, {"bel", "2"}, {"kf1", "3"}}, 0, {{"bel", "2"}, {"kf1", "3"}}},
      {{}, 0, {}},
  };
  for (const Case& c : cases) {
    std::string all;
    for (const auto& [name, value] : c.items) all += name + value;
    // The views must point into this shared string and not into the local one it is copied from,
    // for this is the one handed to the table along with them.
    const auto bytes = std::make_shared<const std::string>(all);
    std::vector<CapabilityStrings::value_type> views;
    std::size_t at = 0;
    for (const auto& [name, value] : c.items) {
      // Names and values lie end to end with nothing between them: for bel 1 and cup 2 the bytes
      // are bel1cup2, so bel is at 0, its value at 3, and the next name at 4.
      views.emplace_back(std::string_view(*bytes).substr(at, name.size()),
                         std::string_view(*bytes).substr(at + name.size(), value.size()));
      at += name.size() + value.size();
    }
    const CapabilityStrings s(bytes, std::move(views), c.sorted);
    EXPECT_EQ(V(s.begin(), s.end()), c.want) << c.items.size() << " items, " << c.sorted << " sorted";
  }
}

}  // namespace
}  // namespace sumwise::platform::terminal
