#include "platform/window/window.h"

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <string_view>
#include <vector>

#include "platform/graphics/contrast.h"
#include "platform/local_clock.h"
#include "platform/utf8.h"
#include "platform/window/num_lock.h"
#include "platform/window/speech.h"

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

// Ctrl-C, SIGTERM and a hang-up of the terminal the program was started
// from end the run as closing the window does, and the program then reports
// the signal.  The handler posts SDL's quit event, as SDL's own handlers do.
volatile sig_atomic_t stop_signal_ = 0;
constexpr int STOP_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP};

void on_stop_signal(int sig) {
  stop_signal_ = sig;
  SDL_Event e{};
  e.type = SDL_QUIT;
  SDL_PushEvent(&e);
}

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

std::unique_ptr<Window> Window::open(std::string& error, graphics::Describe describe) {
  // No compositor switched off for a drill; the stop signals are ours.
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // A few changed cells a frame need no graphics card: the picture is
  // drawn in memory and only the changed part handed to the window, which
  // costs a tenth of the memory of a GL context and none of its threads.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    error = std::string("cannot open a window: ") + SDL_GetError();
    return nullptr;
  }
  std::unique_ptr<Window> w(new Window);
  w->start_ = SDL_GetTicks64();
  w->narrator_ = graphics::Narrator(describe);
  stop_signal_ = 0;
  for (std::size_t i = 0; i < std::size(STOP_SIGNALS); ++i) {
    struct sigaction stop {};
    stop.sa_handler = on_stop_signal;
    sigemptyset(&stop.sa_mask);
    sigaction(STOP_SIGNALS[i], &stop, &w->old_signals_[i]);
    // A signal ignored when the program started (nohup) stays ignored.
    if (w->old_signals_[i].sa_handler == SIG_IGN) sigaction(STOP_SIGNALS[i], &w->old_signals_[i], nullptr);
  }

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
  SDL_StartTextInput();
  // No sound device is no error: the tone is then silent.
  w->audio_ready_ = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
  // The desktop's answer on contrast wakes the wait to draw again.
  w->speech_ = std::make_unique<Speech>([] {
    SDL_Event e{};
    e.type = SDL_USEREVENT;
    SDL_PushEvent(&e);
  });
  w->draw(true);
  return w;
}

Window::~Window() {
  speech_.reset();
  if (num_lock_was_) hold_num_lock(false);
  close_audio();
  if (frame_) SDL_FreeSurface(frame_);
  if (window_) SDL_DestroyWindow(window_);
  for (std::size_t i = 0; i < std::size(STOP_SIGNALS); ++i)
    sigaction(STOP_SIGNALS[i], &old_signals_[i], nullptr);
  SDL_Quit();
}

// ---------------------------------------------------------------- display

void Window::present(const Cells& cells, const Cursor& cursor) {
  cells_ = cells;
  cursor_ = cursor;
  if (speech_) speech_->say(narrator_.present(cells));
  draw();
}

void Window::draw(bool force) {
  const bool strong = speech_ && speech_->strong_contrast();
  const graphics::Rect r = canvas_->update(strong ? graphics::strong_contrast(cells_) : cells_, cursor_,
                                           graphics::blink_at(monotonic_now()));
  const bool whole = exposed_ || force;
  if (r.empty() && !whole) return;
  SDL_Surface* screen = SDL_GetWindowSurface(window_);  // made anew after a resize
  if (!screen) return;
  const Layout l = layout_for(screen->w, screen->h);
  // Nearest-pixel copies at a whole scale: each display pixel becomes a
  // scale x scale square.
  auto copy = [&](const graphics::Rect& from) {
    SDL_Rect src{from.x, from.y, from.w, from.h};
    SDL_Rect dst{l.x + from.x * l.scale, l.y + from.y * l.scale, from.w * l.scale, from.h * l.scale};
    SDL_BlitScaled(frame_, &src, screen, &dst);
    return dst;
  };
  if (whole) {
    SDL_FillRect(screen, nullptr, SDL_MapRGB(screen->format, 0, 0, 0));
    copy({0, 0, WIDTH, HEIGHT});
    SDL_UpdateWindowSurface(window_);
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
  SDL_Event e;
  int got = 0;
  if (!deadline) {
    got = SDL_WaitEvent(&e);
  } else {
    const auto left = std::max<Millis::rep>(0, (*deadline - monotonic_now()).count());
    got = SDL_WaitEventTimeout(&e, static_cast<int>(std::min<Millis::rep>(left, 60'000)));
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
    if (closed_) return std::nullopt;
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
    if (closed_) return false;
    stop_tone_when_done();
    draw();
    if (monotonic_now() >= deadline) return true;
    const auto change = next_change();
    wait_event(change ? std::min(*change, deadline) : deadline);
  }
}

// ---------------------------------------------------------------- sound

void Window::tone(int hertz, Millis length) {
  narrator_.beeped();
  if (!audio_ready_ || hertz <= 0 || length <= Millis{0}) return;
  if (!audio_) {
    // Opened for each tone and closed after it: an open device wakes the
    // program many times a second even when silent.
    SDL_AudioSpec want{};
    want.freq = AUDIO_RATE;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 512;
    audio_ = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    if (!audio_) return;
  }
  SDL_ClearQueuedAudio(audio_);
  const auto n = static_cast<std::size_t>(AUDIO_RATE * length.count() / 1000);
  std::vector<Sint16> wave(n);
  constexpr Sint16 LOUDNESS = 8000;
  for (std::size_t i = 0; i < n; ++i) {
    // Which half period sample i falls in.
    const auto half = i * 2 * static_cast<std::size_t>(hertz) / AUDIO_RATE;
    wave[i] = half % 2 == 0 ? LOUDNESS : static_cast<Sint16>(-LOUDNESS);
  }
  SDL_QueueAudio(audio_, wave.data(), static_cast<Uint32>(n * sizeof(Sint16)));
  SDL_PauseAudioDevice(audio_, 0);
  tone_end_ = monotonic_now() + length + TONE_TAIL;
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
  if (audio_) SDL_CloseAudioDevice(audio_);
  audio_ = 0;
  tone_end_.reset();
}

// ---------------------------------------------------------------- keyboard lock

void Window::hold_num_lock(bool hold) {
  if (hold) {
    if (num_lock_was_) return;
    const auto on = num_lock(window_);
    if (!on) return;  // this windowing system gives no control of it
    num_lock_was_ = *on;
    if (!*on) set_num_lock(window_, true);
    return;
  }
  if (!num_lock_was_) return;
  if (num_lock(window_) != num_lock_was_) set_num_lock(window_, *num_lock_was_);
  num_lock_was_.reset();
}

// ---------------------------------------------------------------- clocks

int Window::stop_signal() const { return stop_signal_; }

Millis Window::monotonic_now() { return Millis{static_cast<Millis::rep>(SDL_GetTicks64() - start_)}; }

TimeOfDay Window::time_of_day() { return local_time_of_day(); }

std::int64_t Window::epoch_seconds() { return local_epoch_seconds(); }

}  // namespace sumwise::platform::window
