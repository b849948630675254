// The terminal encoder under random changes: random cells, colours and
// cursor states over many updates, on terminals with and without colours,
// erasing, repeating, wrapping, line drawing and UTF-8, at a few window sizes.  The
// bytes of every update go through libvterm, whose screen must then show
// exactly the wanted cells (a blank where the foreground is the
// background), colours and cursor; and while the line-drawing set is in use
// nothing but its own characters may be written.
#include <fuzzer/FuzzedDataProvider.h>
#include <vterm.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/cp437.h"
#include "platform/terminal/encoder.h"
#include "tests/support/output_watch.h"

namespace {

using namespace sumwise::platform;
using namespace sumwise::platform::terminal;

[[noreturn]] void fail(const char* what, int row, int col, long a, long b) {
  std::fprintf(stderr, "screen differs: %s at row %d col %d: %ld, wanted %ld\n", what, row, col, a, b);
  std::abort();
}

Features features(FuzzedDataProvider& in) {
  Features f;
  f.utf8 = in.ConsumeBool();
  f.colours = static_cast<Colours>(in.ConsumeIntegralInRange(0, 2));
  f.bold = in.ConsumeBool();
  f.blink = in.ConsumeBool();
  f.reverse = in.ConsumeBool();
  f.erase_chars = in.ConsumeBool();
  f.erase_line = in.ConsumeBool();
  f.erase_display = in.ConsumeBool();
  f.repeat = in.ConsumeBool();
  f.auto_margins = in.ConsumeBool();
  f.sync = in.ConsumeBool();
  if (in.ConsumeBool()) {
    for (const char c : std::string("jklmnqtuvwx")) f.line_drawing[static_cast<unsigned char>(c)] = c;
    // As a console's acsc has them: glyphs outside the set's own
    // characters, which must not be written in it.
    if (!f.utf8 && in.ConsumeBool()) {
      for (const char c : std::string("+,-.0a`")) f.line_drawing[static_cast<unsigned char>(c)] = c;
    }
    f.line_drawing_on = "\x1b(0";
    f.line_drawing_off = "\x1b(B";
    f.line_drawing_in_utf8 = f.utf8;
  }
  f.cursor_hide = "\x1b[?25l";
  f.cursor_show = "\x1b[?25h";
  f.cursor_shapes = CursorShapes::decscusr;
  return f;
}

// libvterm's glyphs for the DEC line-drawing letters used above.
char32_t dec_graphic(char c) {
  switch (c) {
    case 'j': return 0x2518;
    case 'k': return 0x2510;
    case 'l': return 0x250C;
    case 'm': return 0x2514;
    case 'n': return 0x253C;
    case 'q': return 0x2500;
    case 't': return 0x251C;
    case 'u': return 0x2524;
    case 'v': return 0x2534;
    case 'w': return 0x252C;
    case 'x': return 0x2502;
    case 'a': return 0x2592;
    case '`': return 0x25C6;
    default: return static_cast<char32_t>(c);
  }
}

char32_t expected_glyph(std::uint8_t ch, const Features& f) {
  if (f.utf8) return CP437_TO_UNICODE[ch];
  // Only the set's own characters are its glyphs; the rest have stand-ins.
  if (const char name = cp437_line_drawing(ch);
      name >= 0x5F && f.line_drawing[static_cast<unsigned char>(name)]) {
    return dec_graphic(name);
  }
  return static_cast<char32_t>(cp437_to_ascii(ch));
}

int colour(const VTermColor& c, int fallback) { return VTERM_COLOR_IS_INDEXED(&c) ? c.indexed.idx : fallback; }

struct Props {
  bool cursor_visible = true;
};

int on_prop(VTermProp prop, VTermValue* v, void* user) {
  if (prop == VTERM_PROP_CURSORVISIBLE) static_cast<Props*>(user)->cursor_visible = v->boolean != 0;
  return 1;
}

void check(VTermScreen* screen, VTermState* state, const Props& props, const Cells& wanted, const Cursor& cursor,
           const Features& f, const Layout& l) {
  for (int dr = 0; dr < l.rows; ++dr) {
    for (int dc = 0; dc < COLS; ++dc) {
      const Cell want = visible(wanted[cell_index(dr + 1, dc + 1)]);
      VTermScreenCell got{};
      vterm_screen_get_cell(screen, VTermPos{l.top + dr, l.left + dc}, &got);
      const char32_t glyph = got.chars[0] == 0 ? U' ' : got.chars[0];
      if (glyph != expected_glyph(want.ch, f)) {
        {  // libvterm's screen, for the report
          for (int r = 0; r < l.term_rows; ++r) {
            for (int c = 0; c < l.term_cols; ++c) {
              VTermScreenCell x{};
              vterm_screen_get_cell(screen, VTermPos{r, c}, &x);
              std::fputc(x.chars[0] > 32 && x.chars[0] < 127 ? int(x.chars[0]) : '.', stderr);
            }
            std::fputc('\n', stderr);
          }
        }
        fail("character", dr + 1, dc + 1, long(glyph), long(want.ch));
      }
      const Pen pen = pen_for(want.attr, f);
      const int fg = pen.fg == 0 ? -1 : pen.fg >= 90 ? pen.fg - 90 + 8 : pen.fg - 30;
      const int bg = pen.bg == 0 ? -1 : pen.bg - 40;
      // The default colours read back as not indexed.
      if (colour(got.fg, -1) != fg) fail("foreground", dr + 1, dc + 1, colour(got.fg, -1), fg);
      if (colour(got.bg, -1) != bg) fail("background", dr + 1, dc + 1, colour(got.bg, -1), bg);
      if ((got.attrs.bold != 0) != pen.bold) fail("bold", dr + 1, dc + 1, got.attrs.bold, pen.bold);
      if ((got.attrs.blink != 0) != pen.blink) fail("blink", dr + 1, dc + 1, got.attrs.blink, pen.blink);
      if ((got.attrs.reverse != 0) != pen.reverse) fail("reverse", dr + 1, dc + 1, got.attrs.reverse, pen.reverse);
    }
  }
  const bool shown = cursor.shape != CursorShape::hidden && cursor.row >= 1 && cursor.row <= l.rows &&
                     cursor.col >= 1 && cursor.col <= COLS;
  if (props.cursor_visible != shown) fail("cursor visible", cursor.row, cursor.col, props.cursor_visible, shown);
  if (shown) {
    VTermPos pos{};
    vterm_state_get_cursorpos(state, &pos);
    if (pos.row != l.top + cursor.row - 1 || pos.col != l.left + cursor.col - 1) {
      fail("cursor position", pos.row + 1, pos.col + 1, l.top + cursor.row, l.left + cursor.col);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const Features f = features(in);
  static constexpr std::pair<int, int> SIZES[] = {{25, 80}, {24, 80}, {27, 83}, {26, 81}};
  const auto [rows, cols] = SIZES[in.ConsumeIntegralInRange<std::size_t>(0, 3)];
  const Layout l = layout_for(rows, cols);

  VTerm* vt = vterm_new(rows, cols);
  vterm_set_utf8(vt, 1);
  VTermScreen* screen = vterm_obtain_screen(vt);
  VTermState* state = vterm_obtain_state(vt);
  Props props;
  static VTermScreenCallbacks callbacks{};
  callbacks.settermprop = on_prop;
  vterm_screen_set_callbacks(screen, &callbacks, &props);
  vterm_screen_reset(screen, 1);
  // What the way in leaves: the cursor hidden.
  vterm_input_write(vt, "\x1b[?25l", 6);

  Shown shown;
  shown.cursor = CursorShape::hidden;
  sumwise::test::OutputWatch watch;
  Cells wanted{};
  Cursor cursor{};
  for (int update = 0; update < 64 && in.remaining_bytes() > 0; ++update) {
    const int changes = in.ConsumeIntegralInRange(0, 40);
    for (int i = 0; i < changes; ++i) {
      const int row = in.ConsumeIntegralInRange(1, ROWS);
      const int col = in.ConsumeIntegralInRange(1, COLS);
      const int run = in.ConsumeIntegralInRange(1, 30);  // a span of one cell, as screens draw
      const Cell cell{in.ConsumeIntegral<std::uint8_t>(), in.ConsumeIntegral<std::uint8_t>()};
      for (int c = col; c < col + run && c <= COLS; ++c) wanted[cell_index(row, c)] = cell;
    }
    if (in.ConsumeBool()) {
      cursor.shape = static_cast<CursorShape>(in.ConsumeIntegralInRange(0, 2));
      cursor.row = in.ConsumeIntegralInRange(0, ROWS + 1);
      cursor.col = in.ConsumeIntegralInRange(0, COLS + 1);
    }
    const std::string bytes = encode(shown, wanted, cursor, f, l);
    vterm_input_write(vt, bytes.data(), bytes.size());
    watch.take(bytes);
    if (watch.misplaced() != 0) {
      std::fprintf(stderr, "written in the line-drawing set: %s\n", watch.first_misplaced().c_str());
      std::abort();
    }
    if (watch.unrepeated() != 0) {
      std::fprintf(stderr, "a repeat of a character of several bytes: %s\n", watch.first_unrepeated().c_str());
      std::abort();
    }
    check(screen, state, props, wanted, cursor, f, l);
  }
  vterm_free(vt);
  return 0;
}
