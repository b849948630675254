// The drawing of cells as pixels: colours, glyphs, blink and the cursor, and
// whole screens of the program read back cell by cell.
#include "platform/graphics/render.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/graphics/font.h"
#include "platform/headless/headless.h"
#include "screen/keys.h"
#include "shell/tallytot.h"
#include "tests/support/cell_reader.h"

namespace sumwise::platform::graphics {
namespace {

struct Frame {
  std::vector<std::uint32_t> px = std::vector<std::uint32_t>(static_cast<std::size_t>(WIDTH) * HEIGHT);
  Pixels span() { return Pixels{px.data(), px.size()}; }
  // Pixel x, y (0 to 7, 0 to 15) of the cell at row, col.
  [[nodiscard]] std::uint32_t at(int row, int col, int x, int y) const {
    return px[static_cast<std::size_t>(((row - 1) * 16 + y) * WIDTH + (col - 1) * 8 + x)];
  }
};

constexpr std::uint32_t argb(int colour) {
  return pack(PALETTE[static_cast<std::size_t>(colour)], PixelFormat::argb);
}

Frame draw(const Cells& cells, Cursor cursor = {}, Blink blink = {}, PixelFormat f = PixelFormat::argb) {
  Frame fr;
  render(cells, cursor, blink, fr.span(), f);
  return fr;
}

TEST(Palette, IsTheTextModePaletteWithBrown) {
  EXPECT_EQ(PALETTE[6], (Rgb{170, 85, 0}));
  EXPECT_EQ(PALETTE[1], (Rgb{0, 0, 170}));
  EXPECT_EQ(PALETTE[8], (Rgb{85, 85, 85}));
  EXPECT_EQ(PALETTE[14], (Rgb{255, 255, 85}));
  EXPECT_EQ(PALETTE[15], (Rgb{255, 255, 255}));
  EXPECT_EQ(pack({1, 2, 3}, PixelFormat::argb), 0xFF010203u);
  EXPECT_EQ(pack({1, 2, 3}, PixelFormat::rgba_bytes), 0xFF030201u);
}

// The glyph's set pixels in the foreground, the rest in the background, at
// the cell's place.
void expect_glyph(const Frame& fr, int row, int col, std::uint8_t ch, std::uint32_t fg, std::uint32_t bg) {
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 8; ++x) {
      const bool set = FONT[ch][static_cast<std::size_t>(y)] & (0x80u >> x);
      ASSERT_EQ(fr.at(row, col, x, y), set ? fg : bg)
          << "cell " << row << "," << col << " pixel " << x << "," << y;
    }
}

TEST(Render, EachCellShowsItsGlyphInItsColoursAtItsPlace) {
  struct Case {
    int row, col;
    Cell cell;
    int fg, bg;
  };
  const Case cases[] = {
      {1, 1, {'A', 0x1E}, 14, 1},                                  // yellow on blue
      {1, 80, {0xC9, 0x5E}, 14, 5},                                // a box corner, top right cell
      {25, 1, {'7', 0x06}, 6, 0},                                  // brown
      {25, 80, {0xDB, 0x4F}, 15, 4}, {13, 40, {'g', 0xF8}, 8, 7},  // bit 7 set, the background stays dark
  };
  Cells cells{};
  for (const Case& c : cases) cells[cell_index(c.row, c.col)] = c.cell;
  const Frame fr = draw(cells);
  for (const Case& c : cases) expect_glyph(fr, c.row, c.col, c.cell.ch, argb(c.fg), argb(c.bg));
  expect_glyph(fr, 2, 2, ' ', argb(7), argb(0));  // untouched cells: blank, 07
}

TEST(Render, BlinkingTextHidesItsForegroundInTheOffPhaseOnly) {
  Cells cells{};
  cells[cell_index(5, 5)] = {'X', 0x9E};
  cells[cell_index(5, 6)] = {'X', 0x1E};
  const Frame on = draw(cells, {}, {.text_on = true, .cursor_on = true});
  const Frame off = draw(cells, {}, {.text_on = false, .cursor_on = true});
  expect_glyph(on, 5, 5, 'X', argb(14), argb(1));
  expect_glyph(off, 5, 5, ' ', argb(14), argb(1));
  expect_glyph(off, 5, 6, 'X', argb(14), argb(1));
}

TEST(Render, TheCursorFillsItsScanLinesInTheCellsForeground) {
  struct Case {
    CursorShape shape;
    Blink blink;
    int first_row;  // 16: no cursor drawn
  };
  const Case cases[] = {
      {CursorShape::block, {}, BLOCK_TOP},
      {CursorShape::underline, {}, UNDERLINE_TOP},
      {CursorShape::hidden, {}, 16},
      {CursorShape::block, {.text_on = true, .cursor_on = false}, 16},
      // Blinking text off does not take the cursor with it.
      {CursorShape::underline, {.text_on = false, .cursor_on = true}, UNDERLINE_TOP},
  };
  EXPECT_EQ(BLOCK_TOP, 2);       // seven of eight double lines
  EXPECT_EQ(UNDERLINE_TOP, 14);  // the last one
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.shape));
    Cells cells{};
    cells[cell_index(10, 20)] = {'5', 0xAC};  // light red on green, blinking
    const Frame fr = draw(cells, {c.shape, 10, 20}, c.blink);
    for (int y = 0; y < 16; ++y) {
      const bool glyph = c.blink.text_on && (FONT['5'][static_cast<std::size_t>(y)] & 0x80u);
      const std::uint32_t left = fr.at(10, 20, 0, y);
      EXPECT_EQ(left, y >= c.first_row || glyph ? argb(12) : argb(2)) << "scan line " << y;
      if (y >= c.first_row) {
        EXPECT_EQ(fr.at(10, 20, 7, y), argb(12)) << "the cursor spans the cell";
      }
    }
    expect_glyph(fr, 10, 21, ' ', argb(7), argb(0));  // only its own cell
  }
}

TEST(Blink, TheCursorChangesEveryTickAndTextEverySecondOne) {
  const Millis t = BLINK_TICK;
  EXPECT_EQ(blink_at(Millis{0}), (Blink{true, true}));
  EXPECT_EQ(blink_at(t - Millis{1}), (Blink{true, true}));
  EXPECT_EQ(blink_at(t), (Blink{true, false}));
  EXPECT_EQ(blink_at(2 * t), (Blink{false, true}));
  EXPECT_EQ(blink_at(3 * t), (Blink{false, false}));
  EXPECT_EQ(blink_at(4 * t), (Blink{true, true}));
  EXPECT_EQ(next_blink_tick(Millis{0}), t);
  EXPECT_EQ(next_blink_tick(t - Millis{1}), t);
  EXPECT_EQ(next_blink_tick(t), 2 * t);
  // Text blinks about twice a second: it changes every half second at most.
  EXPECT_GE(2 * t, Millis{400});
  EXPECT_LE(2 * t, Millis{600});

  Cells cells{};
  EXPECT_FALSE(anything_blinks(cells, {}));
  EXPECT_TRUE(anything_blinks(cells, {CursorShape::underline, 1, 1}));
  cells[cell_index(3, 3)].attr = 0x87;
  EXPECT_TRUE(anything_blinks(cells, {}));

  // A blinking cell in one colour on itself shows no blink, but a cursor on
  // such a cell (a drill's blue-on-blue entry field) still blinks.
  Cells same{};
  same[cell_index(3, 3)].attr = 0x91;
  same[cell_index(14, 54)].attr = 0x11;
  EXPECT_FALSE(anything_blinks(same, {}));
  EXPECT_TRUE(anything_blinks(same, {CursorShape::block, 14, 54}));
}

TEST(Render, ACursorOnACellInOneColourShowsWhileTheCellsTextStaysHidden) {
  struct Case {
    std::uint8_t attr;
    int cursor_colour;
  };
  // A drill's entry field is blue on blue; light grey would vanish on itself.
  const Case cases[] = {{0x11, 7}, {0x00, 7}, {0x77, 15}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.attr));
    Cells cells{};
    cells[cell_index(14, 54)] = {'7', c.attr};
    const std::uint32_t bg = argb(c.attr & 0x0F);
    for (const CursorShape shape : {CursorShape::block, CursorShape::underline}) {
      const Frame fr = draw(cells, {shape, 14, 54});
      const int top = shape == CursorShape::block ? BLOCK_TOP : UNDERLINE_TOP;
      for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 8; ++x)
          ASSERT_EQ(fr.at(14, 54, x, y), y >= top ? argb(c.cursor_colour) : bg) << x << "," << y;
    }
    // Blinked off, the cell is all its one colour: the digit never shows.
    expect_glyph(draw(cells, {CursorShape::block, 14, 54}, {true, false}), 14, 54, ' ', bg, bg);
  }
}

TEST(Blink, TheNextChangeIsTheNextTickThatShowsADifference) {
  Cells plain{}, blinking{};
  blinking[cell_index(3, 3)].attr = 0x87;
  const Cursor none{}, cursor{CursorShape::block, 1, 1};
  const Millis t = BLINK_TICK;
  struct Case {
    Millis now;
    const Cells& cells;
    Cursor cursor;
    std::optional<Millis> want;
  };
  const Case cases[] = {
      {Millis{0}, plain, none, std::nullopt},
      {Millis{10}, plain, cursor, t},
      {t + Millis{10}, blinking, cursor, 2 * t},
      // Text alone skips the ticks where only a cursor would change.
      {Millis{10}, blinking, none, 2 * t},
      {t + Millis{10}, blinking, none, 2 * t},
      {2 * t, blinking, none, 4 * t},
      {Millis{10}, plain, {CursorShape::underline, 25, 80}, t},
  };
  for (const Case& c : cases) EXPECT_EQ(next_blink_change(c.now, c.cells, c.cursor), c.want) << c.now.count();
}

TEST(Canvas, RedrawsOnlyWhatChangedAndAgreesWithTheWholeDrawing) {
  Canvas canvas;
  Cells cells{};
  EXPECT_EQ(canvas.update(cells, {}, {}), (Rect{0, 0, WIDTH, HEIGHT}));
  EXPECT_TRUE(canvas.update(cells, {}, {}).empty());

  cells[cell_index(3, 10)] = {'Q', 0x2F};
  cells[cell_index(4, 12)] = {'R', 0x2F};
  EXPECT_EQ(canvas.update(cells, {}, {}), (Rect{9 * 8, 2 * 16, 3 * 8, 2 * 16}));
  // The cursor's cell, and only it, changes with the cursor's blink.
  const Cursor cursor{CursorShape::block, 25, 80};
  EXPECT_EQ(canvas.update(cells, cursor, {true, true}), (Rect{79 * 8, 24 * 16, 8, 16}));
  EXPECT_EQ(canvas.update(cells, cursor, {true, false}), (Rect{79 * 8, 24 * 16, 8, 16}));
  EXPECT_TRUE(canvas.update(cells, cursor, {false, false}).empty()) << "no blinking text to change";

  // On a cell in one colour on itself only the cursor's blink changes it.
  cells[cell_index(25, 80)] = {'8', 0x33};
  canvas.update(cells, cursor, {false, false});
  EXPECT_EQ(canvas.update(cells, cursor, {true, true}), (Rect{79 * 8, 24 * 16, 8, 16}));
  EXPECT_TRUE(canvas.update(cells, cursor, {false, true}).empty()) << "its text never shows";

  const Frame whole = draw(cells, cursor, {false, true});
  EXPECT_TRUE(std::equal(whole.px.begin(), whole.px.end(), canvas.pixels()));
  EXPECT_EQ(Canvas::pitch(), WIDTH * 4);
}

TEST(Canvas, DrawsInTheFormatItWasMadeFor) {
  Canvas canvas(PixelFormat::rgba_bytes);
  Cells cells{};
  cells[0] = {' ', 0x60};  // brown background
  canvas.update(cells, {}, {});
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(canvas.pixels());
  EXPECT_EQ(bytes[0], 170);
  EXPECT_EQ(bytes[1], 85);
  EXPECT_EQ(bytes[2], 0);
  EXPECT_EQ(bytes[3], 255);
}

// The program's own screens, drawn and read back: every cell must look as
// its character and colours say.
void expect_reads_back(const Cells& cells) {
  const Frame fr = draw(cells, {}, {true, false});
  const Cells seen = testing::read_cells({fr.px.data(), WIDTH, HEIGHT});
  for (int row = 1; row <= ROWS; ++row)
    for (int col = 1; col <= COLS; ++col) {
      const Cell want = testing::as_seen(cells[cell_index(row, col)]);
      const Cell got = seen[cell_index(row, col)];
      EXPECT_EQ(got, want) << "cell " << row << "," << col << ": got " << int{got.ch} << "/" << std::hex
                           << int{got.attr} << ", want " << std::dec << int{want.ch} << "/" << std::hex
                           << int{want.attr};
    }
}

// Runs the program headless up to the wait after `keys` and keeps the
// cells shown there.
Cells screen_after(std::initializer_list<keys::KeyCode> keys) {
  Headless h{keys};
  Cells shown{};
  h.on_wait = [&](Headless& p) {
    if (p.keys_left() == 0) shown = p.cells();
  };
  TALLYTOT(h);
  return shown;
}

TEST(Render, TheTitleScreenReadsBackAsDrawn) {
  const Cells title = screen_after({});
  expect_reads_back(title);
  const Frame fr = draw(title);
  const Cells seen = testing::read_cells({fr.px.data(), WIDTH, HEIGHT});
  std::string name;
  for (int c = 30; c < 30 + 27; ++c) name += static_cast<char>(seen[cell_index(8, c)].ch);
  EXPECT_EQ(name, "S   U   M   W   I   S   E !");
  EXPECT_EQ(seen[cell_index(8, 30)].attr, 0x1E);
  // The current menu item in yellow on magenta, the others on blue.
  EXPECT_EQ(seen[cell_index(11, 35)], (Cell{'A', 0x5E}));
  EXPECT_EQ(seen[cell_index(13, 35)], (Cell{'S', 0x1E}));
}

TEST(Render, ADrillScreenReadsBackAsDrawn) {
  const Cells drill = screen_after({keys::ENTER, keys::ENTER});
  ASSERT_EQ(drill[cell_index(4, 33)].ch, 'A') << "the addition drill should be on the display";
  expect_reads_back(drill);
}

}  // namespace
}  // namespace sumwise::platform::graphics
