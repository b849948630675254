#include "platform/window/speech.h"

#include <dbus/dbus.h>
#include <libspeechd.h>
#include <signal.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

namespace sumwise::platform::window {

namespace {

using Clock = std::chrono::steady_clock;

// How long a question to the bus may take before it counts as no answer.
constexpr int BUS_TIMEOUT_MS = 1000;
// The screen reader may be switched on or off during a run.
constexpr auto RECHECK = std::chrono::seconds(2);
// A speech service that could not be reached is tried again after this.
constexpr auto RETRY = std::chrono::seconds(5);
// Only the latest frames matter when the service falls behind.
constexpr std::size_t QUEUE_BOUND = 16;

// The session bus, found only where the session names it: never one
// started for the occasion.
DBusConnection* open_session_bus() {
  std::string address;
  if (const char* a = std::getenv("DBUS_SESSION_BUS_ADDRESS"); a != nullptr && *a != '\0') {
    address = a;
  } else if (const char* run = std::getenv("XDG_RUNTIME_DIR"); run != nullptr && *run != '\0') {
    const std::string path = std::string(run) + "/bus";
    struct stat st {};
    if (stat(path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode)) return nullptr;
    address = "unix:path=" + path;
  } else {
    return nullptr;
  }
  DBusError err;
  dbus_error_init(&err);
  DBusConnection* bus = dbus_connection_open_private(address.c_str(), &err);
  if (bus != nullptr && !dbus_bus_register(bus, &err)) {
    dbus_connection_close(bus);
    dbus_connection_unref(bus);
    bus = nullptr;
  }
  dbus_error_free(&err);
  if (bus != nullptr) dbus_connection_set_exit_on_disconnect(bus, FALSE);
  return bus;
}

void close_session_bus(DBusConnection* bus) {
  if (bus == nullptr) return;
  dbus_connection_close(bus);
  dbus_connection_unref(bus);
}

// The value inside any number of variants, if it has this basic type.
template <class T>
std::optional<T> unwrap(DBusMessageIter* it, int type) {
  while (dbus_message_iter_get_arg_type(it) == DBUS_TYPE_VARIANT) {
    DBusMessageIter inner;
    dbus_message_iter_recurse(it, &inner);
    *it = inner;
  }
  if (dbus_message_iter_get_arg_type(it) != type) return std::nullopt;
  T value{};
  dbus_message_iter_get_basic(it, &value);
  return value;
}

// Calls a method with two text arguments; the first value of the answer.
template <class T>
std::optional<T> ask(DBusConnection* bus, const char* service, const char* path, const char* interface,
                     const char* method, const char* first, const char* second, int type) {
  DBusMessage* call = dbus_message_new_method_call(service, path, interface, method);
  if (call == nullptr) return std::nullopt;
  dbus_message_append_args(call, DBUS_TYPE_STRING, &first, DBUS_TYPE_STRING, &second, DBUS_TYPE_INVALID);
  DBusError err;
  dbus_error_init(&err);
  DBusMessage* reply = dbus_connection_send_with_reply_and_block(bus, call, BUS_TIMEOUT_MS, &err);
  dbus_message_unref(call);
  dbus_error_free(&err);
  if (reply == nullptr) return std::nullopt;
  std::optional<T> value;
  DBusMessageIter it;
  if (dbus_message_iter_init(reply, &it)) value = unwrap<T>(&it, type);
  dbus_message_unref(reply);
  return value;
}

bool screen_reader_on(DBusConnection* bus) {
  if (bus == nullptr) return false;
  const auto on = ask<dbus_bool_t>(bus, "org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties",
                                   "Get", "org.a11y.Status", "ScreenReaderEnabled", DBUS_TYPE_BOOLEAN);
  return on.value_or(FALSE) != FALSE;
}

// The desktop portal's contrast setting: 1 asks for high contrast.  Newer
// portals answer ReadOne; older ones only Read.
bool contrast_asked(DBusConnection* bus) {
  if (bus == nullptr) return false;
  for (const char* method : {"ReadOne", "Read"}) {
    const auto v = ask<dbus_uint32_t>(bus, "org.freedesktop.portal.Desktop",
                                      "/org/freedesktop/portal/desktop", "org.freedesktop.portal.Settings",
                                      method, "org.freedesktop.appearance", "contrast", DBUS_TYPE_UINT32);
    if (v) return *v == 1;
  }
  return false;
}

// The service the desktop's screen reader runs, at the address the session
// gives (SPEECHD_ADDRESS or its own socket); never one started for us.  A
// socket that is not there is not tried: the library keeps a little memory
// from each failed attempt.
SPDConnection* open_speech() {
  char* error = nullptr;
  SPDConnectionAddress* address = spd_get_default_address(&error);
  std::free(error);
  if (address == nullptr) return nullptr;
  struct stat st {};
  SPDConnection* spd = nullptr;
  if (address->method != SPD_METHOD_UNIX_SOCKET ||
      (address->unix_socket_name != nullptr && stat(address->unix_socket_name, &st) == 0 &&
       S_ISSOCK(st.st_mode))) {
    error = nullptr;
    spd = spd_open2("sumwise", "drill", nullptr, SPD_MODE_SINGLE, address, 0, &error);
    std::free(error);
  }
  SPDConnectionAddress__free(address);
  return spd;
}

}  // namespace

std::string utterance(const std::vector<graphics::Said>& said) {
  std::string out;
  for (const graphics::Said& s : said) {
    if (!out.empty()) {
      const char last = out.back();
      out += last == '.' || last == '!' || last == '?' || last == ':' ? " " : ". ";
    }
    out += s.text;
  }
  return out;
}

struct Speech::State {
  std::mutex m;
  std::condition_variable cv;
  struct Utterance {
    bool urgent;  // a message: said in full, not cut short by what follows
    std::string text;
  };
  std::deque<Utterance> queue;
  bool stop = false;
  bool finished = false;
  std::atomic<bool> strong{false};
  std::function<void()> look_changed;

  void run();
  void speak(DBusConnection* bus);
};

void Speech::State::run() {
  DBusConnection* bus = open_session_bus();
  if (contrast_asked(bus)) {
    strong = true;
    std::function<void()> changed;
    {
      const std::lock_guard lock(m);
      changed = look_changed;
    }
    if (changed) changed();
  }
  speak(bus);
  close_session_bus(bus);
  const std::lock_guard lock(m);
  finished = true;
  cv.notify_all();
}

void Speech::State::speak(DBusConnection* bus) {
  SPDConnection* spd = nullptr;
  std::optional<Clock::time_point> checked;
  bool on = false;
  Clock::time_point retry_at{};
  for (;;) {
    std::deque<Utterance> taken;
    {
      std::unique_lock lock(m);
      cv.wait(lock, [&] { return stop || !queue.empty(); });
      if (stop) break;
      taken.swap(queue);
    }
    const auto now = Clock::now();
    if (!checked || now - *checked >= RECHECK) {
      on = screen_reader_on(bus);
      checked = now;
    }
    if (!on) {
      if (spd != nullptr) spd_close(spd);
      spd = nullptr;
      continue;
    }
    if (spd == nullptr && now >= retry_at) {
      spd = open_speech();
      if (spd == nullptr) retry_at = now + RETRY;
    }
    for (const Utterance& u : taken) {
      if (spd == nullptr) break;
      if (spd_say(spd, u.urgent ? SPD_MESSAGE : SPD_TEXT, u.text.c_str()) < 0) {
        spd_close(spd);
        spd = nullptr;
        retry_at = Clock::now() + RETRY;
      }
    }
  }
  if (spd != nullptr) spd_close(spd);
}

Speech::Speech(std::function<void()> look_changed) : state_(std::make_shared<State>()) {
  state_->look_changed = std::move(look_changed);
  static std::once_flag threads;
  std::call_once(threads, [] { dbus_threads_init_default(); });
  // The thread takes no signals: they stay the window's, and a speech
  // service gone away is an error from write(), not a SIGPIPE.
  sigset_t all, old;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &old);
  std::thread([s = state_] { s->run(); }).detach();
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

Speech::~Speech() {
  std::unique_lock lock(state_->m);
  state_->stop = true;
  state_->look_changed = nullptr;
  state_->cv.notify_all();
  // A service that hangs does not hold up the end of the run: the thread
  // is left to the process's exit after a moment.
  state_->cv.wait_for(lock, std::chrono::seconds(1), [&] { return state_->finished; });
}

void Speech::say(const std::vector<graphics::Said>& said) {
  if (said.empty()) return;
  bool urgent = false;
  for (const graphics::Said& s : said) urgent = urgent || s.voice == graphics::Voice::message;
  {
    const std::lock_guard lock(state_->m);
    state_->queue.push_back({urgent, utterance(said)});
    while (state_->queue.size() > QUEUE_BOUND) state_->queue.pop_front();
  }
  state_->cv.notify_one();
}

bool Speech::strong_contrast() const { return state_->strong; }

}  // namespace sumwise::platform::window
