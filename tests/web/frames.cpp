// What the browser page must show for a run: the program run natively with
// scripted keys, and every frame it presents drawn by the shared renderer,
// given as a hash per blink phase (FNV-1a over the RGBA bytes, as the test
// hashes the canvas) with the text of its rows and where its cursor is, so a
// test can look at that cell's pixels, and the number of tones the run
// sounded.  Output is one JSON object.
//
//   sumwise_frames EPOCH_SECONDS KEY_CODE...
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/graphics/render.h"
#include "platform/headless/headless.h"
#include "shell/tallytot.h"

namespace {

using namespace sumwise::platform;

std::uint32_t fnv1a(const std::vector<std::uint32_t>& pixels) {
  std::uint32_t h = 2166136261u;
  for (const std::uint32_t p : pixels) {
    for (int b = 0; b < 4; ++b) {  // R, G, B, A: the canvas's byte order
      h ^= (p >> (8 * b)) & 0xFFu;
      h *= 16777619u;
    }
  }
  return h;
}

struct Frame {
  std::string kind;  // what followed it: "key", "pause" or "end"
  Cells cells;
  Cursor cursor;
};

// Headless with every present kept.
class Recorder final : public Platform {
 public:
  Headless inner;
  std::vector<Frame> frames;
  int tones = 0;

  void present(const Cells& cells, const Cursor& cursor) override {
    inner.present(cells, cursor);
    frames.push_back({"end", cells, cursor});
  }
  std::optional<sumwise::keys::KeyCode> read_key() override {
    if (!frames.empty()) frames.back().kind = "key";
    return inner.read_key();
  }
  void tone(int hertz, Millis length) override {
    ++tones;
    inner.tone(hertz, length);
  }
  Millis monotonic_now() override { return inner.monotonic_now(); }
  bool sleep_until(Millis deadline) override {
    if (!frames.empty()) frames.back().kind = "pause";
    return inner.sleep_until(deadline);
  }
  TimeOfDay time_of_day() override { return inner.time_of_day(); }
  std::int64_t epoch_seconds() override { return inner.epoch_seconds(); }
};

std::string json_text(const Cells& cells, int row) {
  std::string out = "\"";
  for (int c = 1; c <= COLS; ++c) {
    const unsigned ch = cells[cell_index(row, c)].ch;
    if (ch == '"' || ch == '\\') {
      out += '\\';
      out += static_cast<char>(ch);
    } else if (ch >= 0x20 && ch < 0x7F) {
      out += static_cast<char>(ch);
    } else {
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\u%04x", ch);
      out += esc;
    }
  }
  return out + "\"";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s EPOCH_SECONDS KEY_CODE...\n", argv[0]);
    return 2;
  }
  Recorder rec;
  rec.inner.set_epoch_seconds(std::strtoll(argv[1], nullptr, 10));
  for (int i = 2; i < argc; ++i) rec.inner.push_key(static_cast<sumwise::keys::KeyCode>(std::atoi(argv[i])));
  sumwise::TALLYTOT(rec);

  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(graphics::WIDTH) * graphics::HEIGHT);
  const graphics::Pixels out(pixels.data(), pixels.size());
  std::printf("{\"tones\": %d, \"frames\": [\n", rec.tones);
  for (std::size_t f = 0; f < rec.frames.size(); ++f) {
    const Frame& frame = rec.frames[f];
    std::printf("%s{\"kind\": \"%s\", \"hashes\": [", f ? ",\n" : "", frame.kind.c_str());
    std::vector<std::uint32_t> seen;
    for (const bool text_on : {true, false}) {
      for (const bool cursor_on : {true, false}) {
        graphics::render(frame.cells, frame.cursor, {text_on, cursor_on}, out,
                         graphics::PixelFormat::rgba_bytes);
        const std::uint32_t h = fnv1a(pixels);
        bool dup = false;
        for (const std::uint32_t s : seen) dup = dup || s == h;
        if (!dup) std::printf("%s%u", seen.empty() ? "" : ", ", h);
        if (!dup) seen.push_back(h);
      }
    }
    static constexpr const char* SHAPES[] = {"hidden", "underline", "block"};
    std::printf("], \"cursor\": {\"shape\": \"%s\", \"row\": %d, \"col\": %d}, \"rows\": [",
                SHAPES[static_cast<int>(frame.cursor.shape)], frame.cursor.row, frame.cursor.col);
    for (int r = 1; r <= ROWS; ++r) std::printf("%s%s", r > 1 ? ", " : "", json_text(frame.cells, r).c_str());
    std::printf("]}");
  }
  std::printf("\n]}\n");
  return 0;
}
