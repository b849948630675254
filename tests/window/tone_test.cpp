// The tone as it reaches a sound device: SDL's disk driver writes what would
// be played to a file, which is measured here.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "platform/window/window.h"

namespace sumwise::platform::window {
namespace {

struct Measured {
  double seconds = 0;  // from the first sound to the last
  double hertz = 0;
};

// The sounding part of signed 16-bit mono samples: its length and how many
// times a second the wave goes round.
Measured measure(const std::vector<std::int16_t>& s) {
  std::size_t first = 0, last = s.size();
  while (first < s.size() && s[first] == 0) ++first;
  while (last > first && s[last - 1] == 0) --last;
  Measured m;
  if (last == first) return m;
  // Half periods: one more than the changes of sign between them.
  int halves = 1;
  for (std::size_t i = first + 1; i < last; ++i) halves += (s[i - 1] < 0) != (s[i] < 0);
  m.seconds = static_cast<double>(last - first) / AUDIO_RATE;
  m.hertz = halves / 2.0 / m.seconds;
  return m;
}

// The separate tones in the samples: the sounding stretches between
// silences of at least 10 ms.
std::vector<Measured> tones_in(const std::vector<std::int16_t>& s) {
  std::vector<Measured> tones;
  const std::size_t least_gap = AUDIO_RATE / 100;
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && s[i] == 0) ++i;
    if (i == s.size()) break;
    std::size_t end = i, quiet = 0;
    for (std::size_t j = i; j < s.size() && quiet < least_gap; ++j) {
      quiet = s[j] == 0 ? quiet + 1 : 0;
      if (s[j] != 0) end = j + 1;
    }
    tones.push_back(
        measure({s.begin() + static_cast<std::ptrdiff_t>(i), s.begin() + static_cast<std::ptrdiff_t>(end)}));
    i = end;
  }
  return tones;
}

std::vector<std::int16_t> read_samples(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), {});
  std::vector<std::int16_t> s(bytes.size() / 2);
  std::memcpy(s.data(), bytes.data(), s.size() * 2);
  return s;
}

// A window whose sound goes to a file of samples.
class ToneFile : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    std::string error;
    window = Window::open(error);
    ASSERT_TRUE(window) << error;
  }
  void TearDown() override { std::remove(file.c_str()); }

  // Closes the window (and so the device) and reads what was played.
  std::vector<std::int16_t> played() {
    window.reset();
    return read_samples(file);
  }

  const std::string file = ::testing::TempDir() + "sumwise-tone-" + std::to_string(getpid()) + ".raw";
  std::unique_ptr<Window> window;
};

TEST_F(ToneFile, PlaysASquareWaveOfTheAskedPitchAndLengthWithoutHoldingTheProgram) {
  struct Case {
    int hertz;
    int ms;
  };
  // The error beep, and a pitch and length that share no factor with it.
  for (const Case c : {Case{150, 160}, Case{440, 330}}) {
    SCOPED_TRACE(c.hertz);
    if (!window) SetUp();
    const auto before = std::chrono::steady_clock::now();
    window->tone(c.hertz, Millis{c.ms});
    EXPECT_LT(std::chrono::steady_clock::now() - before, Millis{c.ms / 2})
        << "tone() must not wait for the sound";
    EXPECT_TRUE(window->has_sound()) << "the disk driver is part of SDL";
    // The pause goes on while the device plays, and closes it after.
    EXPECT_TRUE(window->sleep_until(window->monotonic_now() + Millis{c.ms + 400}));
    const Measured m = measure(played());
    EXPECT_NEAR(m.seconds, c.ms / 1000.0, c.ms / 1000.0 * 0.03);
    EXPECT_NEAR(m.hertz, c.hertz, c.hertz * 0.03);
  }
}

TEST_F(ToneFile, BeepsInQuickSuccessionAreEachHeardWhole) {
  // Three refused keys, 30 ms apart: three error beeps, one after another.
  for (int i = 0; i < 3; ++i) {
    window->tone(150, Millis{160});
    window->sleep_until(window->monotonic_now() + Millis{30});
  }
  EXPECT_TRUE(window->sleep_until(window->monotonic_now() + Millis{800}));
  const auto tones = tones_in(played());
  ASSERT_EQ(tones.size(), 3u);
  for (const Measured& m : tones) {
    EXPECT_NEAR(m.seconds, 0.160, 0.160 * 0.03);
    EXPECT_NEAR(m.hertz, 150, 150 * 0.03);
  }
}

TEST_F(ToneFile, AFloodOfBeepsQueuesNoMoreThanTheBound) {
  for (int i = 0; i < 200; ++i) window->tone(150, Millis{160});
  const double most = std::chrono::duration<double>(Window::MOST_QUEUED_SOUND).count();
  EXPECT_TRUE(window->sleep_until(window->monotonic_now() + Window::MOST_QUEUED_SOUND + Millis{400}));
  const auto tones = tones_in(played());
  double sounding = 0;
  for (const Measured& m : tones) sounding += m.seconds;
  EXPECT_GE(tones.size(), 2u);
  EXPECT_LE(sounding, most);
}

TEST(Tone, WithoutASoundDeviceTheProgramGoesOnSilently) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  std::string error;
  auto w = Window::open(error);
  ASSERT_TRUE(w) << error;
  w->tone(150, Millis{160});
  EXPECT_FALSE(w->has_sound());
  EXPECT_TRUE(w->sleep_until(w->monotonic_now() + Millis{20}));
}

}  // namespace
}  // namespace sumwise::platform::window
