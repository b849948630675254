// A run of the menus on the headless platform: scripted keys, and a snapshot
// of the display and the settings at every wait for a key.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "menus/menus.h"
#include "platform/headless/headless.h"
#include "screen/screen.h"
#include "shell/settings.h"
#include "tests/support/drill_view.h"

namespace sumwise::testing {

using keys::KeyCode;

// A key, or a text typed one key per character.
struct Key {
  std::vector<KeyCode> codes;
  Key(KeyCode k) : codes{k} {}  // NOLINT: keys and texts mix in one list
  Key(char c) : codes{static_cast<KeyCode>(static_cast<unsigned char>(c))} {}  // NOLINT
  Key(const char* text) {  // NOLINT
    for (const char* p = text; *p != '\0'; ++p) codes.push_back(static_cast<unsigned char>(*p));
  }
};

inline std::vector<KeyCode> flatten(const std::vector<Key>& keys) {
  std::vector<KeyCode> out;
  for (const Key& k : keys) out.insert(out.end(), k.codes.begin(), k.codes.end());
  return out;
}

namespace {
// Cases print as their name in test listings, not as raw bytes.  (In the
// unnamed namespace, where the test files' case structs live, for lookup.)
template <class Case>
  requires requires(const Case& c) { std::string_view(c.name); }
void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}
}  // namespace

// Names parameterised cases by their `name`.
struct ByName {
  template <class P>
  std::string operator()(const ::testing::TestParamInfo<P>& case_info) const {
    return case_info.param.name;
  }
};

// What a wait found.
struct Wait {
  std::size_t screens = 0;
  platform::Cells cells{};
  int operation = 0, level = 0, one_number = 0;
  std::size_t beeps = 0;

  [[nodiscard]] platform::Cell at(int row, int col) const { return cells[platform::cell_index(row, col)]; }
  [[nodiscard]] std::string text(int row, int first, int last) const { return cells_text(cells, row, first, last); }
  // The title menu's highlighted item (yellow on magenta), 0 for none.
  [[nodiscard]] int operation_highlight() const {
    for (int item = 1; item <= 4; ++item) {
      if (at(9 + 2 * item, 34).attr == 0x5E) return item;
    }
    return 0;
  }
  // The level menu's highlighted item (yellow on blue), 0 for none.
  [[nodiscard]] int level_highlight() const {
    for (int item = 1; item <= 4; ++item) {
      if (at(15 + item, 32).attr == 0x1E) return item;
    }
    return 0;
  }
  [[nodiscard]] std::string prompt() const { return text(21, 33, 49); }
  [[nodiscard]] std::string warning() const { return text(22, 31, 56); }
  [[nodiscard]] std::string number() const { return text(21, 51, 52); }
  // Which drill covers the display, by the name on its fourth row.
  [[nodiscard]] std::string drill_title() const {
    std::string t = text(4, 1, 80);
    t.erase(std::remove_if(t.begin(), t.end(), [](char c) { return c < 'A' || c > 'Z'; }), t.end());
    return t;
  }
};

class MenuRun : public ::testing::Test {
 protected:
  platform::Headless h;
  screen::Session session{h};
  std::vector<Wait> waits;
  platform::Cells before{};
  bool returned = false;  // MAIN_MENU returned by itself, not at the end of the keys

  MenuRun() {
    reset_settings();
    h.on_wait = [this](platform::Headless& p) {
      waits.push_back({screen::open_screens(), p.cells(), OPERATION, LEVEL, ONE_NUMBER, p.tones().size()});
    };
  }

  void run(const std::vector<Key>& keys) { run_codes(flatten(keys)); }
  void run_codes(const std::vector<KeyCode>& keys) {
    for (const KeyCode k : keys) h.push_key(k);
    before = screen::display();
    try {
      MAIN_MENU();
      returned = true;
    } catch (const screen::RunEnded&) {
      returned = false;
    }
  }

  // The wait that followed the first n keys.
  [[nodiscard]] const Wait& after(std::size_t n) const { return waits.at(n); }
  [[nodiscard]] const Wait& last() const { return waits.back(); }
};

}  // namespace sumwise::testing
