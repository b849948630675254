// The window backend under SDL's dummy video driver: key events as SDL
// delivers them, the waiting-key rule, the wait, the pause and the close.
#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>
#include <vector>

#include "platform/window/window.h"

namespace sumwise::platform::window {
namespace {

using namespace keys;

TEST(Layout, TheLargestWholeScaleThatFitsCentred) {
  struct Case {
    int w, h;
    Layout want;
  };
  const Case cases[] = {
      {1280, 800, {2, 0, 0}},      {640, 400, {1, 0, 0}},   {1920, 1080, {2, 320, 140}},
      {1919, 1200, {2, 319, 200}}, {2560, 1600, {4, 0, 0}}, {1279, 800, {1, 319, 200}},
      {600, 300, {1, -20, -50}},  // smaller than the display: centred, cut
  };
  for (const Case& c : cases) EXPECT_EQ(layout_for(c.w, c.h), c.want) << c.w << " x " << c.h;
  EXPECT_EQ(starting_scale(1920, 1080), 2);
  EXPECT_EQ(starting_scale(3840, 2160), 2);
  EXPECT_EQ(starting_scale(1280, 720), 1);
  EXPECT_EQ(starting_scale(800, 600), 1);
  EXPECT_EQ(starting_scale(300, 200), 1);
}

// The window opens with nothing drawn in it: its first frame is the first
// display presented, drawn once.
TEST(OpeningTheWindow, DrawsNothingBeforeTheFirstDisplayIsPresented) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  std::string error;
  const auto window = Window::open(error);
  ASSERT_TRUE(window) << error;
  EXPECT_EQ(window->frames(), 0);
  Cells cells{};
  cells[0] = {' ', 0x40};  // red at the top left
  window->present(cells, Cursor{});
  EXPECT_EQ(window->frames(), 1);
  SDL_Surface* screen = SDL_GetWindowSurface(window->sdl_window());
  ASSERT_TRUE(screen);
  ASSERT_EQ(SDL_LockSurface(screen), 0);
  const Layout l = layout_for(screen->w, screen->h);
  const auto* row = static_cast<const std::uint8_t*>(screen->pixels) + l.y * screen->pitch;
  Uint8 r = 0, g = 0, b = 0;
  SDL_GetRGB(reinterpret_cast<const Uint32*>(row)[l.x], screen->format, &r, &g, &b);
  SDL_UnlockSurface(screen);
  EXPECT_EQ((graphics::Rgb{r, g, b}), graphics::PALETTE[4]) << "the presented display, not an empty one";
}

class DummyWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::string error;
    window = Window::open(error);
    ASSERT_TRUE(window) << error;
    // The events of the window's own opening are handled before a test.
    window->sleep_until(window->monotonic_now());
  }

  static void push(const SDL_Event& e) {
    ASSERT_EQ(SDL_PushEvent(const_cast<SDL_Event*>(&e)), 1) << SDL_GetError();
  }

  // A key press as SDL delivers it: the key event, then the text it typed.
  static void press(SDL_Scancode s, SDL_Keycode k, Uint16 mod = KMOD_NONE, const char* text = nullptr) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.keysym = {s, k, mod, 0};
    push(e);
    if (text) {
      SDL_Event t{};
      t.type = SDL_TEXTINPUT;
      SDL_strlcpy(t.text.text, text, sizeof t.text.text);
      push(t);
    }
  }
  static void release(SDL_Scancode s, SDL_Keycode k) {
    SDL_Event e{};
    e.type = SDL_KEYUP;
    e.key.state = SDL_RELEASED;
    e.key.keysym = {s, k, KMOD_NONE, 0};
    push(e);
  }

  std::unique_ptr<Window> window;
};

struct Press {
  SDL_Scancode scancode;
  SDL_Keycode keycode;
  Uint16 mod;
  const char* text;
};
struct KeyCase {
  const char* what;
  std::vector<Press> presses;
  std::vector<KeyCode> codes;  // what read_key gives, in order
};

const KeyCase KEY_CASES[] = {
    {"letters with their text",
     {{SDL_SCANCODE_A, SDLK_a, 0, "a"}, {SDL_SCANCODE_A, SDLK_a, KMOD_LSHIFT, "A"}},
     {'a', 'A'}},
    {"digits of the main row",
     {{SDL_SCANCODE_7, SDLK_7, 0, "7"}, {SDL_SCANCODE_0, SDLK_0, 0, "0"}},
     {'7', '0'}},
    {"a character outside ASCII", {{SDL_SCANCODE_SEMICOLON, 0xE9, 0, "\xC3\xA9"}}, {0x82}},
    {"the digit row of a layout that types symbols there",
     {{SDL_SCANCODE_1, '&', 0, "&"}, {SDL_SCANCODE_1, '&', KMOD_LALT, nullptr}},
     {'&', alt('1')}},
    {"Ctrl with letters, which type no text",
     {{SDL_SCANCODE_A, SDLK_a, KMOD_LCTRL, nullptr}, {SDL_SCANCODE_Z, SDLK_z, KMOD_RCTRL, nullptr}},
     {577, 602}},
    {"Ctrl-Z follows the layout", {{SDL_SCANCODE_W, SDLK_z, KMOD_LCTRL, nullptr}}, {602}},
    {"Alt with a letter and a digit",
     {{SDL_SCANCODE_X, SDLK_x, KMOD_LALT, "x"}, {SDL_SCANCODE_0, SDLK_0, KMOD_RALT, "0"}},
     {alt('X'), 1072}},
    {"AltGr typing a character", {{SDL_SCANCODE_Q, SDLK_q, KMOD_RALT, "@"}}, {'@'}},
    {"function keys with each modifier",
     {{SDL_SCANCODE_F1, SDLK_F1, 0, nullptr},
      {SDL_SCANCODE_F12, SDLK_F12, KMOD_LCTRL, nullptr},
      {SDL_SCANCODE_F5, SDLK_F5, KMOD_LALT, nullptr},
      {SDL_SCANCODE_F11, SDLK_F11, KMOD_LSHIFT, nullptr}},
     {2049, 2572, 3077, 3595}},
    {"Esc, Enter, Backspace, Tab",
     {{SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, 0, nullptr},
      {SDL_SCANCODE_RETURN, SDLK_RETURN, 0, nullptr},
      {SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, 0, nullptr},
      {SDL_SCANCODE_TAB, SDLK_TAB, 0, nullptr},
      {SDL_SCANCODE_TAB, SDLK_TAB, KMOD_LSHIFT, nullptr}},
     {ESC, ENTER, BACKSPACE, TAB, SHIFT_TAB}},
    {"the cursor block",
     {{SDL_SCANCODE_HOME, SDLK_HOME, 0, nullptr},
      {SDL_SCANCODE_UP, SDLK_UP, 0, nullptr},
      {SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN, 0, nullptr},
      {SDL_SCANCODE_DELETE, SDLK_DELETE, 0, nullptr},
      {SDL_SCANCODE_END, SDLK_END, KMOD_LCTRL, nullptr},
      {SDL_SCANCODE_LEFT, SDLK_LEFT, KMOD_RCTRL, nullptr}},
     {HOME, UP, PGDN, DEL, CTRL_END, CTRL_LEFT}},
    {"keypad digits when their text follows, editing keys when none does",
     {{SDL_SCANCODE_KP_7, SDLK_KP_7, KMOD_NUM, "7"},
      {SDL_SCANCODE_KP_7, SDLK_KP_7, 0, nullptr},
      {SDL_SCANCODE_KP_0, SDLK_KP_0, 0, nullptr},
      {SDL_SCANCODE_KP_2, SDLK_KP_2, KMOD_NUM, "2"},
      {SDL_SCANCODE_KP_2, SDLK_KP_2, KMOD_NUM | KMOD_LSHIFT, nullptr}},
     {'7', HOME, INS, '2', DOWN}},
    {"keypad - and + and Enter",
     {{SDL_SCANCODE_KP_MINUS, SDLK_KP_MINUS, 0, "-"},
      {SDL_SCANCODE_KP_PLUS, SDLK_KP_PLUS, 0, "+"},
      {SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, 0, nullptr},
      {SDL_SCANCODE_KP_MULTIPLY, SDLK_KP_MULTIPLY, 0, "*"}},
     {KEYPAD_MINUS, KEYPAD_PLUS, ENTER, KEYPAD_STAR}},
    {"keys with no code are passed over",
     {{SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, KMOD_LSHIFT, nullptr},
      {SDL_SCANCODE_CAPSLOCK, SDLK_CAPSLOCK, 0, nullptr},
      {SDL_SCANCODE_KP_5, SDLK_KP_5, 0, nullptr},
      {SDL_SCANCODE_UP, SDLK_UP, KMOD_LCTRL, nullptr},
      {SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, KMOD_LALT, nullptr},
      {SDL_SCANCODE_B, SDLK_b, 0, "b"}},
     {'b'}},
    // The special Shift and Ctrl codes: alone, and with a key already behind them.
    {"Shift-Esc alone", {{SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, KMOD_LSHIFT, nullptr}}, {SHIFT_ESC}},
    {"Ctrl-Esc alone", {{SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, KMOD_LCTRL, nullptr}}, {CTRL_ESC}},
    {"Ctrl-Enter alone", {{SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LCTRL, nullptr}}, {CTRL_ENTER}},
    {"Ctrl with keypad Enter alone",
     {{SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, KMOD_RCTRL, nullptr}},
     {CTRL_ENTER}},
    {"Shift-Enter alone", {{SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_RSHIFT, nullptr}}, {SHIFT_ENTER}},
    {"Shift-Space alone", {{SDL_SCANCODE_SPACE, SDLK_SPACE, KMOD_LSHIFT, " "}}, {SHIFT_SPACE}},
    {"Shift with keypad - alone",
     {{SDL_SCANCODE_KP_MINUS, SDLK_KP_MINUS, KMOD_LSHIFT, "-"}},
     {SHIFT_KEYPAD_MINUS}},
    {"Shift-Esc with a key behind it",
     {{SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, KMOD_LSHIFT, nullptr}, {SDL_SCANCODE_A, SDLK_a, 0, "a"}},
     {ESC, 'a'}},
    {"Ctrl-Enter with Ctrl-Esc behind it",
     {{SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LCTRL, nullptr},
      {SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, KMOD_LCTRL, nullptr}},
     {ENTER, CTRL_ESC}},
    {"Shift-Space then Shift with keypad +",
     {{SDL_SCANCODE_SPACE, SDLK_SPACE, KMOD_LSHIFT, " "},
      {SDL_SCANCODE_KP_PLUS, SDLK_KP_PLUS, KMOD_LSHIFT, "+"}},
     {' ', SHIFT_KEYPAD_PLUS}},
};

TEST_F(DummyWindow, KeyEventsGiveTheirCodes) {
  for (const KeyCase& c : KEY_CASES) {
    SCOPED_TRACE(c.what);
    for (const Press& p : c.presses) {
      press(p.scancode, p.keycode, p.mod, p.text);
      release(p.scancode, p.keycode);
    }
    for (const KeyCode want : c.codes) EXPECT_EQ(window->read_key(), std::optional<KeyCode>{want});
    // Nothing is left over: the next key read is the next one pressed.
    press(SDL_SCANCODE_9, SDLK_9, 0, "9");
    EXPECT_EQ(window->read_key(), std::optional<KeyCode>{'9'});
  }
}

TEST_F(DummyWindow, TextWithoutAKeyEventIsTyped) {
  SDL_Event t{};
  t.type = SDL_TEXTINPUT;
  SDL_strlcpy(t.text.text, "5\xC3\xBC", sizeof t.text.text);  // "5ü", as an input method sends it
  push(t);
  EXPECT_EQ(window->read_key(), std::optional<KeyCode>{'5'});
  EXPECT_EQ(window->read_key(), std::optional<KeyCode>{0x81});
}

TEST_F(DummyWindow, AltEnterSwitchesFullScreenAndIsNoKey) {
  press(SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT);
  press(SDL_SCANCODE_C, SDLK_c, 0, "c");
  EXPECT_EQ(window->read_key(), std::optional<KeyCode>{'c'});
  EXPECT_TRUE(SDL_GetWindowFlags(window->sdl_window()) & SDL_WINDOW_FULLSCREEN);
  press(SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, KMOD_RALT);
  press(SDL_SCANCODE_C, SDLK_c, 0, "c");
  EXPECT_EQ(window->read_key(), std::optional<KeyCode>{'c'});
  EXPECT_FALSE(SDL_GetWindowFlags(window->sdl_window()) & SDL_WINDOW_FULLSCREEN);
}

TEST_F(DummyWindow, APauseLeavesKeysQueuedForTheNextRead) {
  press(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, KMOD_LSHIFT);
  press(SDL_SCANCODE_4, SDLK_4, 0, "4");
  const Millis start = window->monotonic_now();
  EXPECT_TRUE(window->sleep_until(start + Millis{60}));
  EXPECT_GE(window->monotonic_now(), start + Millis{60});
  // The rule still sees the key behind Shift-Esc.
  EXPECT_EQ(window->read_key(), std::optional<KeyCode>{ESC});
  EXPECT_EQ(window->read_key(), std::optional<KeyCode>{'4'});
}

TEST_F(DummyWindow, ClosingTheWindowEndsTheWaitAndThePause) {
  struct Case {
    const char* what;
    SDL_Event event;
  };
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_Event close{};
  close.type = SDL_WINDOWEVENT;
  close.window.event = SDL_WINDOWEVENT_CLOSE;
  close.window.windowID = SDL_GetWindowID(window->sdl_window());
  for (const SDL_Event& e : {quit, close}) {
    window.reset();
    SetUp();  // a fresh window each time
    press(SDL_SCANCODE_A, SDLK_a, 0, "a");
    push(e);
    EXPECT_EQ(window->read_key(), std::nullopt) << "keys typed before the close are not read";
    EXPECT_TRUE(window->closed());
    EXPECT_FALSE(window->sleep_until(window->monotonic_now() + Millis{10'000}));
    EXPECT_EQ(window->read_key(), std::nullopt);
  }
}

// Pushes a key from another thread after `after`, as a person would type it
// while the program waits.
std::thread key_later(Millis after) {
  return std::thread([after] {
    std::this_thread::sleep_for(after);
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym = {SDL_SCANCODE_1, SDLK_1, KMOD_NONE, 0};
    SDL_Event t{};
    t.type = SDL_TEXTINPUT;
    SDL_strlcpy(t.text.text, "1", sizeof t.text.text);
    // Both at once, as the video driver queues them.
    SDL_Event both[] = {e, t};
    SDL_PeepEvents(both, 2, SDL_ADDEVENT, 0, 0);
  });
}

TEST_F(DummyWindow, TheWaitWakesOnlyForTheBlinkAndRedrawsForIt) {
  Cells cells{};
  struct Case {
    const char* what;
    Cursor cursor;
    std::uint8_t attr;
    int most_frames;  // in 1.1 s of waiting (more on a slow machine)
    int least_frames;
  };
  const Case cases[] = {
      // Nothing blinks: one wake, for the key, and nothing drawn.
      {"nothing blinking", {CursorShape::hidden, 1, 1}, 0x07, 0, 0},
      // The cursor changes every 250 ms: about four redraws.
      {"a cursor", {CursorShape::block, 5, 5}, 0x07, 7, 3},
      // Blinking text every 500 ms: about two.
      {"blinking text", {CursorShape::hidden, 1, 1}, 0x87, 4, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    cells[0].attr = c.attr;
    window->present(cells, c.cursor);
    const int frames = window->frames(), wakes = window->wakes();
    std::thread typist = key_later(Millis{1100});
    const auto key = window->read_key();
    typist.join();
    EXPECT_EQ(key, std::optional<KeyCode>{'1'});
    EXPECT_LE(window->frames() - frames, c.most_frames);
    EXPECT_GE(window->frames() - frames, c.least_frames);
    EXPECT_LE(window->wakes() - wakes, c.most_frames + 2) << "the wait wakes for nothing else";
  }
}

TEST_F(DummyWindow, ExposureAndResizingRedrawWithinTheWait) {
  window->present(Cells{}, Cursor{});
  const int frames = window->frames();
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = SDL_WINDOWEVENT_EXPOSED;
  push(e);
  e.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
  push(e);
  press(SDL_SCANCODE_2, SDLK_2, 0, "2");
  EXPECT_EQ(window->read_key(), std::optional<KeyCode>{'2'});
  // Both came in one batch: one frame for the two.
  EXPECT_EQ(window->frames() - frames, 1);
}

TEST_F(DummyWindow, PresentingTheSameCellsAgainDrawsNothing) {
  Cells cells{};
  cells[100] = {'x', 0x1E};
  window->present(cells, Cursor{});
  const int frames = window->frames();
  window->present(cells, Cursor{});
  EXPECT_EQ(window->frames(), frames);
  cells[101] = {'y', 0x1E};
  window->present(cells, Cursor{});
  EXPECT_EQ(window->frames(), frames + 1);
}

}  // namespace
}  // namespace sumwise::platform::window
