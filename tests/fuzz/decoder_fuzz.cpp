// The terminal key decoder under random bytes arriving at random times.  It
// must never crash or loop, must make at most one key per byte, and must
// have used up every byte once time has passed its deadline: nothing may
// stay held back for good, or a key would wait for the next key press.
// Whatever state the bytes left it in, a terminal's answer that comes after
// a pause is consumed whole and noted, and makes no key.
//
// The input: a first byte of options (UTF-8 or Latin-1, the Linux console's
// keypad, a few terminfo strings, the Backspace key's byte), then chunks,
// each a header byte (the gap before it and its length) and its bytes.
#include <array>
#include <chrono>
#include <cstdint>
#include <string_view>

#include "platform/terminal/key_decoder.h"
#include "tests/support/invariant.h"

namespace {

using sumwise::platform::terminal::KeyDecoder;
using Millis = KeyDecoder::Millis;

// Gaps around the Esc wait matter most: just under, at and just over it.
constexpr std::array<Millis::rep, 8> GAPS{0, 1, 10, KeyDecoder::ESC_WAIT.count() - 1, KeyDecoder::ESC_WAIT.count(),
                                          KeyDecoder::ESC_WAIT.count() + 1, 200, 5000};

// Strings a terminfo entry gives for keys, some of which the general
// grammar reads otherwise.
struct Terminfo {
  std::string_view bytes;
  sumwise::keys::KeyCode code;
};
constexpr std::array<Terminfo, 4> TERMINFO{{{"\x1bOH", sumwise::keys::HOME},
                                            {"\x1b[1~", sumwise::keys::HOME},
                                            {"\x1b[4~", sumwise::keys::END},
                                            {"\x1b[[A", sumwise::keys::f(1)}}};

// Answers a terminal sends, and what each must leave noted.
struct Answer {
  std::string_view bytes;
  int mode_2026;     // the private-mode report, or -1
  int cursor_style;  // the cursor style, or -1
};
constexpr std::array<Answer, 6> ANSWERS{{{"\x1b[?2026;2$y", 2, -1},
                                         {"\x1bP1$r3 q\x1b\\", -1, 3},
                                         {"\x1b]11;rgb:ffff/ffff/ffff\a", -1, -1},
                                         {"\x1b[M !!", -1, -1},
                                         {"\x1b[<0;10;5M", -1, -1},
                                         {"\x1b_Gi=1;OK\x1b\\", -1, -1}}};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t options = data[0];
  KeyDecoder decoder((options & 1) != 0);
  if ((options & 2) != 0) decoder.add_linux_console_keys();
  for (std::size_t i = 0; i < TERMINFO.size(); ++i) {
    if ((options & (4u << i)) != 0) decoder.add_sequence(TERMINFO[i].bytes, TERMINFO[i].code);
  }
  if ((options & 64) != 0) decoder.set_backspace(0x7F);
  if ((options & 128) != 0) decoder.set_backspace(0x08);

  Millis now{0};
  std::size_t fed = 0, keys = 0;
  const auto drain = [&] {
    // Each key uses at least one byte, so a decoder that makes more keys
    // than it was given bytes is inventing them (or looping).
    while (decoder.next(now)) {
      ++keys;
      CHECK(keys <= fed, static_cast<long long>(keys));
    }
    if (decoder.empty()) CHECK(!decoder.deadline().has_value());
  };

  std::size_t i = 1;
  while (i < size) {
    const std::uint8_t header = data[i++];
    now += Millis{GAPS[header & 7]};
    const std::size_t length = std::min<std::size_t>((header >> 3) + 1, size - i);
    decoder.feed(std::string_view(reinterpret_cast<const char*>(data + i), length), now);
    fed += length;
    i += length;
    drain();
  }

  // No more input: every deadline passes, and then nothing is left.  A
  // round whose deadline has passed without using up a byte repeats, and
  // the count of rounds catches it.
  for (std::size_t rounds = 0; !decoder.empty(); ++rounds) {
    CHECK(rounds <= fed, static_cast<long long>(rounds));
    const auto deadline = decoder.deadline();
    CHECK(deadline.has_value());
    now = std::max(now, *deadline);
    drain();
  }

  for (const Answer& answer : ANSWERS) {
    now += KeyDecoder::SEQUENCE_WAIT + Millis{1};
    decoder.feed(answer.bytes, now);
    now += KeyDecoder::SEQUENCE_WAIT + Millis{1};
    CHECK(!decoder.next(now).has_value());
    CHECK(decoder.empty());
    if (answer.mode_2026 >= 0) CHECK(decoder.mode_report(2026) == answer.mode_2026);
    if (answer.cursor_style >= 0) CHECK(decoder.cursor_style_report() == answer.cursor_style);
  }
  return 0;
}
