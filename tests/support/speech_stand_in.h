// A stand-in for the desktop's speech service: it speaks the service's
// text protocol on a unix socket of its own and keeps what it was asked to
// say, for the tests of the window's speech.
#pragma once

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace sumwise::testing {

class SpeechStandIn {
 public:
  // `answers` false: it takes connections and reads, but never replies, as
  // a hung service does.
  explicit SpeechStandIn(bool answers = true);
  ~SpeechStandIn();
  SpeechStandIn(const SpeechStandIn&) = delete;
  SpeechStandIn& operator=(const SpeechStandIn&) = delete;

  // The address as clients are given it (SPEECHD_ADDRESS); empty when the
  // socket could not be made.
  [[nodiscard]] std::string address() const { return socket_.empty() ? "" : "unix_socket:" + socket_; }

  // Every text asked for, in order, and how many clients connected.
  [[nodiscard]] std::vector<std::string> said() const;
  [[nodiscard]] int connections() const;
  // Waits up to `timeout` until at least n texts were asked for.
  bool wait_for(std::size_t n, std::chrono::milliseconds timeout) const;

 private:
  void serve();
  void client(int fd);

  bool answers_;
  std::string dir_;
  std::string socket_;
  int listener_ = -1;
  int wake_[2] = {-1, -1};  // closing the write end stops the threads
  mutable std::mutex m_;
  std::vector<std::string> said_;
  int connections_ = 0;
  std::vector<std::thread> threads_;
  std::thread server_;
};

}  // namespace sumwise::testing
