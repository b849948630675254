// The whole program under random keys.  The bytes become key codes; the
// program runs headless on the virtual clock, and every wait for a key
// checks what must always hold: no more screens than procedures allow, a
// bounded amount of work since the last wait, drill numbers that are big
// digits within their cells, a score never above the problem count, and a
// final score between 0 and 100 %.  Each input runs twice: once with keys
// that always end the run appended, after which the display must be blank
// again as it was before the start; and once as it is, so the run ends when
// the keys run out and the unwinding must close every screen.
#include <array>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "menus/menus.h"
#include "platform/headless/headless.h"
#include "screen/screen.h"
#include "shell/settings.h"
#include "shell/tallytot.h"
#include "tests/support/drill_view.h"
#include "tests/support/forwarding.h"
#include "tests/support/invariant.h"

namespace {

using namespace sumwise;
using keys::KeyCode;

// One byte, one key.  The table leans on the keys the program acts on;
// RAW followed by two bytes gives any 16-bit code.
constexpr std::uint8_t RAW = 0xFF;
constexpr auto KEY_TABLE = std::to_array<KeyCode>({
    '0', '1', '2', '3', '4', '5', '6', '7', '8', '9',
    keys::ENTER, keys::ENTER, keys::ENTER, keys::ESC, keys::UP, keys::DOWN, keys::LEFT, keys::RIGHT,
    keys::BACKSPACE, keys::TAB, keys::SHIFT_TAB, keys::HOME, keys::END, keys::INS, keys::DEL,
    keys::CTRL_HOME, keys::CTRL_END, keys::CTRL_ENTER, keys::CTRL_ESC, keys::KEYPAD_PLUS, keys::KEYPAD_MINUS,
    '+', '-', ' ', 'a', 's', 'm', 'd', 'A', 'D', 'x', 'q', 0, 255,
    keys::f(1), keys::shift_f(1), keys::alt('A'), keys::ctrl('C'),
    keys::SHIFT_ESC, keys::SHIFT_ENTER, keys::SHIFT_KEYPAD_PLUS, keys::PGUP, keys::PGDN, keys::KEYPAD_STAR,
});

struct Input {
  std::int64_t seed_offset = 0;
  std::vector<KeyCode> keys;
};

Input decode(std::span<const std::uint8_t> bytes) {
  Input in;
  if (bytes.empty()) return in;
  in.seed_offset = bytes[0];
  for (std::size_t i = 1; i < bytes.size(); ++i) {
    if (bytes[i] == RAW && i + 2 < bytes.size()) {
      in.keys.push_back(static_cast<KeyCode>(bytes[i + 1] | bytes[i + 2] << 8));
      i += 2;
    } else {
      in.keys.push_back(KEY_TABLE[bytes[i] % KEY_TABLE.size()]);
    }
  }
  return in;
}

// Whatever state the keys left: two Esc leave a drill, and Ctrl-Esc leaves
// the level window and the title screen; the repeats cover Esc keys that a
// menu took as a step back.
constexpr auto RUN_ENDING = std::to_array<KeyCode>({keys::ESC, keys::ESC, keys::CTRL_ESC, keys::CTRL_ESC});
constexpr int RUN_ENDING_REPEATS = 3;

// Presents, tones and sleeps between two waits: a right answer presents,
// pauses, poses and presents again; Ctrl-Enter may walk a whole screen.
constexpr int MAX_STEPS_BETWEEN_WAITS = 32;

// Checks the final score at every pause.
class Watched final : public testing::Forwarding {
 public:
  using Forwarding::Forwarding;
  bool sleep_until(platform::Millis deadline) override {
    static constexpr std::string_view FINAL = "Your final score was ";
    const std::string message = testing::read_message(headless().cells());
    if (const auto at = message.find(FINAL); at != std::string::npos) {
      const int percent = std::atoi(message.c_str() + at + FINAL.size());
      CHECK(percent >= 0 && percent <= 100, percent);
    }
    CHECK(deadline >= headless().now());
    return Forwarding::sleep_until(deadline);
  }
};

void check_drill(const platform::Cells& cells) {
  const drills::Operation* op = testing::drill_on_display(cells);
  if (op == nullptr) return;
  for (const drills::Num n : drills::ALL_NUMS) {
    // Big digits, right-aligned, within the number's cells.
    CHECK(testing::read_big(cells, *op, n).has_value(), static_cast<int>(n));
  }
  const auto score = testing::read_score(cells);
  const auto problems = testing::read_problems(cells);
  CHECK(score && problems);
  CHECK(*score <= *problems, *score, *problems);
}

class Watch {
 public:
  explicit Watch(platform::Headless& h) {
    h.on_wait = [this](platform::Headless& p) { at_wait(p); };
  }

 private:
  void at_wait(platform::Headless& h) {
    // TALLYTOT and one procedure per open screen.
    CHECK(screen::open_screens() <= 3, static_cast<int>(screen::open_screens()));
    const auto steps = static_cast<int>(h.presents() + h.tones().size() + h.sleeps().size());
    CHECK(steps - last_steps_ <= MAX_STEPS_BETWEEN_WAITS, steps - last_steps_);
    last_steps_ = steps;
    check_drill(h.cells());
  }
  int last_steps_ = 0;
};

void run_to_the_end(const Input& in) {
  platform::Headless h;
  h.set_epoch_seconds(1'700'000'000 + in.seed_offset);
  for (const KeyCode k : in.keys) h.push_key(k);
  for (int i = 0; i < RUN_ENDING_REPEATS; ++i) {
    for (const KeyCode k : RUN_ENDING) h.push_key(k);
  }
  Watch watch(h);
  Watched platform(h);
  bool ended_early = false;
  h.on_wait = [&, inner = std::move(h.on_wait)](platform::Headless& p) {
    inner(p);
    if (p.keys_left() == 0) ended_early = true;
  };
  CHECK(TALLYTOT(platform) == 0);
  CHECK(!ended_early);
  CHECK(h.cells() == platform::Cells{});
  CHECK(h.cursor().row == platform::ROWS && h.cursor().col == 1);
}

void run_until_the_keys_end(const Input& in) {
  platform::Headless h;
  h.set_epoch_seconds(1'700'000'000 + in.seed_offset);
  for (const KeyCode k : in.keys) h.push_key(k);
  Watch watch(h);
  Watched platform(h);
  screen::Session session(platform);
  reset_settings();
  try {
    MAIN_MENU();
  } catch (const screen::RunEnded&) {
  }
  CHECK(screen::open_screens() == 0, static_cast<int>(screen::open_screens()));
  CHECK(screen::display() == platform::Cells{});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Input in = decode({data, size});
  run_to_the_end(in);
  run_until_the_keys_end(in);
  return 0;
}
