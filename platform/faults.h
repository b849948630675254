// What the native backends' signal handlers share.
#pragma once

#include <csignal>

namespace sumwise::platform {

// Only a fault of the program's own code repeats by itself when the handler
// returns: the kernel's own report of a bad access, instruction or
// division.  The same signal sent by anyone (kill, a timer, a limit) has to
// be sent again, or ended on the ordinary way.
inline bool repeats_by_itself(int sig, const siginfo_t* info) {
  if (info == nullptr || info->si_code <= 0) return false;
  // BUS_MCEERR_AO: memory that failed somewhere, at no instruction of ours.
  if (sig == SIGBUS) return info->si_code != BUS_MCEERR_AO;
  return sig == SIGSEGV || sig == SIGILL || sig == SIGFPE;
}

}  // namespace sumwise::platform
