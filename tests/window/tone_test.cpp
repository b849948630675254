// The tone as it reaches a sound device: SDL's disk driver writes what would
// be played to a file, which is measured here.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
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

std::vector<std::int16_t> read_samples(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), {});
  std::vector<std::int16_t> s(bytes.size() / 2);
  std::memcpy(s.data(), bytes.data(), s.size() * 2);
  return s;
}

TEST(Tone, PlaysASquareWaveOfTheAskedPitchAndLengthWithoutHoldingTheProgram) {
  struct Case {
    int hertz;
    int ms;
  };
  // The error beep, and a pitch and length that share no factor with it.
  for (const Case c : {Case{150, 160}, Case{440, 330}}) {
    SCOPED_TRACE(c.hertz);
    const std::string file = ::testing::TempDir() + "sumwise-tone-" + std::to_string(getpid()) + ".raw";
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    {
      std::string error;
      auto w = Window::open(error);
      ASSERT_TRUE(w) << error;
      ASSERT_TRUE(w->has_sound()) << "the disk driver is part of SDL";
      const auto before = std::chrono::steady_clock::now();
      w->tone(c.hertz, Millis{c.ms});
      EXPECT_LT(std::chrono::steady_clock::now() - before, Millis{c.ms / 2})
          << "tone() must not wait for the sound";
      // The pause goes on while the device plays, and closes it after.
      EXPECT_TRUE(w->sleep_until(w->monotonic_now() + Millis{c.ms + 400}));
    }
    const Measured m = measure(read_samples(file));
    std::remove(file.c_str());
    EXPECT_NEAR(m.seconds, c.ms / 1000.0, c.ms / 1000.0 * 0.03);
    EXPECT_NEAR(m.hertz, c.hertz, c.hertz * 0.03);
  }
}

TEST(Tone, WithoutASoundDeviceTheProgramGoesOnSilently) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  std::string error;
  auto w = Window::open(error);
  ASSERT_TRUE(w) << error;
  EXPECT_FALSE(w->has_sound());
  w->tone(150, Millis{160});
  EXPECT_TRUE(w->sleep_until(w->monotonic_now() + Millis{20}));
}

}  // namespace
}  // namespace sumwise::platform::window
