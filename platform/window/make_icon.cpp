// Build-time tool: the launcher's icon is the program's own title screen,
// drawn by the same code as the window, its middle cut square.
//
//   make_icon OUTPUT.png
#include <png.h>

#include <cstdio>
#include <vector>

#include "platform/graphics/render.h"
#include "platform/headless/headless.h"
#include "shell/tallytot.h"

namespace {

using namespace sumwise::platform;

// 32 x 16 cells around the name and the menu: 256 x 256 pixels.
constexpr int FIRST_ROW = 2, FIRST_COL = 28, SIZE = 256;

bool write_png(const char* path, const std::vector<std::uint32_t>& argb, int width, int height) {
  std::FILE* f = std::fopen(path, "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  bool ok = false;
  if (info && setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, f);
    png_set_IHDR(png, info, static_cast<png_uint_32>(SIZE), static_cast<png_uint_32>(SIZE), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<png_byte> row(static_cast<std::size_t>(SIZE) * 3);
    const int x0 = (FIRST_COL - 1) * 8, y0 = (FIRST_ROW - 1) * 16;
    for (int y = 0; y < SIZE; ++y) {
      for (int x = 0; x < SIZE; ++x) {
        const std::uint32_t p = argb[static_cast<std::size_t>((y0 + y) * width + x0 + x)];
        row[static_cast<std::size_t>(x) * 3] = static_cast<png_byte>(p >> 16);
        row[static_cast<std::size_t>(x) * 3 + 1] = static_cast<png_byte>(p >> 8);
        row[static_cast<std::size_t>(x) * 3 + 2] = static_cast<png_byte>(p);
      }
      png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    ok = height >= y0 + SIZE;
  }
  png_destroy_write_struct(&png, info ? &info : nullptr);
  return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT.png\n", argv[0]);
    return 2;
  }
  // The title screen as the program first shows it: the run ends at its
  // first wait for a key, when no keys are given.
  Headless h;
  Cells title{};
  h.on_wait = [&](Headless& p) {
    if (p.waits() == 1) title = p.cells();
  };
  sumwise::TALLYTOT(h);
  std::vector<std::uint32_t> frame(static_cast<std::size_t>(graphics::WIDTH) * graphics::HEIGHT);
  graphics::render(title, Cursor{}, graphics::Blink{}, graphics::Pixels{frame.data(), frame.size()});
  if (!write_png(argv[1], frame, graphics::WIDTH, graphics::HEIGHT)) {
    std::fprintf(stderr, "make_icon: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
