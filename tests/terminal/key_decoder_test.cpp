#include "platform/terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/terminal/key_sequences.h"

namespace sumwise::platform::terminal {
namespace {

namespace k = keys;
using Millis = KeyDecoder::Millis;
using Keys = std::vector<k::KeyCode>;
using test::Case;
using test::RECORDED;
using test::SEQUENCES;

// Everything the decoder gives once no more bytes can join.
Keys drain(KeyDecoder& d, Millis now = Millis(10'000)) {
  Keys out;
  while (const auto key = d.next(now)) out.push_back(*key);
  return out;
}

Keys decode(std::string_view bytes, bool linux_console = false) {
  KeyDecoder d;
  if (linux_console) d.add_linux_console_keys();
  d.feed(bytes, Millis(0));
  return drain(d);
}

class Sequences : public testing::TestWithParam<Case> {};

TEST_P(Sequences, DecodeToTheirKey) {
  const Case& c = GetParam();
  EXPECT_EQ(decode(c.bytes, std::string_view(c.terminal) == "linux"), Keys{c.code});
}

INSTANTIATE_TEST_SUITE_P(Terminals, Sequences, testing::ValuesIn(SEQUENCES));

class Recorded : public testing::TestWithParam<Case> {};

TEST_P(Recorded, DecodeToTheirKey) {
  const Case& c = GetParam();
  KeyDecoder d;
  d.set_backspace(0x7F);
  // A NUL does not survive as a C string: a case with empty bytes stands for it.
  const std::string bytes = *c.bytes == '\0' ? std::string(1, '\0') : std::string(c.bytes);
  d.feed(bytes, Millis(0));
  EXPECT_EQ(drain(d), Keys{c.code});
}

INSTANTIATE_TEST_SUITE_P(Terminals, Recorded, testing::ValuesIn(RECORDED));

TEST(KeyDecoder, TheByteBackspaceDoesNotSendIsCtrlBackspace) {
  const struct {
    std::optional<unsigned char> backspace;
    Keys bs_then_del;
  } cases[] = {
      {std::nullopt, {k::BACKSPACE, k::BACKSPACE}},
      {0x7F, {k::CTRL_BACKSPACE, k::BACKSPACE}},
      {0x08, {k::BACKSPACE, k::CTRL_BACKSPACE}},
  };
  for (const auto& c : cases) {
    KeyDecoder d;
    if (c.backspace) d.set_backspace(*c.backspace);
    d.feed("\x08\x7f", Millis(0));
    EXPECT_EQ(drain(d), c.bs_then_del) << (c.backspace ? int(*c.backspace) : -1);
  }
}

TEST(KeyDecoder, SingleBytes) {
  const std::pair<std::string, k::KeyCode> cases[] = {
      {"a", 'a'},
      {"Z", 'Z'},
      {"~", '~'},
      {" ", ' '},
      {"\r", k::ENTER},
      {"\t", k::TAB},
      {"\x7f", k::BACKSPACE},
      {"\x08", k::BACKSPACE},
      {std::string(1, '\0'), k::CTRL_SPACE},
      {"\x01", k::ctrl('A')},
      {"\x03", k::ctrl('C')},
      {"\n", k::ENTER},  // alacritty's keypad Enter, and Ctrl-J
      {"\x1a", k::ctrl('Z')},
      {"\x1c", k::ctrl('\\')},
      {"\x1f", k::ctrl('_')},
  };
  for (const auto& [bytes, code] : cases) EXPECT_EQ(decode(bytes), Keys{code}) << int(bytes[0]);
  EXPECT_EQ(k::ctrl('A'), 577);
}

TEST(KeyDecoder, TextComesOutInOrder) {
  EXPECT_EQ(decode("12+\x1b[A\r"), (Keys{'1', '2', '+', k::UP, k::ENTER}));
}

// ---- Esc and time

TEST(KeyDecoder, LoneEscWaitsFiftyMilliseconds) {
  KeyDecoder d;
  d.feed("\x1b", Millis(1000));
  EXPECT_EQ(d.next(Millis(1000)), std::nullopt);
  EXPECT_EQ(d.next(Millis(1049)), std::nullopt);
  EXPECT_EQ(d.deadline(), Millis(1050));
  EXPECT_EQ(d.next(Millis(1050)), k::ESC);
  EXPECT_TRUE(d.empty());
  EXPECT_EQ(d.deadline(), std::nullopt);
}

TEST(KeyDecoder, EscAndAByteWithinFiftyMillisecondsIsAlt) {
  KeyDecoder d;
  d.feed("\x1b", Millis(1000));
  EXPECT_EQ(d.next(Millis(1020)), std::nullopt);
  d.feed("m", Millis(1040));
  EXPECT_EQ(d.next(Millis(1040)), k::alt('M'));
}

TEST(KeyDecoder, EscTypedDuringAPauseIsStillEsc) {
  // Both arrived while nobody was reading; the gap between them decides.
  KeyDecoder d;
  d.feed("\x1b", Millis(1000));
  d.feed("5", Millis(1300));
  d.feed("\x1b", Millis(1400));
  EXPECT_EQ(drain(d, Millis(5000)), (Keys{k::ESC, '5', k::ESC}));
}

TEST(KeyDecoder, SequenceSplitAcrossReads) {
  KeyDecoder d;
  d.feed("\x1b[", Millis(0));
  EXPECT_EQ(d.next(Millis(1)), std::nullopt);
  d.feed("15;", Millis(10));
  EXPECT_EQ(d.next(Millis(11)), std::nullopt);
  EXPECT_EQ(d.deadline(), Millis(510));
  d.feed("5~x", Millis(20));
  EXPECT_EQ(drain(d, Millis(20)), (Keys{k::ctrl_f(5), 'x'}));
}

TEST(KeyDecoder, TheRestOfASequenceReadLateStillJoinsIt) {
  // A busy program reads the rest of a key well after its start: the
  // sequence must not fall apart into an Esc and letters.
  KeyDecoder d;
  d.feed("\x1b[", Millis(0));
  d.feed("Z", Millis(300));
  d.feed("\x1bO", Millis(1000));
  d.feed("A", Millis(1400));
  d.feed("\xe2\x94", Millis(2000));
  d.feed("\x80", Millis(2300));
  EXPECT_EQ(drain(d), (Keys{k::SHIFT_TAB, k::UP, k::KeyCode{0xC4}}));
  // Only a sequence already begun waits longer: Esc, then '[' too late, is Esc.
  d.feed("\x1b", Millis(3000));
  d.feed("[", Millis(3060));
  EXPECT_EQ(drain(d), (Keys{k::ESC, '['}));
}

TEST(KeyDecoder, WhileTheProgramIsBusyHeldBytesWaitForItAndThenGetTheirWait) {
  KeyDecoder d;
  d.feed("\x1b[A\x1b", Millis(0));
  d.busy();
  EXPECT_EQ(d.next(Millis(5000)), k::UP);  // what is whole still comes out
  EXPECT_EQ(d.next(Millis(5000)), std::nullopt);
  EXPECT_EQ(d.deadline(), std::nullopt);
  // The Esc came in one read with the key before it: it may be the start of
  // the next key, cut off by the read, so it waits the longer time.
  d.waiting(Millis(6000));
  EXPECT_EQ(d.deadline(), Millis(6500));
  d.feed("[B", Millis(6100));
  EXPECT_EQ(drain(d, Millis(6100)), Keys{k::DOWN});
  // A lone Esc read on its own waits the short time, counted from the wait.
  d.busy();
  d.feed("\x1b", Millis(7000));
  d.waiting(Millis(9000));
  EXPECT_EQ(d.next(Millis(9049)), std::nullopt);
  EXPECT_EQ(d.next(Millis(9050)), k::ESC);
  // Read apart, even within one millisecond, an Esc is a key of its own.
  d.feed("a", Millis(10000));
  EXPECT_EQ(d.next(Millis(10000)), k::KeyCode{'a'});
  d.feed("\x1b", Millis(10000));
  EXPECT_EQ(d.next(Millis(10050)), k::ESC);
}

TEST(KeyDecoder, SequenceCutShortIsSwallowedNotTyped) {
  KeyDecoder d;
  d.feed("\x1b[1;5", Millis(0));
  EXPECT_EQ(drain(d, Millis(499)), Keys{});
  EXPECT_FALSE(d.empty());
  EXPECT_EQ(drain(d, Millis(500)), Keys{});
  EXPECT_TRUE(d.empty());
  // Once decided, what comes later starts afresh.
  d.feed("\x1b[1", Millis(1000));
  EXPECT_EQ(drain(d, Millis(1500)), Keys{});
  d.feed("A", Millis(1600));
  EXPECT_EQ(drain(d, Millis(2000)), Keys{'A'});
}

TEST(KeyDecoder, EscOThenNothingIsAltO) {
  KeyDecoder d;
  d.feed("\x1bO", Millis(0));
  EXPECT_EQ(d.next(Millis(60)), std::nullopt);
  EXPECT_EQ(d.next(Millis(500)), k::alt('O'));
}

TEST(KeyDecoder, EscBeforeEscCtrlCOrCtrlZStandsAlone) {
  const std::pair<std::string, Keys> cases[] = {
      {"\x1b\x1b[A", {k::ESC, k::UP}},
      // Ctrl-C and Ctrl-Z act, however soon after the Esc (or with Alt).
      {"\x1b\x03", {k::ESC, k::ctrl('C')}},
      {"\x1b\x1a", {k::ESC, k::ctrl('Z')}},
  };
  for (const auto& [bytes, keys] : cases) EXPECT_EQ(decode(bytes), keys) << int(bytes[1]);
}

// ---- what has no key

TEST(KeyDecoder, UnknownAndMalformedSequencesAreSwallowedWhole) {
  const char* cases[] = {
      "\x1b[99~",          // no such key
      "\x1b[1;2;3;4;5X",   // no such final
      "\x1b[200~",         // bracketed paste start
      "\x1b[>0;276;0c",    // secondary device attributes
      "\x1b[1$y",          // mode report
      "\x1b[1;9A",         // Super-Up
      "\x1b[1;3A",         // Alt-Up: no code
      "\x1b[1;6C",         // Ctrl-Shift-Right: no code
      "\x1b[1;5A",         // Ctrl-Up: no code
      "\x1bO5j",           // Ctrl keypad *: no code
      "\x1b[[Z",           // no such console key
      "\x1b,",             // Alt-comma: no code
      "\x1b\r",            // Alt-Enter: no code
      "\x1b\xc3\xa9",      // Alt-e-acute: no code
      "\x1b[57441u",       // a modifier key by itself
      "\x1b[97;7u",        // Ctrl-Alt-a: no code
  };
  for (const char* bytes : cases) EXPECT_EQ(decode(std::string(bytes) + "z"), Keys{'z'}) << bytes + 1;
  std::string long_one = "\x1b[";
  long_one.append(200, '1');
  EXPECT_EQ(decode(long_one + "~z"), Keys{'z'});
}

TEST(KeyDecoder, ControlByteInsideASequenceEndsIt) {
  EXPECT_EQ(decode("\x1b[1\r"), Keys{k::ENTER});
}

TEST(KeyDecoder, AnswersToTheStartupQueriesAreSwallowedAndNoted) {
  KeyDecoder d;
  EXPECT_FALSE(d.saw_device_attributes());
  d.feed("\x1b[?1u\x1b[?62;22c", Millis(0));
  EXPECT_EQ(drain(d), Keys{});
  EXPECT_TRUE(d.saw_device_attributes());
  EXPECT_EQ(d.keyboard_flags(), 1);

  KeyDecoder plain;
  plain.feed("\x1b[?1;2c", Millis(0));
  EXPECT_EQ(drain(plain), Keys{});
  EXPECT_TRUE(plain.saw_device_attributes());
  EXPECT_EQ(plain.keyboard_flags(), std::nullopt);
}

// ---- terminfo strings

TEST(KeyDecoder, TerminfoStringsWinOverTheGrammar) {
  KeyDecoder d;
  d.add_sequence("\x1b[11~", k::f(1));  // grammar says so too
  d.add_sequence("\x1bOx", k::f(9));    // grammar says keypad 8
  d.add_sequence("\x1b[Ma", k::DEL);    // grammar has nothing
  d.feed("\x1b[11~\x1bOx\x1b[Ma\x1bOw", Millis(0));
  EXPECT_EQ(drain(d), (Keys{k::f(1), k::f(9), k::DEL, '7'}));
}

TEST(KeyDecoder, TerminfoPrefixWaitsForTheRest) {
  KeyDecoder d;
  d.add_sequence("\x1b[Ma", k::DEL);
  d.feed("\x1b[M", Millis(0));
  EXPECT_EQ(d.next(Millis(10)), std::nullopt);
  d.feed("a", Millis(20));
  EXPECT_EQ(d.next(Millis(20)), k::DEL);
}

// ---- characters

TEST(KeyDecoder, Utf8ComesBackAsCodePage437) {
  const std::pair<std::string, k::KeyCode> cases[] = {
      {"\xc3\xa9", 0x82},          // é
      {"\xc2\xa3", 0x9C},          // £
      {"\xe2\x94\x82", 0xB3},      // │
      {"\xe2\x95\xac", 0xCE},      // ╬
      {"\xc3\xb7", 0xF6},          // ÷
      {"\xe2\x98\xba", 0x01},      // ☺
      {"\xe2\x8c\x82", 0x7F},      // ⌂
      {"\xc2\xa0", 0xFF},          // no-break space
  };
  for (const auto& [bytes, code] : cases) EXPECT_EQ(decode(bytes), Keys{code}) << bytes;
}

TEST(KeyDecoder, CharactersWithoutCodePage437AreIgnored) {
  EXPECT_EQ(decode("a\xe2\x82\xac" "b"), (Keys{'a', 'b'}));      // €
  EXPECT_EQ(decode("a\xf0\x9f\x98\x80" "b"), (Keys{'a', 'b'}));  // an emoji
  EXPECT_EQ(decode("a\xff\xc3(b"), (Keys{'a', '(', 'b'}));       // broken UTF-8
  EXPECT_EQ(decode("\xc2\x85"), Keys{});                          // a C1 control
  // Overlong forms of 'A' are not 'A'.
  EXPECT_EQ(decode("a\xe0\x81\x81" "b\xf0\x80\x81\x81" "c"), (Keys{'a', 'b', 'c'}));
}

TEST(KeyDecoder, Utf8SplitAcrossReads) {
  KeyDecoder d;
  d.feed("\xe2\x94", Millis(0));
  EXPECT_EQ(d.next(Millis(5)), std::nullopt);
  d.feed("\x80", Millis(10));
  EXPECT_EQ(d.next(Millis(10)), k::KeyCode{0xC4});
}

TEST(KeyDecoder, Latin1WhenTheLocaleIsNotUtf8) {
  KeyDecoder d(false);
  d.feed("\xe9\xa3" "a\x85", Millis(0));
  EXPECT_EQ(drain(d), (Keys{0x82, 0x9C, 'a'}));
}

// ---- the full key reports mean what the plain bytes mean

std::string csi(int code, int mods, bool other_keys_form) {
  return other_keys_form ? "\x1b[27;" + std::to_string(mods) + ";" + std::to_string(code) + "~"
                         : "\x1b[" + std::to_string(code) + ";" + std::to_string(mods) + "u";
}

TEST(KeyDecoder, FullKeyReportsDecodeAsTheirPlainBytesDo) {
  // Turning on modifyOtherKeys mode 2 (or the keyboard protocol) must not
  // change what a key does: every key both forms can send decodes the same.
  struct Pair {
    std::string plain;
    int code;
    int mods;
  };
  std::vector<Pair> pairs;
  for (char c = 'a'; c <= 'z'; ++c) {
    pairs.push_back({std::string(1, static_cast<char>(c - 'a' + 1)), c, 5});      // Ctrl
    pairs.push_back({std::string(1, static_cast<char>(c - 'a' + 1)), c - 32, 6});  // Ctrl-Shift
    pairs.push_back({"\x1b" + std::string(1, c), c, 3});                           // Alt
  }
  for (const char c : std::string_view("@[\\]^_?")) {
    pairs.push_back({std::string(1, c == '?' ? '\x7f' : static_cast<char>(c - '@')), c, 5});
  }
  for (char c = '!'; c <= '~'; ++c) {  // Shift, with the character it types
    if (c < 'a' || c > 'z') pairs.push_back({std::string(1, c), c, 2});
  }
  for (char c = '0'; c <= '9'; ++c) pairs.push_back({"\x1b" + std::string(1, c), c, 3});
  pairs.push_back({"\t", 9, 1});
  pairs.push_back({"\r", 13, 1});
  pairs.push_back({"\x7f", 127, 1});
  pairs.push_back({" ", 32, 1});
  for (const auto& [plain, code, mods] : pairs) {
    for (const bool other_keys_form : {true, false}) {
      const std::string full = csi(code, mods, other_keys_form);
      EXPECT_EQ(decode(full), decode(plain)) << full.substr(1);
    }
  }
}

// ---- what the terminal answers or reports is never a key

struct Reply {
  const char* what;
  std::string bytes;
  bool latin1 = false;
};

void PrintTo(const Reply& r, std::ostream* os) { *os << r.what; }

class Replies : public testing::TestWithParam<Reply> {};

TEST_P(Replies, AreConsumedWholeBetweenKeys) {
  const Reply& r = GetParam();
  KeyDecoder d(!r.latin1);
  d.feed("1" + r.bytes + "2", Millis(0));
  EXPECT_EQ(drain(d), (Keys{'1', '2'}));
  EXPECT_TRUE(d.empty());
}

const Reply REPLIES[] = {
    {"OSC colour, ended by BEL", "\x1b]11;rgb:0000/0000/0000\a"},
    {"OSC colour, ended by ST", "\x1b]10;rgb:ffff/ffff/ffff\x1b\\"},
    {"OSC in 8 bits", "\x9d" "11;rgb:0/0/0\x9c"},
    {"OSC in 8 bits, Latin-1", "\x9d" "11;rgb:0/0/0\x9c", true},
    {"OSC with UTF-8 text", "\x1b]l\xc3\xa9t\xc3\xa9\x1b\\"},
    {"OSC clipboard, longer than any key", "\x1b]52;c;" + std::string(3000, 'Q') + "\a"},
    {"DCS cursor style", "\x1bP1$r2 q\x1b\\"},
    {"DCS refusal", "\x1bP0$r\x1b\\"},
    {"DCS version", "\x1bP>|XTerm(379)\x1b\\"},
    {"DCS in 8 bits", "\x90" "1$r4 q\x9c"},
    {"APC", "\x1b_Gi=31;OK\x1b\\"},
    {"PM", "\x1b^private\x1b\\"},
    {"SOS", "\x1bXstring\x1b\\"},
    {"string cancelled by CAN", "\x1b]11;rgb\x18"},
    {"X10 mouse press", "\x1b[M !!"},
    {"X10 mouse at column 17", "\x1b[M#1!"},
    {"X10 mouse far right, UTF-8", "\x1b[M \xc3\x80!"},
    {"X10 mouse far right, Latin-1", "\x1b[M \xc0!", true},
    {"SGR mouse press", "\x1b[<0;10;5M"},
    {"SGR mouse release", "\x1b[<0;10;5m"},
    {"urxvt mouse", "\x1b[32;10;5M"},
    {"primary device attributes", "\x1b[?62;22c"},
    {"secondary device attributes", "\x1b[>41;379;0c"},
    {"keyboard flags", "\x1b[?1u"},
    {"private mode report", "\x1b[?2026;2$y"},
    {"ANSI mode report", "\x1b[4;2$y"},
    {"cursor position report", "\x1b[2;3R"},
    {"cursor position report far down", "\x1b[40;120R"},
    {"CSI in 8 bits", "\x9b?62;22c"},
    {"CSI with 300 parameters", "\x1b[" + [] {
       std::string p;
       for (int i = 0; i < 300; ++i) p += "1;";
       return p;
     }() + "m"},
    {"CSI with an intermediate, then parameters", "\x1b[1$2y"},
};

INSTANTIATE_TEST_SUITE_P(Terminal, Replies, testing::ValuesIn(REPLIES));

TEST(KeyDecoder, RepliesAreNoted) {
  struct Noted {
    const char* bytes;
    bool device_attributes;
    std::optional<int> keyboard_flags;
    std::optional<int> mode_2026;
    std::optional<int> cursor_style;
  };
  const Noted cases[] = {
      {"", false, {}, {}, {}},
      {"\x1b[?62;22c", true, {}, {}, {}},
      {"\x1b[?1u\x1b[?62c", true, 1, {}, {}},
      {"\x1b[?2026;2$y", false, {}, 2, {}},
      {"\x1b[?2026;1$y\x1b[?2026;0$y", false, {}, 0, {}},  // the latest counts
      {"\x1b[?25;1$y", false, {}, {}, {}},                  // another mode
      {"\x1b[2026;1$y", false, {}, {}, {}},                 // an ANSI mode of the same number
      {"\x1b[?2026;4$y", false, {}, 4, {}},                 // permanently reset: the last answer there is
      {"\x1b[?2026;5$y", false, {}, {}, {}},                // no such answer
      {"\x1b[?2026;7$y", false, {}, {}, {}},
      {"\x1bP1$r4 q\x1b\\", false, {}, {}, 4},
      {"\x1bP1$r q\x1b\\", false, {}, {}, 0},
      {"\x1bP0$r\x1b\\", false, {}, {}, {}},       // not answered
      {"\x1bP0$r2 q\x1b\\", false, {}, {}, {}},    // marked invalid
      {"\x1bP1$r9 q\x1b\\", false, {}, {}, {}},    // no such style
      {"\x1bP1$r12 q\x1b\\", false, {}, {}, {}},   // no such style
      {"\x1bP1$r0;1m\x1b\\", false, {}, {}, {}},   // another setting
      {"\x1b]1$r2 q\x1b\\", false, {}, {}, {}},    // not a device control string
      {"\x1bP1$r2 q\x1b[A", false, {}, {}, {}},    // cut off
  };
  for (const Noted& c : cases) {
    KeyDecoder d;
    d.feed(c.bytes, Millis(0));
    drain(d);
    EXPECT_EQ(d.saw_device_attributes(), c.device_attributes) << c.bytes + 1;
    EXPECT_EQ(d.keyboard_flags(), c.keyboard_flags) << c.bytes + 1;
    EXPECT_EQ(d.mode_report(2026), c.mode_2026) << c.bytes + 1;
    EXPECT_EQ(d.cursor_style_report(), c.cursor_style) << c.bytes + 1;
  }
}

// The repeat probe's answer is the position report for its row; on the
// first row the same bytes are a modified F3.
TEST(KeyDecoder, TheRepeatProbesColumnIsNoted) {
  const struct {
    const char* bytes;
    std::optional<int> column;
    Keys keys;
  } cases[] = {
      {"\x1b[2;3R", 3, {}},
      {"\x1b[2;2R", 2, {}},
      {"\x1b[2;2R\x1b[2;3R", 3, {}},  // the latest counts
      {"\x1b[7;3R", {}, {}},           // another row
      {"\x1b[1;3R", {}, {k::alt_f(3)}},
      {"\x1b[R", {}, {k::f(3)}},
  };
  for (const auto& c : cases) {
    KeyDecoder d;
    d.feed(c.bytes, Millis(0));
    EXPECT_EQ(drain(d), c.keys) << c.bytes + 1;
    EXPECT_EQ(d.repeat_probe_column(), c.column) << c.bytes + 1;
  }
}

TEST(KeyDecoder, AFloodOfModeReportsKeepsTheLatest) {
  KeyDecoder d;
  std::string flood;
  for (int mode = 1; mode <= 1000; ++mode) flood += "\x1b[?" + std::to_string(mode) + ";1$y";
  d.feed(flood + "\x1b[?2026;2$y", Millis(0));
  EXPECT_EQ(drain(d), Keys{});
  EXPECT_EQ(d.mode_report(2026), 2);
  EXPECT_EQ(d.mode_report(1000), 1);
}

TEST(KeyDecoder, AReplyOverASlowLinkIsStillConsumed) {
  // Pieces of one answer a little apart, and a long one in many reads: the
  // rest never turns into keys.
  KeyDecoder d;
  d.feed("\x1b]11;rgb:", Millis(0));
  EXPECT_EQ(d.next(Millis(5)), std::nullopt);
  d.feed("0000/0000/0000\x1b", Millis(300));
  EXPECT_EQ(d.next(Millis(305)), std::nullopt);
  d.feed("\\5", Millis(600));
  EXPECT_EQ(drain(d, Millis(600)), Keys{'5'});

  Millis at(1000);
  d.feed("\x1bP>|", at);
  for (int i = 0; i < 40; ++i) {
    at += Millis(20);
    d.feed(std::string(100, 'v'), at);
    EXPECT_EQ(d.next(at), std::nullopt);
  }
  d.feed("\x1b\\" "6", at + Millis(20));
  EXPECT_EQ(drain(d), Keys{'6'});
}

TEST(KeyDecoder, AStringNeverEndedGivesTheKeyboardBackAfterAPause) {
  // An answer cut off for good: what is typed after a pause is typed.
  const std::string long_body(1000, 'x');
  for (const std::string& start : {std::string("\x1b]11;"), std::string("\x1b]11;") + long_body,
                                   "\x1b[" + std::string(1000, '1')}) {
    KeyDecoder d;
    d.feed(start, Millis(0));
    EXPECT_EQ(drain(d, Millis(100)), Keys{});
    EXPECT_EQ(drain(d, Millis(1000)), Keys{});
    d.feed("7", Millis(2000));
    EXPECT_EQ(drain(d, Millis(2000)), Keys{'7'}) << start.size();
  }
}

TEST(KeyDecoder, EscPAndEscXAloneAreAltKeys) {
  // A string needs a body; Alt-Shift-P on its own stays a key.
  EXPECT_EQ(decode("\x1bP"), Keys{k::alt('P')});
  EXPECT_EQ(decode("\x1bX"), Keys{k::alt('X')});
  KeyDecoder d;
  d.feed("\x1bP", Millis(0));
  EXPECT_EQ(d.next(Millis(49)), std::nullopt);
  EXPECT_EQ(d.next(Millis(50)), k::alt('P'));
}

TEST(KeyDecoder, AStrayIntroducerSwallowsNoLaterKey) {
  // A byte that could begin a string or sequence, then keys typed a while
  // later: Alt-], Alt-_, or a terminal in another code page.
  for (const bool utf8 : {true, false}) {
    for (const char* stray : {"\x9e", "\x9b", "\x90", "\x9d", "\x1b]", "\x1b_", "\x1b^"}) {
      KeyDecoder d(utf8);
      d.feed(stray, Millis(0));
      EXPECT_EQ(d.next(Millis(50)), std::nullopt);
      d.feed("5", Millis(200));
      d.feed("6", Millis(400));
      EXPECT_EQ(drain(d, Millis(400)), (Keys{'5', '6'})) << stray + (stray[0] == '\x1b') << " utf8 " << utf8;
    }
  }
}

TEST(KeyDecoder, ASequenceCutsOffAStringAndIsDecoded) {
  EXPECT_EQ(decode("\x1b]11;rgb\x1b[A"), Keys{k::UP});
  EXPECT_EQ(decode("\x1bP1$r\x1b[B"), Keys{k::DOWN});
}

// ---- a modified key is read as the plain key when another is waiting

TEST(KeyDecoder, ModifiedKeysReadPlainWhenAnotherKeyIsWaiting) {
  struct Waiting {
    const char* what;
    std::string first;  // fed at once; keys are taken at once
    std::string later;  // fed after that, then everything is taken
    Keys keys;
  };
  const Waiting cases[] = {
      {"alone", "\x1b[27;2;27~", "", {k::SHIFT_ESC}},
      {"a key behind it", "\x1b[27;2;27~a", "", {k::ESC, 'a'}},
      {"the next key came after it was taken", "\x1b[27;5;13~", "a", {k::CTRL_ENTER, 'a'}},
      {"a sequence begun behind it", "\x1b[13;5u\x1b[", "A", {k::ENTER, k::UP}},
      {"an Esc not yet decided behind it", "\x1b[27;5;27~\x1b", "", {k::ESC, k::ESC}},
      {"two in a row", "\x1b[27;5;27~\x1b[27;5;27~", "", {k::ESC, k::CTRL_ESC}},
      {"Ctrl-Space as NUL", std::string("\0\0", 2), "", {' ', k::CTRL_SPACE}},
      {"Shift-Space", "\x1b[27;2;32~5", "", {' ', '5'}},
      {"Shift with keypad -", "\x1bO2m\x1bO2k", "", {k::KEYPAD_MINUS, k::SHIFT_KEYPAD_PLUS}},
      {"Ctrl with keypad Enter", "\x1b[57414;5u1", "", {k::ENTER, '1'}},
      {"only an answer behind it", "\x1b[27;5;13~\x1b[?62c", "", {k::CTRL_ENTER}},
      {"only a key with no code behind it", "\x1b[27;2;13~\x1b[1;5A", "", {k::SHIFT_ENTER}},
      {"an answer, then a key", "\x1b[27;2;13~\x1b[?62c5", "", {k::ENTER, '5'}},
      {"keys with no plain form keep their code", "\x1b[27;5;127~\x1b[Z\x1b[1;5H", "",
       {k::CTRL_BACKSPACE, k::SHIFT_TAB, k::CTRL_HOME}},
  };
  for (const Waiting& c : cases) {
    KeyDecoder d;
    d.feed(c.first, Millis(0));
    Keys got;
    while (const auto key = d.next(Millis(0))) got.push_back(*key);
    d.feed(c.later, Millis(10));
    for (const k::KeyCode key : drain(d)) got.push_back(key);
    EXPECT_EQ(got, c.keys) << c.what;
  }
}

}  // namespace
}  // namespace sumwise::platform::terminal
