// sumwise_traceme PROGRAM [ARGS...]: runs PROGRAM traced by the process
// that started this one and stopped at its exec, so that the bench can count
// its system calls from its first instruction on.
#include <sys/ptrace.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) return 1;
  execv(argv[1], argv + 1);
  return 127;
}
