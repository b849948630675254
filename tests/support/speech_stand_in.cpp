/*
 * Serves a line-based speech protocol on a unix socket in a temporary directory, with one thread
 * accepting connections and one more for each client. Each finished text goes into said_ under m_,
 * where the test's thread looks for it through said and wait_for. All the threads also poll the
 * wake pipe, which carries no data: closing its write end is the signal to stop.
 */
#include "tests/support/speech_stand_in.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace sumwise::testing {

SpeechStandIn::SpeechStandIn(bool answers) : answers_(answers) {
  char dir[] = "/tmp/sumwise-speech-XXXXXX";
  if (mkdtemp(dir) == nullptr || pipe2(wake_, O_CLOEXEC) != 0) return;
  dir_ = dir;
  const std::string path = dir_ + "/speechd.sock";
  listener_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
  // Any failure up to here leaves socket_ empty, which address() passes on as an empty address.
  // The thread starts last, when all it uses is in place.
  if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      listen(listener_, 8) != 0) {
    return;
  }
  socket_ = path;
  server_ = std::thread([this] { serve(); });
}

SpeechStandIn::~SpeechStandIn() {
  // The order matters. The accepting thread is joined first, as it alone adds to threads_; the
  // descriptors are closed once no thread polls them; and rmdir needs the socket gone from the
  // directory.
  if (wake_[1] >= 0) close(wake_[1]);
  if (server_.joinable()) server_.join();
  for (std::thread& t : threads_) t.join();
  if (listener_ >= 0) close(listener_);
  if (wake_[0] >= 0) close(wake_[0]);
  if (!socket_.empty()) unlink(socket_.c_str());
  if (!dir_.empty()) rmdir(dir_.c_str());
}

std::vector<std::string> SpeechStandIn::said() const {
  const std::lock_guard lock(m_);
  return said_;
}

int SpeechStandIn::connections() const {
  const std::lock_guard lock(m_);
  return connections_;
}

bool SpeechStandIn::wait_for(std::size_t n, std::chrono::milliseconds timeout) const {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < end) {
    if (said().size() >= n) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // Catches a text that came during the last sleep, and is the only check when the timeout is 0.
  return said().size() >= n;
}

void SpeechStandIn::serve() {
  for (;;) {
    pollfd fds[2] = {{listener_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) continue;
    // The closed write end shows as POLLHUP, which poll reports unasked, so any event counts.
    if (fds[1].revents != 0) return;
    const int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    {
      const std::lock_guard lock(m_);
      ++connections_;
    }
    threads_.emplace_back([this, fd] { client(fd); });
  }
}

// One client: commands a line each; after SPEAK the text's lines up to a
// line of one dot, a leading dot doubled.
void SpeechStandIn::client(int fd) {
  std::string in;
  bool receiving = false;
  std::string text;
  const auto reply = [&](const char* r) {
    if (answers_) (void)!write(fd, r, std::strlen(r));
  };
  for (;;) {
    pollfd fds[2] = {{fd, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) continue;
    if (fds[1].revents != 0) break;
    char buf[4096];
    const ssize_t got = read(fd, buf, sizeof buf);
    if (got <= 0) break;
    in.append(buf, static_cast<std::size_t>(got));
    // A read may bring several lines or part of one; an unfinished line stays in the buffer for
    // the next read.
    for (std::size_t end; (end = in.find("\r\n")) != std::string::npos;) {
      std::string line = in.substr(0, end);
      in.erase(0, end + 2);
      if (receiving) {
        if (line == ".") {
          receiving = false;
          {
            const std::lock_guard lock(m_);
            // Stored before the reply, so a client that has its answer can count on the text being
            // in said_.
            said_.push_back(text);
          }
          reply("225-1\r\n225 OK MESSAGE QUEUED\r\n");
          continue;
        }
        // Undoes the doubling: "..a" was sent for ".a". The lone dot has been dealt with above.
        if (line.starts_with("..")) line.erase(0, 1);
        if (!text.empty()) text += '\n';
        text += line;
        continue;
      }
      // Commands are case-blind.
      std::string command = line;
      // The cast matters: toupper is undefined for negative values, which bytes above 127 can be
      // in a plain char.
      for (char& c : command) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      if (command == "SPEAK") {
        receiving = true;
        text.clear();
        reply("230 OK RECEIVING DATA\r\n");
      } else if (command == "QUIT") {
        reply("231 HAPPY HACKING\r\n");
        close(fd);
        return;
      } else if (command.starts_with("SET SELF CLIENT_NAME")) {
        reply("208 OK CLIENT NAME SET\r\n");
      } else {
        reply("200 OK\r\n");
      }
    }
  }
  close(fd);
}

}  // namespace sumwise::testing
