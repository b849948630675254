// sumwise_link_bench: the start-up of the terminal edition as the Debian
// package links it (the C library shared) beside the same program linked
// wholly static, the fastest start it can have.  Both run in turns in the
// same pseudo-terminal set-up, so the machine's noise falls on both alike.
//
//   sumwise_link_bench STATIC PACKAGED [RESULTS.md]
#include <csignal>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/measure.h"

namespace sumwise::bench {
namespace {

constexpr int STARTS = 100;  // per build, taking turns

// The title screen is up once its last row (the frame) and the name's
// colour are on the screen.
bool title_up(const PtyHarness& pty) {
  std::string frame;
  for (int i = 0; i < 11; ++i) frame += "+-x/<=>";
  frame += "+-x";
  return pty.text(25) == frame && pty.attr(11, 34) == 0x5E;
}

double start_ms(const std::string& program) {
  PtyHarness pty(program, PtyHarness::Options{});
  const auto t0 = pty.forked_at();
  const Settled s = settle(
      pty, t0, [&] { return title_up(pty); }, 20ms, 10s, true);
  if (!s.ok) throw std::runtime_error(program + ": no title screen\n" + pty.dump());
  pty.signal(SIGTERM);
  if (!pty.wait_exit(3s)) pty.signal(SIGKILL);
  return std::chrono::duration<double, std::milli>(s.last_byte - t0).count();
}

std::string fixed(double v, int places) {
  std::string s = std::to_string(v);
  return s.substr(0, s.find('.') + static_cast<std::size_t>(places) + 1);
}

}  // namespace
}  // namespace sumwise::bench

int main(int argc, char** argv) {
  using namespace sumwise::bench;
  if (argc < 3 || argc > 4) {
    std::cerr << "usage: sumwise_link_bench STATIC PACKAGED [RESULTS.md]\n";
    return 2;
  }
  try {
    std::vector<double> whole, packaged;
    std::cerr << "start-up: " << STARTS << " runs each of the static and the packaged link\n";
    for (int i = 0; i < STARTS; ++i) {
      whole.push_back(start_ms(argv[1]));
      packaged.push_back(start_ms(argv[2]));
    }
    const Spread w = spread(whole), p = spread(packaged);
    const double ratio = p.median / w.median;
    std::string table =
        "| Figure | packaged | static build | ratio | goal | verdict |\n|---|---|---|---|---|---|\n";
    const auto with_spread = [](const Spread& x) {
      return fixed(x.median, 2) + " ms (" + fixed(x.p25, 2) + "–" + fixed(x.p75, 2) + ")";
    };
    table += "| Start-up to the title screen, median of " + std::to_string(STARTS) + " (p25–p75) | " +
             with_spread(p) + " | " + with_spread(w) + " | " + fixed(ratio, 2) + " | ≤ 1.2 | " +
             (ratio <= 1.2 ? "met" : "missed") + " |\n";
    table += "| Start-up to the title screen, p90 | " + fixed(p.p90, 2) + " ms | " + fixed(w.p90, 2) +
             " ms | " + fixed(p.p90 / w.p90, 2) + " | (for comparison) | — |\n";
    publish(table, argc == 4 ? argv[3] : "");
  } catch (const std::exception& e) {
    std::cerr << "sumwise_link_bench: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
