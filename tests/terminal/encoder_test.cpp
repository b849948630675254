// The encoder byte for byte: each case draws a frame, changes it, and checks
// the exact bytes of the update, where a byte more is a fault as much as a
// wrong one.
#include "platform/terminal/encoder.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace sumwise::platform::terminal {
namespace {

// What xterm-256color says, in a UTF-8 locale, but for its clear in the
// background colour, which has tests of its own: the updates below start
// from a plain clear.
Features xterm() {
  Features f;
  f.utf8 = true;
  f.colours = Colours::sixteen;
  f.bold = f.blink = f.reverse = true;
  f.erase_chars = f.erase_line = f.repeat = true;
  f.auto_margins = true;
  f.cursor_hide = "\x1b[?25l";
  f.cursor_show = "\x1b[?12l\x1b[?25h";
  f.cursor_shapes = CursorShapes::decscusr;
  return f;
}

Features eight_colours() {
  Features f = xterm();
  f.colours = Colours::eight;
  return f;
}

Features no_colours() {
  Features f = xterm();
  f.colours = Colours::none;
  return f;
}

// The VT100 line-drawing set as xterm's terminfo gives it (single lines).
Features with_line_drawing(Features f) {
  for (const char c : std::string("jklmnqtuvwx")) f.line_drawing[static_cast<unsigned char>(c)] = c;
  f.line_drawing_on = "\x1b(0";
  f.line_drawing_off = "\x1b(B";
  return f;
}

Features plain_locale(bool line_drawing) {
  Features f = xterm();
  f.utf8 = false;
  return line_drawing ? with_line_drawing(f) : f;
}

Features utf8_line_drawing() {
  Features f = xterm();
  f.line_drawing_in_utf8 = true;
  return with_line_drawing(f);
}

// A terminal without ECH and EL (no bce), and one without REP as well.
Features no_erasing() {
  Features f = xterm();
  f.erase_chars = f.erase_line = false;
  return f;
}

Features no_erasing_no_repeat() {
  Features f = no_erasing();
  f.repeat = false;
  return f;
}

Features no_auto_margins() {
  Features f = xterm();
  f.auto_margins = false;
  return f;
}

Features synchronized() {
  Features f = xterm();
  f.sync = true;
  return f;
}

void put(Cells& cells, int row, int col, std::string_view text, std::uint8_t attr) {
  for (const char c : text) cells[cell_index(row, col++)] = {static_cast<std::uint8_t>(c), attr};
}

Cells blank(std::uint8_t attr = 0x17) {
  Cells c;
  c.fill({' ', attr});
  return c;
}

constexpr Cursor HIDDEN{};

struct Case {
  const char* name;
  std::function<Features()> features;
  std::function<void(Cells&)> before;  // drawn first, bytes not checked
  std::function<void(Cells&)> after;
  std::string expected;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class Update : public testing::TestWithParam<Case> {};

// Every case starts from the blank blue screen, drawn in full (the cursor
// then on the bottom row's first cell, the pen grey on blue), and the
// cursor hidden as the way in leaves it.
TEST_P(Update, SendsExactlyTheseBytes) {
  const Case& c = GetParam();
  const Features f = c.features();
  const Layout l = layout_for(25, 80);
  Shown shown;
  shown.cursor = CursorShape::hidden;
  Cells cells = blank();
  if (c.before) c.before(cells);
  encode(shown, cells, HIDDEN, f, l);
  c.after(cells);
  EXPECT_EQ(testing::PrintToString(encode(shown, cells, HIDDEN, f, l)), testing::PrintToString(c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Encoder, Update,
    testing::Values(
        Case{"DigitTyped", xterm, {}, [](Cells& c) { put(c, 14, 40, "7", 0x1E); }, "\x1b[14;40H\x1b[93m7"},
        // Two unchanged cells between: sent again, shorter than a move.
        Case{"GapRewritten", xterm, {}, [](Cells& c) { put(c, 6, 11, "1  2", 0x17); }, "\x1b[6;11H1  2"},
        Case{"NextRowByLineFeed", xterm, {},
             [](Cells& c) {
               put(c, 7, 1, "x", 0x17);
               put(c, 8, 1, "y", 0x17);
             },
             "\x1b[7Hx\n\ry"},
        // A move to another row may rewrite cells on the row arrived at.
        Case{"RewrittenOnTheRowBelow", xterm, {},
             [](Cells& c) {
               put(c, 6, 10, "x", 0x17);
               put(c, 7, 12, "y", 0x17);
             },
             "\x1b[6;10Hx\n y"},
        // Past the last column the next glyph goes on at the next row's
        // start by itself, where nothing has to be sent before it.
        Case{"WrapToTheNextRow", xterm, {},
             [](Cells& c) {
               put(c, 7, 80, "x", 0x17);
               put(c, 8, 1, "y", 0x17);
             },
             "\x1b[7;80Hxy"},
        Case{"NoWrapWhereThePenChanges", xterm, {},
             [](Cells& c) {
               put(c, 7, 80, "x", 0x17);
               put(c, 8, 1, "y", 0x1E);
             },
             "\x1b[7;80Hx\n\r\x1b[93my"},
        Case{"NoWrapWithoutAutoMargins", no_auto_margins, {},
             [](Cells& c) {
               put(c, 7, 80, "x", 0x17);
               put(c, 8, 1, "y", 0x17);
             },
             "\x1b[7;80Hx\n\ry"},
        Case{"MenuMove", xterm,
             [](Cells& c) {
               put(c, 11, 30, " A - Add ", 0x1E);
               put(c, 13, 30, " S - Sub ", 0x71);
             },
             [](Cells& c) {
               put(c, 11, 30, " A - Add ", 0x71);
               put(c, 13, 30, " S - Sub ", 0x1E);
             },
             // Only the colours change: one SGR each, the row below by line feeds.
             "\x1b[11;30H\x1b[34;47m A - Add \n\n\x1b[9D\x1b[93;44m S - Sub "},
        // A row of X, then a span of it blank again: erased, not rewritten.
        Case{"BlankSpanErased", xterm, [](Cells& c) { put(c, 3, 1, std::string(80, 'X'), 0x17); },
             [](Cells& c) { put(c, 3, 11, std::string(20, ' '), 0x17); }, "\x1b[3;11H\x1b[20X"},
        Case{"BlankToTheEndOfTheRow", xterm, [](Cells& c) { put(c, 3, 1, std::string(80, 'X'), 0x17); },
             [](Cells& c) { put(c, 3, 51, std::string(30, ' '), 0x17); }, "\x1b[3;51H\x1b[K"},
        // A short span with more of its row changing after it: written, as
        // ECH would need a move past it.
        Case{"ShortBlankSpanWritten", xterm, [](Cells& c) { put(c, 3, 1, std::string(80, 'X'), 0x17); },
             [](Cells& c) { put(c, 3, 11, std::string(5, ' ') + "Y", 0x17); }, "\x1b[3;11H     Y"},
        // The same span as the row's last change: erased, the cursor left.
        Case{"ShortBlankSpanLastInItsRowErased", xterm,
             [](Cells& c) { put(c, 3, 1, std::string(80, 'X'), 0x17); },
             [](Cells& c) { put(c, 3, 11, std::string(5, ' '), 0x17); }, "\x1b[3;11H\x1b[5X"},
        // A long span with a change right after it: repeated, as that leaves
        // the cursor at the change and ECH would not.
        Case{"BlankSpanRepeatedUpToTheNextChange", xterm,
             [](Cells& c) { put(c, 3, 1, std::string(80, 'X'), 0x17); },
             [](Cells& c) { put(c, 3, 11, std::string(20, ' ') + "Y", 0x17); }, "\x1b[3;11H \x1b[19bY"},
        // Repeated on over unchanged blanks, to land above the next change.
        Case{"BlankSpanRepeatedOnTowardsTheNextChange", xterm,
             [](Cells& c) {
               put(c, 3, 11, std::string(10, 'X'), 0x17);
               put(c, 3, 60, "W", 0x17);
             },
             [](Cells& c) {
               put(c, 3, 11, std::string(10, ' '), 0x17);
               put(c, 7, 25, "Z", 0x17);
             },
             "\x1b[3;11H \x1b[13b\x1b[4BZ"},
        // The erase begins at the cursor where only the same blanks lie
        // between it and the span.
        Case{"BlankSpanErasedFromTheCursor", xterm,
             [](Cells& c) {
               put(c, 3, 30, "XXX", 0x17);
               put(c, 3, 60, "W", 0x17);
             },
             [](Cells& c) {
               put(c, 3, 1, "A", 0x17);
               put(c, 3, 30, "   ", 0x17);
             },
             "\x1b[3HA\x1b[31X"},
        // What a terminal lacks goes the plain way.
        Case{"WithoutErasingBlanksAreRepeated", no_erasing,
             [](Cells& c) { put(c, 3, 1, std::string(80, 'X'), 0x17); },
             [](Cells& c) { put(c, 3, 11, std::string(20, ' '), 0x17); }, "\x1b[3;11H \x1b[19b"},
        Case{"WithoutErasingOrRepeatBlanksAreWritten", no_erasing_no_repeat,
             [](Cells& c) { put(c, 3, 1, std::string(80, 'X'), 0x17); },
             [](Cells& c) { put(c, 3, 11, std::string(20, ' '), 0x17); }, "\x1b[3;11H" + std::string(20, ' ')},
        // REP repeats only a character of one byte: not every terminal
        // repeats a UTF-8 one.
        Case{"RunRepeated", xterm, {}, [](Cells& c) { put(c, 6, 1, std::string(10, '*'), 0x17); },
             "\x1b[6H*\x1b[9b"},
        Case{"RunOfAUtf8CharacterWrittenOut", xterm, {},
             [](Cells& c) { put(c, 6, 1, std::string(4, '\xCD'), 0x17); },
             "\x1b[6H\xe2\x95\x90\xe2\x95\x90\xe2\x95\x90\xe2\x95\x90"},
        Case{"NewProblem", xterm, [](Cells& c) { put(c, 10, 20, "\xDA\xC4\xBF", 0x1E); },
             [](Cells& c) { put(c, 10, 20, " \xBF ", 0x1E); },
             // All three cells change: one move, one SGR.
             "\x1b[10;20H\x1b[93m \xe2\x94\x90 "},
        Case{"Blink", xterm, {}, [](Cells& c) { put(c, 1, 1, "B", 0x9E); }, "\x1b[H\x1b[5;93mB"},
        Case{"EightColoursBrightIsBold", eight_colours, {}, [](Cells& c) { put(c, 1, 1, "B", 0x1E); },
             "\x1b[H\x1b[1;33mB"},
        Case{"NoColoursBackgroundIsReverse", no_colours, {}, [](Cells& c) { put(c, 1, 1, "BC", 0x1F); },
             "\x1b[H\x1b[1mBC"},
        Case{"ForegroundOnItsBackgroundIsABlank", xterm, {}, [](Cells& c) { put(c, 14, 40, "7", 0x11); },
             "\x1b[14;40H\x1b[34m "},
        // The line-drawing set holds its own characters only: it is left
        // before anything else, a double line's stand-in as much as a blank.
        Case{"PlainLocaleLineDrawingLeftForText", [] { return plain_locale(true); }, {},
             [](Cells& c) { put(c, 1, 1, "\xC4\xCD\xDA", 0x17); }, "\x1b[H\x1b(0q\x1b(B=\x1b(0l"},
        Case{"PlainLocaleNoLineDrawing", [] { return plain_locale(false); }, {},
             [](Cells& c) { put(c, 1, 1, "\xC4\xCD\xDA\x82", 0x17); }, "\x1b[H-=+e"},
        // A digit after a line: the blank between (unchanged) is written out
        // of the set rather than moved over, as the digit needs that anyway.
        Case{"PlainLocaleDigitAfterALine", [] { return plain_locale(true); }, {},
             [](Cells& c) { put(c, 1, 1, "\xC4 1\xC4", 0x17); }, "\x1b[H\x1b(0q\x1b(B 1\x1b(0q"},
        // An unchanged blank gap inside a box row: moved over in the set.
        Case{"PlainLocaleBlankGapMovedOverInTheSet", [] { return plain_locale(true); }, {},
             [](Cells& c) { put(c, 1, 1, "\xDA\xBF  \xDA\xBF", 0x17); }, "\x1b[H\x1b(0lk\x1b[2Clk"},
        // A changed blank gap inside a box row: erased from within the set.
        Case{"PlainLocaleBlankGapErasedInTheSet", [] { return plain_locale(true); },
             [](Cells& c) { put(c, 1, 1, std::string(80, 'X'), 0x17); },
             [](Cells& c) { put(c, 1, 1, "\xDA\xBF   \xDA\xBF", 0x17); }, "\x1b[H\x1b(0lk\x1b[3X\x1b[3Clk"},
        // In UTF-8 the set pays for entering and leaving it only from four
        // lines in a row: fewer, and blanks, digits, capitals and a double
        // line, go as UTF-8.
        Case{"Utf8ShortLinesStayUtf8", utf8_line_drawing, {},
             [](Cells& c) { put(c, 1, 1, "\xDA\xC4 7A\xBF\xCD" "b\xC4", 0x17); },
             "\x1b[H\xe2\x94\x8c\xe2\x94\x80 7A\xe2\x94\x90\xe2\x95\x90" "b\xe2\x94\x80"},
        Case{"Utf8FourLinesThroughTheSet", utf8_line_drawing, {},
             [](Cells& c) { put(c, 1, 1, "\xDA\xC4\xC2\xBF" "A", 0x17); }, "\x1b[H\x1b(0lqwk\x1b(B" "A"},
        // The set stays in use across a move to the next row.
        Case{"Utf8TheSetSpansRows", utf8_line_drawing, {},
             [](Cells& c) {
               put(c, 10, 20, "\xDA\xBF", 0x17);
               put(c, 11, 20, "\xC0\xD9", 0x17);
             },
             "\x1b[10;20H\x1b(0lk\n\b\bmj"},
        // A run of one line goes through the set, not repeated in UTF-8.
        Case{"Utf8RunOfOneLineThroughTheSet", utf8_line_drawing, {},
             [](Cells& c) { put(c, 6, 1, std::string(10, '\xC4'), 0x17); }, "\x1b[6H\x1b(0qqqqqqqqqq"},
        Case{"SynchronizedWhereKnown", synchronized, {}, [](Cells& c) { put(c, 14, 40, "7", 0x1E); },
             "\x1b[?2026h\x1b[14;40H\x1b[93m7\x1b[?2026l"},
        Case{"NothingChangedNothingSent", synchronized, {}, [](Cells&) {}, ""}),
    [](const testing::TestParamInfo<Case>& p) { return std::string(p.param.name); });

TEST(Encoder, AFirstFrameClearsAndErasesEachRowOnce) {
  Shown shown;
  shown.cursor = CursorShape::hidden;
  std::string expected = "\x1b[m\x1b[H\x1b[2J\x1b[37;44m\x1b[K";
  for (int r = 2; r <= 25; ++r) expected += "\n\x1b[K";
  EXPECT_EQ(encode(shown, blank(), HIDDEN, xterm(), layout_for(25, 80)), expected);
}

// Where the clear fills with the pen's background (bce) and the display is
// the whole terminal, a first frame clears in the colour of its commonest
// blanks and draws only the rest; else it clears plainly and draws it all.
TEST(Encoder, AFirstFrameClearsInItsCommonestBlanksColourWhereThatHolds) {
  Features bce = xterm();
  bce.erase_display = true;
  Features bce_no_colours = no_colours();
  bce_no_colours.erase_display = true;
  Cells digit = blank();
  put(digit, 14, 40, "7", 0x1E);
  Cells mostly_yellow = blank(0x1E);
  put(mostly_yellow, 25, 1, std::string(80, ' '), 0x17);
  // Lines with two forms: the set's is planned for them in a first frame too.
  Features bce_lines = utf8_line_drawing();
  bce_lines.erase_display = true;
  Cells lines = blank();
  put(lines, 6, 1, std::string(10, '\xC4'), 0x17);
  const std::string plain = "\x1b[m\x1b[H\x1b[2J";
  struct Clear {
    const char* name;
    Features f;
    Layout l;
    Cells cells;
    std::string want;  // the whole frame, or how a plain one begins
  };
  const Clear cases[] = {
      {"AllOneColour", bce, layout_for(25, 80), blank(), "\x1b[0;37;44m\x1b[H\x1b[2J"},
      {"TheRestDrawn", bce, layout_for(25, 80), digit, "\x1b[0;37;44m\x1b[H\x1b[2J\x1b[14;40H\x1b[93m7"},
      {"TheCommonestOfTwo", bce, layout_for(25, 80), mostly_yellow,
       "\x1b[0;93;44m\x1b[H\x1b[2J\x1b[25H\x1b[37m\x1b[K"},
      {"TwentyFourRows", bce, layout_for(24, 80), blank(), "\x1b[0;37;44m\x1b[H\x1b[2J"},
      {"LinesThroughTheSet", bce_lines, layout_for(25, 80), lines,
       "\x1b[0;37;44m\x1b[H\x1b[2J\x1b(B\x1b[6H\x1b(0qqqqqqqqqq"},
      {"ALargerTerminal", bce, layout_for(26, 81), blank(), plain},
      {"NoBce", xterm(), layout_for(25, 80), blank(), plain},
      {"OnlyReversePens", bce_no_colours, layout_for(25, 80), blank(), plain},
  };
  for (const Clear& c : cases) {
    Shown shown;
    shown.cursor = CursorShape::hidden;
    const std::string got = encode(shown, c.cells, HIDDEN, c.f, c.l);
    if (c.want == plain)
      EXPECT_EQ(got.substr(0, plain.size()), plain) << c.name;
    else
      EXPECT_EQ(got, c.want) << c.name;
  }
}

TEST(Encoder, CursorShowsMovesAndHides) {
  const Features f = xterm();
  const Layout l = layout_for(25, 80);
  Shown shown;
  shown.cursor = CursorShape::hidden;
  const Cells cells = blank();
  encode(shown, cells, HIDDEN, f, l);
  EXPECT_EQ(encode(shown, cells, {CursorShape::underline, 14, 41}, f, l), "\x1b[14;41H\x1b[?12l\x1b[?25h\x1b[4 q");
  EXPECT_EQ(encode(shown, cells, {CursorShape::block, 14, 41}, f, l), "\x1b[2 q");
  // Two cells on: sending them again is shorter than CUF.
  EXPECT_EQ(encode(shown, cells, {CursorShape::block, 14, 43}, f, l), "  ");
  EXPECT_EQ(encode(shown, cells, {CursorShape::block, 14, 42}, f, l), "\b");
  EXPECT_EQ(encode(shown, cells, HIDDEN, f, l), "\x1b[?25l");
  EXPECT_EQ(encode(shown, cells, HIDDEN, f, l), "");
  // Shown again as it was: visibility alone, the shape is still set.
  EXPECT_EQ(encode(shown, cells, {CursorShape::block, 14, 42}, f, l), "\x1b[?25h");
  EXPECT_EQ(encode(shown, cells, HIDDEN, f, l), "\x1b[?25l");
  EXPECT_EQ(encode(shown, cells, {CursorShape::underline, 14, 42}, f, l), "\x1b[?25h\x1b[4 q");
}

TEST(Encoder, TheConsolesCursorIsShownWhole) {
  // Its cnorm puts its own shape back: every show sends it and the shape.
  Features f = xterm();
  f.cursor_shapes = CursorShapes::linux_console;
  f.cursor_hide = "\x1b[?25l\x1b[?1c";
  f.cursor_show = "\x1b[?25h\x1b[?0c";
  const Layout l = layout_for(25, 80);
  Shown shown;
  shown.cursor = CursorShape::hidden;
  const Cells cells = blank();
  encode(shown, cells, HIDDEN, f, l);
  const Cursor at{CursorShape::block, 1, 1};
  EXPECT_EQ(encode(shown, cells, at, f, l), "\x1b[H\x1b[?25h\x1b[?0c\x1b[?8c");
  EXPECT_EQ(encode(shown, cells, HIDDEN, f, l), "\x1b[?25l\x1b[?1c");
  EXPECT_EQ(encode(shown, cells, at, f, l), "\x1b[?25h\x1b[?0c\x1b[?8c");
}

TEST(Encoder, LayoutCentresAndShowsTwentyFourRowsAtTwentyFour) {
  EXPECT_EQ(layout_for(25, 80), (Layout{25, 80, 0, 0, 25}));
  EXPECT_EQ(layout_for(31, 100), (Layout{31, 100, 3, 10, 25}));
  EXPECT_EQ(layout_for(24, 80), (Layout{24, 80, 0, 0, 24}));
  EXPECT_EQ(layout_for(23, 80).rows, 0);
  EXPECT_EQ(layout_for(25, 79).rows, 0);
  EXPECT_EQ(layout_for(32768, 32768), (Layout{32768, 32768, 16371, 16344, 25}));
}

TEST(Encoder, AtTwentyFourRowsTheLastRowAndACursorOnItAreLeftOut) {
  const Features f = xterm();
  const Layout l = layout_for(24, 80);
  Shown shown;
  shown.cursor = CursorShape::hidden;
  Cells cells = blank();
  encode(shown, cells, HIDDEN, f, l);
  put(cells, 25, 1, "+-x/<=>", 0x5E);
  EXPECT_EQ(encode(shown, cells, {CursorShape::underline, 25, 2}, f, l), "");
  put(cells, 24, 1, "A", 0x17);
  EXPECT_EQ(encode(shown, cells, {CursorShape::underline, 25, 2}, f, l), "A");
}

TEST(Encoder, TheNoticeOnceAndAFullRedrawAfterIt) {
  const Features f = xterm();
  Shown shown;
  const std::string notice = encode(shown, blank(), HIDDEN, f, layout_for(20, 60));
  EXPECT_EQ(notice, "\x1b[m\x1b[H\x1b[2J\x1b[10;10H" + std::string(SMALL_NOTICE) + "\x1b[?25l");
  EXPECT_EQ(encode(shown, blank(), HIDDEN, f, layout_for(20, 60)), "");
  // A notice wider than the window is cut to it.
  Shown narrow;
  EXPECT_NE(encode(narrow, blank(), HIDDEN, f, layout_for(3, 10)).find("Please mak\x1b[?25l"), std::string::npos);
  EXPECT_EQ(encode(shown, blank(), HIDDEN, f, layout_for(25, 80)).substr(0, 10), "\x1b[m\x1b[H\x1b[2J");
}

}  // namespace
}  // namespace sumwise::platform::terminal
