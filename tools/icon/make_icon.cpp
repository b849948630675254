// Build-time tool: the program's icon is its own title screen, drawn by the
// same code as the window, its middle cut square.  The 256-pixel picture is
// the screen at its own size; the smaller ones are it averaged down, so they
// keep the palette's colours where a cell is one colour.
//
//   make_icon ROOT NAME
//
// writes ROOT/NxN/apps/NAME.png for each size, as the hicolor theme lays out.
#include <png.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/graphics/render.h"
#include "platform/headless/headless.h"
#include "shell/tallytot.h"

namespace {

using namespace sumwise::platform;

// 32 x 16 cells around the name and the menu: 256 x 256 pixels.
constexpr int FIRST_ROW = 2, FIRST_COL = 28, SIZE = 256;
constexpr std::array<int, 4> SIZES = {48, 64, 128, 256};

// RGB, row by row.
using Image = std::vector<png_byte>;

Image cut_square(const std::vector<std::uint32_t>& argb) {
  Image out(static_cast<std::size_t>(SIZE) * SIZE * 3);
  const int x0 = (FIRST_COL - 1) * 8, y0 = (FIRST_ROW - 1) * 16;
  for (int y = 0; y < SIZE; ++y)
    for (int x = 0; x < SIZE; ++x) {
      const std::uint32_t p = argb[static_cast<std::size_t>((y0 + y) * graphics::WIDTH + x0 + x)];
      png_byte* o = &out[(static_cast<std::size_t>(y) * SIZE + static_cast<std::size_t>(x)) * 3];
      o[0] = static_cast<png_byte>(p >> 16);
      o[1] = static_cast<png_byte>(p >> 8);
      o[2] = static_cast<png_byte>(p);
    }
  return out;
}

// Each output pixel is the mean of the source area it covers, parts of
// pixels weighed by how much of them it covers.
Image scale_down(const Image& src, int size) {
  Image out(static_cast<std::size_t>(size) * static_cast<std::size_t>(size) * 3);
  const double step = static_cast<double>(SIZE) / size;
  const auto weight = [](double lo, double hi, int i) {
    const double a = std::max(lo, static_cast<double>(i)), b = std::min(hi, static_cast<double>(i + 1));
    return b > a ? b - a : 0.0;
  };
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const double top = y * step, left = x * step;
      std::array<double, 3> sum{};
      for (int sy = static_cast<int>(top); sy < SIZE && sy < top + step; ++sy)
        for (int sx = static_cast<int>(left); sx < SIZE && sx < left + step; ++sx) {
          const double w = weight(top, top + step, sy) * weight(left, left + step, sx);
          const png_byte* p = &src[(static_cast<std::size_t>(sy) * SIZE + static_cast<std::size_t>(sx)) * 3];
          for (std::size_t c = 0; c < 3; ++c) sum[c] += w * p[c];
        }
      for (std::size_t c = 0; c < 3; ++c)
        out[(static_cast<std::size_t>(y) * static_cast<std::size_t>(size) + static_cast<std::size_t>(x)) * 3 +
            c] = static_cast<png_byte>(sum[c] / (step * step) + 0.5);
    }
  return out;
}

bool write_png(const std::string& path, const Image& rgb, int size) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  bool ok = false;
  if (info && setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, f);
    png_set_IHDR(png, info, static_cast<png_uint_32>(size), static_cast<png_uint_32>(size), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < size; ++y)
      png_write_row(png, &rgb[static_cast<std::size_t>(y) * static_cast<std::size_t>(size) * 3]);
    png_write_end(png, nullptr);
    ok = true;
  }
  png_destroy_write_struct(&png, info ? &info : nullptr);
  return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s ROOT NAME\n", argv[0]);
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
  static_assert(FIRST_COL - 1 + SIZE / 8 <= COLS && FIRST_ROW - 1 + SIZE / 16 <= ROWS);
  const Image full = cut_square(frame);
  for (const int size : SIZES) {
    const std::string n = std::to_string(size);
    const std::filesystem::path dir = std::filesystem::path(argv[1]) / (n + "x" + n) / "apps";
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    const std::string path = (dir / (std::string(argv[2]) + ".png")).string();
    if (ec || !write_png(path, size == SIZE ? full : scale_down(full, size), size)) {
      std::fprintf(stderr, "make_icon: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
