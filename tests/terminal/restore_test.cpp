// The signal handlers' two steps: SIGSEGV and the signals that cannot be
// held off are caught from the start, and a signal that comes before the
// rest of the handlers are in is held, not lost, and handled once they are.
#include "platform/terminal/restore.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <csignal>
#include <string>

namespace sumwise::platform::terminal {
namespace {

bool caught(int sig) {
  struct sigaction sa {};
  sigaction(sig, nullptr, &sa);
  return (sa.sa_flags & SA_SIGINFO) != 0 || (sa.sa_handler != SIG_DFL && sa.sa_handler != SIG_IGN);
}

bool readable(int fd) {
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, 0) == 1;
}

TEST(Restore, ASignalBeforeTheHandlersAreAllInIsHandledOnceTheyAre) {
  for (const int sig : {SIGTERM, SIGHUP, SIGINT}) {
    SCOPED_TRACE(sig);
    std::string error;
    ASSERT_TRUE(restore::open(error)) << error;
    EXPECT_TRUE(caught(SIGSEGV));
    raise(sig);  // held: had it ended the process, the test would end here
    restore::handlers_ready();
    EXPECT_TRUE(caught(SIGBUS));
    EXPECT_EQ(restore::stop_signal(), sig);
    EXPECT_TRUE(readable(restore::signal_fd()));
    restore::close();
    EXPECT_FALSE(caught(sig));
    sigset_t held;
    sigprocmask(SIG_SETMASK, nullptr, &held);
    EXPECT_EQ(sigismember(&held, sig), 0) << "still held after close";
  }
}

TEST(Restore, CloseHandlesWhatCameWhileHeld) {
  std::string error;
  ASSERT_TRUE(restore::open(error)) << error;
  raise(SIGTERM);
  restore::close();  // no handlers_ready(): close() puts the rest in first
  EXPECT_EQ(restore::stop_signal(), SIGTERM);
}

// After a hang-up a SIGHUP may still come once the handlers are out:
// close() leaves it ignored then, and only then.
TEST(Restore, AfterAHangUpCloseLeavesSighupIgnored) {
  const struct {
    const char* what;
    int sig;    // raised before close(), 0 for none
    bool held;  // and still pending, held off by whoever called close()
    bool input_ended;
    bool ignored;
  } cases[] = {
      {"a SIGHUP", SIGHUP, false, false, true},
      {"a SIGHUP still pending", SIGHUP, true, false, true},
      {"the input's end", 0, false, true, true},
      {"a SIGTERM", SIGTERM, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string error;
    ASSERT_TRUE(restore::open(error)) << error;
    restore::handlers_ready();
    sigset_t hangup;
    sigemptyset(&hangup);
    sigaddset(&hangup, SIGHUP);
    if (c.held) sigprocmask(SIG_BLOCK, &hangup, nullptr);
    if (c.sig != 0) raise(c.sig);
    restore::close(c.input_ended);
    struct sigaction now {};
    sigaction(SIGHUP, nullptr, &now);
    EXPECT_EQ(now.sa_handler == SIG_IGN, c.ignored);
    // As the test began (a pending SIGHUP, ignored, is dropped).
    sigprocmask(SIG_UNBLOCK, &hangup, nullptr);
    signal(SIGHUP, SIG_DFL);
  }
}

}  // namespace
}  // namespace sumwise::platform::terminal
