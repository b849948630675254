// A long run of the whole program: 10,000 problems through every operation
// and level, answered right, wrong and left in a fixed mix, read off the
// display as a child would see them.  The score line must follow the count
// the whole way (past 999 as the picture shows it), every final score must
// be the right percentage of the whole counts, and the run must not grow in
// memory once warm.
#include <gtest/gtest.h>
#include <malloc.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/headless/headless.h"
#include "screen/screen.h"
#include "screen/text.h"
#include "shell/tallytot.h"
#include "tests/support/drill_view.h"
#include "tests/support/forwarding.h"

#if defined(__SANITIZE_ADDRESS__)
#define SUMWISE_UNDER_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SUMWISE_UNDER_SANITIZER 1
#endif
#endif

namespace sumwise::testing {
namespace {

using drills::Num;
using keys::KeyCode;

// A stretch of problems in one drill at one level.
struct Stint {
  char letter;  // the operation's letter on the title menu
  const drills::Operation* op;
  int level;
  int one_number;  // level 4: the limit the level window allows
  int problems;
};

// Each operation once long enough for both counts to pass 999.
std::vector<Stint> plan() {
  const std::array<std::pair<char, const drills::Operation*>, 4> ops{{{'a', &drills::ADDITION_DRILL},
                                                                      {'s', &drills::SUBTRACTION_DRILL},
                                                                      {'m', &drills::MULTIPLY_DRILL},
                                                                      {'d', &drills::DIVISION_DRILL}}};
  const std::array<int, 4> limits{87, 12, 83, 83};
  const std::array<int, 4> problems{1900, 250, 250, 100};
  std::vector<Stint> out;
  for (std::size_t o = 0; o < ops.size(); ++o) {
    for (int level = 1; level <= 4; ++level) {
      out.push_back({ops[o].first, ops[o].second, level, limits[o], problems[static_cast<std::size_t>(level - 1)]});
    }
  }
  return out;
}

// What a count shows in the score line's 3-column pictures.
std::string shown(std::int64_t count) { return screen::format_picture(count, {.width = 3, .blank_when_zero = false}); }

int decimal_digits(std::int32_t v) { return static_cast<int>(std::to_string(v).size()); }

// Keeps none of the headless platform's records of tones, sleeps and Num Lock
// holds, so the run's own memory is all that can grow; checks each final
// score as its pause starts.
class Lean final : public Forwarding {
 public:
  using Forwarding::Forwarding;
  void tone(int, platform::Millis) override { ++tones; }
  void hold_num_lock(bool hold) override { num_lock_held += hold ? 1 : -1; }
  bool sleep_until(platform::Millis deadline) override {
    const std::string message = read_message(headless().cells());
    if (message.find("Your final score was ") != std::string::npos) {
      EXPECT_EQ(message, screen::centre_text("Your final score was " + std::to_string(expected_percent) + " %", 30));
      ++final_scores;
    }
    if (deadline > headless().now()) headless().advance(deadline - headless().now());
    return true;
  }

  int expected_percent = -1;
  int final_scores = 0;
  long tones = 0;
  int num_lock_held = 0;  // holds not yet given back
};

// How one problem is answered, or how the drill is left.
enum class Answer : std::uint8_t { right, right_by_down, second_try, third_try, three_wrong, edit_first, undo_first };
enum class Leave : std::uint8_t { esc, up, after_wrong, undo_then_esc };

class Soak {
 public:
  Soak() : stints_(plan()) {
    h_.set_epoch_seconds(1'234'567);
    h_.on_wait = [this](platform::Headless&) {
      if (h_.keys_left() == 0 && !::testing::Test::HasFatalFailure()) next();
    };
  }

  void run() {
    EXPECT_EQ(TALLYTOT(lean_), 0);
    EXPECT_TRUE(finished_) << "the run ended before the plan did, in stint " << stint_;
    EXPECT_EQ(h_.cells(), platform::Cells{}) << "the display is not as it was before the run";
  }

  long problems_answered() const { return answered_; }
  int final_scores() const { return lean_.final_scores; }
  int num_lock_held() const { return lean_.num_lock_held; }
  std::size_t stints() const { return stints_.size(); }
  std::size_t warm_bytes = 0, end_bytes = 0;
  long starred_scores = 0;  // waits that showed the score as asterisks

 private:
  void next() {
    if (!in_drill_) {
      start_stint();
      return;
    }
    const Stint& s = stints_[stint_];
    const platform::Cells& cells = h_.cells();
    ASSERT_EQ(drill_on_display(cells), s.op) << "stint " << stint_ << ", problem " << done_;
    ASSERT_EQ(screen::open_screens(), 3u);
    ASSERT_EQ(cells_text(cells, SCORE_ROW, SCORE_COL, SCORE_COL + 2), shown(score_)) << "after " << done_;
    ASSERT_EQ(cells_text(cells, SCORE_ROW, PROBLEMS_COL, PROBLEMS_COL + 2), shown(problems_)) << "after " << done_;
    ASSERT_EQ(read_message(cells), std::string(30, ' '));
    if (score_ > 999) ++starred_scores;
    if (done_ == s.problems) {
      leave();
      return;
    }
    answer();
  }

  void start_stint() {
    // Here the level window waits (or, at the start, the title screen).
    if (stint_ == 1) warm_bytes = heap_in_use();
    if (stint_ == stints_.size()) {
      end_bytes = heap_in_use();
      finished_ = true;
      h_.push_keys({keys::ESC, keys::ESC});  // the level window, then the title screen
      return;
    }
    const Stint& s = stints_[stint_];
    if (stint_ == 0 || stints_[stint_ - 1].letter != s.letter) {
      if (stint_ > 0) h_.push_key(keys::ESC);
      h_.push_key(static_cast<KeyCode>(s.letter));
      h_.push_key(keys::ENTER);
    }
    h_.push_key(static_cast<KeyCode>('0' + s.level));
    h_.push_key(keys::ENTER);
    if (s.level == 4) {
      h_.type(std::to_string(s.one_number));
      h_.push_key(keys::ENTER);
    }
    in_drill_ = true;
    done_ = score_ = problems_ = 0;
  }

  // The posed problem as the display shows it.
  struct Posed {
    Num asked;
    drills::Values v;
    std::int32_t right;
    std::optional<std::int32_t> wrong;  // none when every answer is right
  };
  Posed read_posed() {
    const Stint& s = stints_[stint_];
    const auto asked = underlined(h_.cells(), *s.op);
    EXPECT_TRUE(asked.has_value());
    Posed p{asked.value_or(Num::C), {}, 0, std::nullopt};
    std::array<std::int32_t, 3> n{};
    for (const Num k : drills::ALL_NUMS) {
      const auto big = read_big(h_.cells(), *s.op, k);
      EXPECT_TRUE(big.has_value());
      n[drills::index(k)] = k == p.asked ? 0 : big.value_or(0);
    }
    p.v = {n[0], n[1], n[2]};
    p.right = static_cast<std::int32_t>(s.op->correct(p.asked, p.v));
    const int capacity = s.op->places[drills::index(p.asked)].digits;
    EXPECT_GE(p.right, 0);
    EXPECT_LE(decimal_digits(p.right), capacity);
    for (std::int32_t w : {p.right + 1, 1, 2, 3, 4, 5}) {
      drills::Values t = p.v;
      (p.asked == Num::A ? t.a : p.asked == Num::B ? t.b : t.c) = w;
      if (decimal_digits(w) <= capacity && !s.op->right(p.asked, t)) {
        p.wrong = w;
        break;
      }
    }
    return p;
  }

  void type_number(std::int32_t v, KeyCode confirm = keys::ENTER) {
    h_.type(std::to_string(v));
    h_.push_key(confirm);
  }

  void answer() {
    const Posed p = read_posed();
    auto how = static_cast<Answer>(pick(7));
    if (!p.wrong && how != Answer::edit_first && how != Answer::undo_first) how = Answer::right;
    const std::int32_t wrong = p.wrong.value_or(0);
    switch (how) {
      case Answer::right:
        type_number(p.right);
        break;
      case Answer::right_by_down:
        type_number(p.right, keys::DOWN);
        break;
      case Answer::second_try:
        type_number(wrong);
        type_number(p.right);
        break;
      case Answer::third_try:
        type_number(wrong);
        type_number(wrong, keys::DOWN);
        type_number(p.right);
        break;
      case Answer::three_wrong:
        for (int i = 0; i < 3; ++i) type_number(wrong);
        break;
      case Answer::edit_first:
        // A slip corrected with Backspace before the first answer.
        h_.push_keys({'9', keys::BACKSPACE});
        type_number(p.right);
        break;
      case Answer::undo_first:
        // A slip undone with Esc: back to the last value, nothing judged.
        h_.push_keys({'7', keys::ESC});
        type_number(p.right);
        break;
    }
    const bool first_try = how == Answer::right || how == Answer::right_by_down || how == Answer::edit_first ||
                           how == Answer::undo_first;
    if (first_try) ++score_;
    ++problems_;
    ++done_;
    ++answered_;
  }

  void leave() {
    const Posed p = read_posed();
    auto how = static_cast<Leave>(pick(4));
    if (how == Leave::after_wrong && !p.wrong) how = Leave::esc;
    switch (how) {
      case Leave::esc:
        h_.push_key(keys::ESC);
        break;
      case Leave::up:
        h_.push_key(keys::UP);
        break;
      case Leave::after_wrong:
        // Left after a wrong answer: the problem counts, without a point.
        type_number(*p.wrong);
        h_.push_key(keys::ESC);
        ++problems_;
        ++answered_;
        break;
      case Leave::undo_then_esc:
        h_.push_keys({'3', keys::ESC, keys::ESC});
        break;
    }
    lean_.expected_percent =
        static_cast<int>(std::trunc(static_cast<double>(score_) / static_cast<double>(problems_) * 100.0));
    in_drill_ = false;
    ++stint_;
  }

  // A fixed series, so the mix is the same on every run.
  int pick(int n) {
    mix_ = mix_ * 1103515245u + 12345u;
    return static_cast<int>((mix_ >> 16) % static_cast<std::uint32_t>(n));
  }

  static std::size_t heap_in_use() { return mallinfo2().uordblks; }

  platform::Headless h_;
  Lean lean_{h_};
  std::vector<Stint> stints_;
  std::size_t stint_ = 0;
  bool in_drill_ = false;
  bool finished_ = false;
  int done_ = 0;
  std::int64_t score_ = 0, problems_ = 0;
  long answered_ = 0;
  std::uint32_t mix_ = 7;
};

TEST(Soak, TenThousandProblemsKeepTheScoreAndTheMemory) {
  Soak soak;
  soak.run();
  EXPECT_GE(soak.problems_answered(), 10'000);
  EXPECT_EQ(soak.final_scores(), static_cast<int>(soak.stints()));
  EXPECT_EQ(soak.num_lock_held(), 0) << "every Num Lock hold is given back";
  EXPECT_GT(soak.starred_scores, 0);
  std::printf("%ld problems in %zu drills, %d final scores, heap %zu bytes when warm, %zu at the end\n",
              soak.problems_answered(), soak.stints(), soak.final_scores(), soak.warm_bytes, soak.end_bytes);
#ifndef SUMWISE_UNDER_SANITIZER
  // After the first drill every allocation the run makes is one it gives back.
  EXPECT_LE(soak.end_bytes, soak.warm_bytes + 4096) << "warm " << soak.warm_bytes << ", end " << soak.end_bytes;
#endif
}

}  // namespace
}  // namespace sumwise::testing
