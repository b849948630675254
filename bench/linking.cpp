// sumwise_link_bench: the start-up of the terminal edition as the Debian
// package links it (the C library shared) beside the same program linked
// wholly static, the fastest start it can have; and, for what loading the
// C library costs at the least, the frame writer linked both ways, writing
// the same first frame.  All four take turns in the same pseudo-terminal
// set-up, so the machine's noise falls on each alike.
//
//   sumwise_link_bench STATIC PACKAGED FLOOR FLOOR_SHARED [RESULTS.md]
#include <csignal>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/measure.h"

namespace sumwise::bench {
namespace {

constexpr int STARTS = 300;  // per build, taking turns

// The title screen is up once its last row (the frame) and the name's
// colour are on the screen.
bool title_up(const PtyHarness& pty) {
  std::string frame;
  for (int i = 0; i < 11; ++i) frame += "+-x/<=>";
  frame += "+-x";
  return pty.text(25) == frame && pty.attr(11, 34) == 0x5E;
}

// Milliseconds from the fork to the title screen's last byte; `output`, if
// given, gets everything the program wrote up to it.
double start_ms(const std::string& program, const std::vector<std::string>& args,
                std::string* output = nullptr) {
  PtyHarness::Options o;
  o.args = args;
  PtyHarness pty(program, o);
  const auto t0 = pty.forked_at();
  const Settled s = settle(
      pty, t0, [&] { return title_up(pty); }, 20ms, 10s, true);
  if (!s.ok) throw std::runtime_error(program + ": no title screen\n" + pty.dump());
  if (output != nullptr) *output = pty.output();
  pty.signal(SIGTERM);
  if (!pty.wait_exit(3s)) pty.signal(SIGKILL);
  return std::chrono::duration<double, std::milli>(s.last_byte - t0).count();
}

}  // namespace
}  // namespace sumwise::bench

int main(int argc, char** argv) {
  using namespace sumwise::bench;
  if (argc < 5 || argc > 6) {
    std::cerr << "usage: sumwise_link_bench STATIC PACKAGED FLOOR FLOOR_SHARED [RESULTS.md]\n";
    return 2;
  }
  try {
    // The floors write what the static build writes up to its title screen.
    std::string frame;
    start_ms(argv[1], {}, &frame);
    const std::vector<std::string> none, with_frame{frame};
    struct Program {
      const char* path;
      const std::vector<std::string>& args;
      std::vector<double> ms;
    };
    std::vector<Program> programs = {
        {argv[1], none, {}}, {argv[2], none, {}}, {argv[3], with_frame, {}}, {argv[4], with_frame, {}}};
    std::cerr << "start-up: " << STARTS << " runs each of the static and the packaged link, and of the floor "
              << "linked both ways\n";
    const std::vector<int> round = balanced_turns(static_cast<int>(programs.size()));
    while (programs[0].ms.size() < static_cast<std::size_t>(STARTS)) {
      for (const int k : round) {
        Program& p = programs[static_cast<std::size_t>(k)];
        p.ms.push_back(start_ms(p.path, p.args));
      }
    }
    const Spread w = spread(programs[0].ms), p = spread(programs[1].ms), fw = spread(programs[2].ms),
                 fp = spread(programs[3].ms);
    const Ratio ratio = ratio_of_medians(programs[1].ms, programs[0].ms);
    const std::size_t runs = programs[0].ms.size();
    std::string table =
        "| Figure | packaged | static build | ratio | goal | met? |\n|---|---|---|---|---|---|\n";
    const auto ms = [](const Spread& x) { return with_spread(x, 2, " ms"); };
    table += "| Start-up to the title screen, median of " + std::to_string(runs) + " (p25–p75) | " + ms(p) +
             " | " + ms(w) + " | " + ratio_text(ratio) + " | ≤ 1.2 | " + verdict_text(judge(ratio, 1.2)) +
             " |\n";
    table += "| Start-up to the title screen, p90 | " + fixed(p.p90, 2) + " ms | " + fixed(w.p90, 2) +
             " ms | " + fixed(p.p90 / w.p90, 2) + " | (for comparison) | — |\n";
    table += "| The floor (the frame writer, the same frame), linked each way | " + ms(fp) + " | " + ms(fw) +
             " | " + ratio_text(ratio_of_medians(programs[3].ms, programs[2].ms)) +
             " | (for comparison) | — |\n";
    // In a noisy run the floor's two ways may read alike: no ratio then.
    const double added = p.median - w.median, floor_added = fp.median - fw.median;
    table += "| What the shared C library adds to the start-up | " + fixed(added, 2) + " ms (sumwise) | " +
             fixed(floor_added, 2) + " ms (the floor) | " + ratio_or_dash(added, floor_added) +
             " | (for comparison) | — |\n";
    publish(table, argc == 6 ? argv[5] : "");
  } catch (const std::exception& e) {
    std::cerr << "sumwise_link_bench: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
