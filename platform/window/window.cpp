#include "platform/window/window.h"

#include <alsa/asoundlib.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <span>
#include <string_view>
#include <vector>

#include "platform/escaped.h"
#include "platform/faults.h"
#include "platform/graphics/contrast.h"
#include "platform/local_clock.h"
#include "platform/utf8.h"
#include "platform/window/num_lock.h"
#include "platform/window/speech.h"
#include "platform/window/x11.h"

namespace sumwise::platform::window {

namespace {

using graphics::HEIGHT;
using graphics::WIDTH;

// One character from UTF-8 at s[i], advancing i; 0 at the end.  Broken
// sequences are skipped.
char32_t next_char(const char* s, std::size_t& i) {
  for (;;) {
    const auto c = utf8::decode(std::string_view(s + i));
    i += c.length;
    if (c.status == utf8::Decoded::Status::character) return c.code;
    if (c.status == utf8::Decoded::Status::incomplete) return 0;
  }
}

// Signals.  A handler only notes the signal and writes a byte to a pipe;
// the run then ends through the ordinary way out, which puts the Num Lock
// back.  On X11 the wait is ours (poll on the X connection and that pipe),
// not SDL's: SDL's wait handles X events inside itself, and each SDL event
// added there (a key, the close button's quit) makes SDL wake itself by
// sending an event to the window over a second X connection.  That event can
// reach the server after the window is gone, and the BadWindow error it
// earns ends the process with status 1 when SDL closes that connection.
int g_pipe[2] = {-1, -1};
volatile sig_atomic_t g_stop = 0;           // Ctrl-C's SIGINT, SIGTERM, SIGHUP
volatile sig_atomic_t g_fatal = 0;          // any other fatal signal sent to us
volatile sig_atomic_t g_alarm_ignored = 0;  // by whoever started us
struct sigaction g_old[NSIG];
bool g_installed[NSIG];

constexpr int STOP_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP};
// Always ours to catch, also where the caller ignored them: a real fault of
// the program comes as one of these.
constexpr int FAULT_SIGNALS[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS};
// The rest whose default ends the process (and the real-time ones).
constexpr int OTHER_FATAL_SIGNALS[] = {SIGQUIT,   SIGABRT, SIGUSR1,   SIGUSR2, SIGPIPE, SIGALRM, SIGXCPU,
                                       SIGVTALRM, SIGPROF, SIGSTKFLT, SIGXFSZ, SIGIO,   SIGPWR};

bool is_one_of(int sig, std::span<const int> set) {
  return std::find(set.begin(), set.end(), sig) != set.end();
}

void wake_the_wait() {
  const int saved = errno;
  [[maybe_unused]] const auto r = ::write(g_pipe[1], "!", 1);
  errno = saved;
}

// The end of a signalled run is given a deadline, kept by SIGALRM.
void set_deadline(Millis after) {
  itimerval t{};
  t.it_value.tv_sec = static_cast<time_t>(after.count() / 1000);
  t.it_value.tv_usec = static_cast<suseconds_t>(after.count() % 1000 * 1000);
  setitimer(ITIMER_REAL, &t, nullptr);
}

extern "C" void on_signal(int sig, siginfo_t* info, void*) {
  const int ending = g_stop != 0 ? g_stop : g_fatal;
  if (sig == SIGALRM && ending != 0) _exit(128 + ending);  // the deadline passed
  if (sig == SIGALRM && g_alarm_ignored != 0) return;
  if (repeats_by_itself(sig, info)) {
    // A real fault: the lock put back on a connection of its own, then the
    // fault handed to whoever had it before (the default action, or a
    // sanitizer's report); it repeats when we return.
    num_lock_rescue_from_handler();
    struct sigaction old = g_old[sig];
    if ((old.sa_flags & SA_SIGINFO) == 0 && old.sa_handler == SIG_IGN) old.sa_handler = SIG_DFL;
    sigaction(sig, &old, nullptr);
    return;
  }
  if (ending == 0) {
    if (is_one_of(sig, STOP_SIGNALS)) {
      g_stop = sig;
    } else {
      g_fatal = sig;
    }
    set_deadline(Window::SIGNALLED_END);
  }
  wake_the_wait();
}

void install(int sig, bool even_if_ignored) {
  struct sigaction now {};
  sigaction(sig, nullptr, &now);
  // A signal ignored when the program started (nohup) stays ignored; SIGALRM
  // keeps the deadline, so it is caught and passed over instead.
  const bool ignored = (now.sa_flags & SA_SIGINFO) == 0 && now.sa_handler == SIG_IGN;
  if (sig == SIGALRM) g_alarm_ignored = ignored;
  if (!even_if_ignored && ignored && sig != SIGALRM) return;
  struct sigaction sa {};
  sa.sa_sigaction = on_signal;
  sigfillset(&sa.sa_mask);
  sa.sa_flags = SA_SIGINFO;
  sigaction(sig, &sa, &g_old[sig]);
  g_installed[sig] = true;
}

void install_handlers() {
  g_stop = 0;
  g_fatal = 0;
  for (const int s : STOP_SIGNALS) install(s, false);
  for (const int s : FAULT_SIGNALS) install(s, true);
  for (const int s : OTHER_FATAL_SIGNALS) install(s, false);
  for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) install(s, false);
}

void uninstall_handlers() {
  for (int s = 1; s < NSIG; ++s) {
    if (g_installed[s]) sigaction(s, &g_old[s], nullptr);
    g_installed[s] = false;
  }
}

bool open_pipe() {
  if (pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) == 0) return true;
  g_pipe[0] = g_pipe[1] = -1;
  return false;
}

void close_pipe() {
  for (int& fd : g_pipe) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
}

// Empties the pipe; false when it held the byte that stops the forwarder.
bool drain_pipe() {
  char bytes[64];
  bool go_on = true;
  for (ssize_t n; (n = ::read(g_pipe[0], bytes, sizeof bytes)) > 0;) {
    if (std::memchr(bytes, 0, static_cast<std::size_t>(n)) != nullptr) go_on = false;
  }
  return go_on;
}

// The sound library's own error messages (a missing device is no error here).
extern "C" void quiet_alsa(const char*, int, const char*, int, const char*, ...) {}

// How long after a tone's last sample the sound device is closed: the
// device's own buffer still plays after the queue is empty.
constexpr Millis TONE_TAIL{150};

}  // namespace

Layout layout_for(int width, int height) {
  const int scale = std::max(1, std::min(width / WIDTH, height / HEIGHT));
  return {scale, (width - WIDTH * scale) / 2, (height - HEIGHT * scale) / 2};
}

int starting_scale(int desktop_width, int desktop_height) {
  return std::clamp(std::min(desktop_width / WIDTH, desktop_height / HEIGHT), 1, 2);
}

namespace {

bool set(const char* variable) {
  const char* v = std::getenv(variable);
  return v != nullptr && *v != 0;
}

}  // namespace

std::unique_ptr<Window> Window::open(std::string& error, graphics::Describe describe) {
  // Without a display SDL would fall back to a driver that draws nowhere;
  // only one the user names may be used then.
  if (!set("SDL_VIDEODRIVER")) {
    const bool x11 = set("DISPLAY"), wayland = set("WAYLAND_DISPLAY");
    if (!x11 && !wayland) {
      error = "cannot open a window: there is no display (neither DISPLAY nor WAYLAND_DISPLAY is set)";
      return nullptr;
    }
    SDL_SetHint(SDL_HINT_VIDEODRIVER, x11 && wayland ? "x11,wayland" : x11 ? "x11" : "wayland");
  }
  // No compositor switched off for a drill; the signals are ours.
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // A few changed cells a frame need no graphics card: the picture is
  // drawn in memory and only the changed part handed to the window, which
  // costs a tenth of the memory of a GL context and none of its threads.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  snd_lib_error_set_handler(quiet_alsa);
  if (!open_pipe()) {
    error = std::string("cannot open a window: ") + std::strerror(errno);
    return nullptr;
  }
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    error = std::string("cannot open a window: ") + SDL_GetError();
    // Where the display was ours to choose, say which could not be reached.
    if (!set("SDL_VIDEODRIVER")) {
      const bool x11 = set("DISPLAY");
      error = std::string("cannot open a window on ") + (x11 ? "the X display " : "the Wayland display ") +
              escaped(std::getenv(x11 ? "DISPLAY" : "WAYLAND_DISPLAY")) + ": " + SDL_GetError();
    }
    SDL_Quit();
    close_pipe();
    return nullptr;
  }
  std::unique_ptr<Window> w(new Window);
  w->start_ = SDL_GetTicks64();
  w->narrator_ = graphics::Narrator(describe);
  install_handlers();

  SDL_Rect desktop{0, 0, WIDTH * 2, HEIGHT * 2};
  SDL_GetDisplayUsableBounds(0, &desktop);
  const int scale = starting_scale(desktop.w, desktop.h);
  w->window_ = SDL_CreateWindow(TITLE, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, WIDTH * scale,
                                HEIGHT * scale, SDL_WINDOW_RESIZABLE);
  if (w->window_) {
    SDL_SetWindowMinimumSize(w->window_, WIDTH, HEIGHT);
    // The frame as a surface, to copy from at the window's scale.
    w->frame_ =
        SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint32_t*>(w->canvas_->pixels()), WIDTH, HEIGHT,
                                           32, graphics::Canvas::pitch(), SDL_PIXELFORMAT_ARGB8888);
    if (w->frame_) SDL_SetSurfaceBlendMode(w->frame_, SDL_BLENDMODE_NONE);
  }
  if (!w->frame_ || !SDL_GetWindowSurface(w->window_)) {
    error = std::string("cannot open a window: ") + SDL_GetError();
    return nullptr;
  }
  w->x11_fd_ = x11_connection(w->window_);
  if (w->x11_fd_ < 0) {
    // Elsewhere SDL's own wait is used, and a signal reaches it as SDL's
    // quit event, pushed from a thread of ours rather than from the handler.
    w->forwarder_ = std::thread([] {
      for (;;) {
        pollfd in{g_pipe[0], POLLIN, 0};
        if (poll(&in, 1, -1) < 0 && errno != EINTR) return;
        if (!drain_pipe()) return;
        if (g_stop != 0 || g_fatal != 0) {
          SDL_Event e{};
          e.type = SDL_QUIT;
          SDL_PushEvent(&e);
        }
      }
    });
  }
  SDL_StartTextInput();
  // Nothing is drawn yet: the first frame is the first one presented.  The
  // events that opening the window queued are taken as they stand (only
  // the window's showing, which the first frame covers); the X server's
  // wait until that frame is up (taking them asks it a dozen questions).
  SDL_Event e;
  while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1) w->handle(e);
  return w;
}

void Window::start_speech() {
  // The desktop's answer on contrast wakes the wait to draw again.
  speech_ = std::make_unique<Speech>([] {
    SDL_Event e{};
    e.type = SDL_USEREVENT;
    SDL_PushEvent(&e);
    wake_the_wait();
  });
}

Window::~Window() {
  speech_.reset();
  hold_num_lock(false);
  close_num_lock_rescue();
  close_audio();
  if (frame_) SDL_FreeSurface(frame_);
  if (window_) SDL_DestroyWindow(window_);
  if (forwarder_.joinable()) {
    [[maybe_unused]] const auto r = ::write(g_pipe[1], "", 1);
    forwarder_.join();
  }
  SDL_Quit();
  // All given back: the signal's deadline is no longer needed.
  set_deadline(Millis{0});
  uninstall_handlers();
  close_pipe();
  if (const int sig = g_fatal; sig != 0) {
    g_fatal = 0;
    signal(sig, SIG_DFL);
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, sig);
    sigprocmask(SIG_UNBLOCK, &one, nullptr);
    raise(sig);
  }
}

bool Window::closed() const { return closed_ || g_stop != 0 || g_fatal != 0; }

// ---------------------------------------------------------------- display

void Window::present(const Cells& cells, const Cursor& cursor) {
  cells_ = cells;
  cursor_ = cursor;
  draw();
  // The speech thread and its bus start once the first frame is up, so
  // that they never hold it up.
  if (!speech_) start_speech();
  speech_->say(narrator_.present(cells));
}

void Window::draw() {
  const bool strong = speech_ && speech_->strong_contrast();
  const graphics::Rect r = canvas_->update(strong ? graphics::strong_contrast(cells_) : cells_, cursor_,
                                           graphics::blink_at(monotonic_now()));
  const bool whole = exposed_;
  if (r.empty() && !whole) return;
  SDL_Surface* screen = SDL_GetWindowSurface(window_);  // made anew after a resize
  if (!screen) return;
  if (whole) {
    // Laid out for the size the window has on the screen: without a window
    // manager, full screen changes SDL's idea of the size but not the
    // window.  Until then SDL's idea is right, and asking costs a round trip.
    auto [w, h] = (switched_full_screen_ ? x11_window_size(window_) : std::nullopt)
                      .value_or(std::pair{screen->w, screen->h});
    layout_ = layout_for(std::min(w, screen->w), std::min(h, screen->h));
  }
  const Layout& l = layout_;
  // Nearest-pixel copies at a whole scale: each display pixel becomes a
  // scale x scale square.
  auto copy = [&](const graphics::Rect& from) {
    SDL_Rect src{from.x, from.y, from.w, from.h};
    SDL_Rect dst{l.x + from.x * l.scale, l.y + from.y * l.scale, from.w * l.scale, from.h * l.scale};
    SDL_BlitScaled(frame_, &src, screen, &dst);
    return dst;
  };
  if (whole) {
    // Black around the display; the display itself is copied over whole.
    const int right = l.x + WIDTH * l.scale, bottom = l.y + HEIGHT * l.scale;
    const SDL_Rect margins[] = {{0, 0, screen->w, l.y},
                                {0, bottom, screen->w, screen->h - bottom},
                                {0, l.y, l.x, HEIGHT * l.scale},
                                {right, l.y, screen->w - right, HEIGHT * l.scale}};
    const Uint32 black = SDL_MapRGB(screen->format, 0, 0, 0);
    for (const SDL_Rect& m : margins)
      if (m.w > 0 && m.h > 0) SDL_FillRect(screen, &m, black);
    copy({0, 0, WIDTH, HEIGHT});
    const unsigned long serial = x11_next_request(window_);
    SDL_UpdateWindowSurface(window_);
    // What the server exposed before it took this frame needs no frame of
    // its own, such as the exposure of the window's first showing.
    x11_drop_exposures_before(window_, serial);
  } else {
    // Only the part that changed goes to the window.
    const SDL_Rect changed = copy(r);
    SDL_UpdateWindowSurfaceRects(window_, &changed, 1);
  }
  exposed_ = false;
  ++frames_;
}

// ---------------------------------------------------------------- events

std::optional<Millis> Window::next_change() {
  std::optional<Millis> at = graphics::next_blink_change(monotonic_now(), cells_, cursor_);
  if (tone_end_ && (!at || *tone_end_ < *at)) at = tone_end_;
  return at;
}

void Window::take_events() {
  SDL_Event e;
  while (SDL_PollEvent(&e)) handle(e);
}

void Window::wait_event(std::optional<Millis> deadline) {
  const auto left = [&] {
    return deadline ? std::max<Millis::rep>(0, (*deadline - monotonic_now()).count()) : Millis::rep{-1};
  };
  if (x11_fd_ >= 0) {
    // X events are read by the next take_events(); the wait is for the
    // connection, the pipe of the signals, or the deadline.
    if (!SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) && !x11_events_waiting(window_) && !closed()) {
      pollfd fds[2] = {{x11_fd_, POLLIN, 0}, {g_pipe[0], POLLIN, 0}};
      poll(fds, 2, static_cast<int>(std::min<Millis::rep>(left(), 60'000)));
      drain_pipe();
    }
    ++wakes_;
    return;
  }
  SDL_Event e;
  int got = 0;
  if (!deadline) {
    got = SDL_WaitEvent(&e);
  } else {
    got = SDL_WaitEventTimeout(&e, static_cast<int>(std::min<Millis::rep>(left(), 60'000)));
  }
  ++wakes_;
  if (got) handle(e);
}

void Window::handle(const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT: closed_ = true; break;
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE: closed_ = true; break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESIZED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED: exposed_ = true; break;
        default: break;
      }
      break;
    case SDL_KEYDOWN: key_down(e.key); break;
    case SDL_TEXTINPUT: text(e.text.text); break;
    default: break;
  }
}

void Window::key_down(const SDL_KeyboardEvent& key) {
  const SDL_Keysym& ks = key.keysym;
  // The text that the press typed is queued right behind it.
  std::string typed;
  SDL_Event next;
  if (SDL_PeepEvents(&next, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1 &&
      next.type == SDL_TEXTINPUT && SDL_PeepEvents(&next, 1, SDL_GETEVENT, SDL_TEXTINPUT, SDL_TEXTINPUT) == 1)
    typed = next.text.text;

  graphics::Modifiers mods = modifiers(ks.mod);
  if (mods.alt && (ks.scancode == SDL_SCANCODE_RETURN || ks.scancode == SDL_SCANCODE_KP_ENTER)) {
    fullscreen_ = !fullscreen_;
    switched_full_screen_ = true;
    SDL_SetWindowFullscreen(window_, fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    exposed_ = true;
    return;
  }
  std::size_t at = 0;
  const char32_t first = next_char(typed.c_str(), at);
  // The right Alt of many layouts types other characters (AltGr): a press
  // that typed something the key does not show is a character, no Alt key.
  if ((ks.mod & KMOD_RALT) && !(ks.mod & KMOD_LALT) && first != 0 && first != static_cast<char32_t>(ks.sym) &&
      first != static_cast<char32_t>(SDL_toupper(ks.sym)))
    mods.alt = mods.ctrl = false;
  if (const auto code = graphics::key_code({pc_key(ks), mods, first})) pending_.push(*code);
  text(typed.c_str() + at);  // anything more it typed
}

void Window::text(const char* utf8) {
  std::size_t i = 0;
  while (const char32_t c = next_char(utf8, i)) {
    if (const auto code = graphics::key_code({graphics::PcKey::other_character, {}, c})) pending_.push(*code);
  }
}

std::optional<keys::KeyCode> Window::read_key() {
  for (;;) {
    take_events();
    if (closed()) return std::nullopt;
    stop_tone_when_done();
    draw();
    if (const auto k = pending_.pop()) return k;
    wait_event(next_change());
  }
}

bool Window::sleep_until(Millis deadline) {
  for (;;) {
    // Keys typed meanwhile are taken off SDL's queue (their text goes with
    // them) but wait in ours for the next read.
    take_events();
    if (closed()) return false;
    stop_tone_when_done();
    draw();
    if (monotonic_now() >= deadline) return true;
    const auto change = next_change();
    wait_event(change ? std::min(*change, deadline) : deadline);
  }
}

// ---------------------------------------------------------------- sound

namespace {

std::size_t samples_in(Millis length) { return static_cast<std::size_t>(AUDIO_RATE * length.count() / 1000); }

}  // namespace

void Window::tone(int hertz, Millis length) {
  narrator_.beeped();
  if (hertz <= 0 || length <= Millis{0} || !open_audio()) return;
  // Each tone is queued after the one before, with a gap, so that each is
  // heard; a flood of tones is cut at what the queue may hold.
  const std::size_t queued = SDL_GetQueuedAudioSize(audio_) / sizeof(Sint16);
  const std::size_t gap = queued > 0 ? samples_in(TONE_GAP) : 0;
  const std::size_t n = samples_in(length);
  if (queued + gap + n > samples_in(MOST_QUEUED_SOUND)) return;
  std::vector<Sint16> wave(gap + n);
  constexpr Sint16 LOUDNESS = 8000;
  for (std::size_t i = 0; i < n; ++i) {
    // Which half period sample i falls in.
    const auto half = i * 2 * static_cast<std::size_t>(hertz) / AUDIO_RATE;
    wave[gap + i] = half % 2 == 0 ? LOUDNESS : static_cast<Sint16>(-LOUDNESS);
  }
  SDL_QueueAudio(audio_, wave.data(), static_cast<Uint32>(wave.size() * sizeof(Sint16)));
  SDL_PauseAudioDevice(audio_, 0);
  const Millis all{static_cast<Millis::rep>((queued + wave.size()) * 1000 / AUDIO_RATE)};
  tone_end_ = monotonic_now() + all + TONE_TAIL;
}

bool Window::open_audio() {
  if (audio_) return true;
  // Opened for the tones and closed after them: an open device, and even
  // the sound system's watch for devices, wakes the program many times a
  // second.
  sound_found_ = false;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  SDL_AudioSpec want{};
  want.freq = AUDIO_RATE;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = 512;
  audio_ = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
  if (!audio_) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  sound_found_ = true;
  return true;
}

void Window::stop_tone_when_done() {
  if (!tone_end_ || monotonic_now() < *tone_end_) return;
  if (audio_ && SDL_GetQueuedAudioSize(audio_) > 0) {
    tone_end_ = monotonic_now() + TONE_TAIL;
    return;
  }
  close_audio();
}

void Window::close_audio() {
  if (audio_) {
    SDL_CloseAudioDevice(audio_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  audio_ = 0;
  tone_end_.reset();
}

// ---------------------------------------------------------------- keyboard lock

void Window::hold_num_lock(bool hold) {
  if (hold == num_lock_held_) return;
  num_lock_held_ = hold;
  if (hold) {
    // Left alone when it is on already: another program (a second drill)
    // may have switched it on, and it is that one's to switch off.
    num_lock_switched_on_ = num_lock(window_) == false && set_num_lock(window_, true);
    if (num_lock_switched_on_) arm_num_lock_rescue(window_, true);
    return;
  }
  arm_num_lock_rescue(window_, false);
  if (num_lock_switched_on_ && num_lock(window_) == true) set_num_lock(window_, false);
  num_lock_switched_on_ = false;
}

// ---------------------------------------------------------------- clocks

int Window::stop_signal() const { return g_stop != 0 ? g_stop : g_fatal; }

Millis Window::monotonic_now() { return Millis{static_cast<Millis::rep>(SDL_GetTicks64() - start_)}; }

TimeOfDay Window::time_of_day() { return local_time_of_day(); }

std::int64_t Window::epoch_seconds() { return local_epoch_seconds(); }

}  // namespace sumwise::platform::window
