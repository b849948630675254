#include "platform/terminal/key_decoder.h"

#include <algorithm>
#include <cstdint>

#include "platform/terminal/cp437.h"

namespace sumwise::platform::terminal {

namespace k = keys;
using keys::KeyCode;

namespace {

// No key sequence is longer; a run of bytes past this is not one.
constexpr std::size_t MAX_SEQUENCE = 256;

// Modifier bits as the terminals number them (the parameter is 1 + these).
constexpr int SHIFT = 1, ALT = 2, CTRL = 4;
// Caps Lock and Num Lock, which some protocols report: they change nothing.
constexpr int LOCKS = 64 | 128;

std::optional<KeyCode> navigation(KeyCode base, int mods) {
  if (mods == 0 || mods == SHIFT) return base;
  if (mods != CTRL) return std::nullopt;
  switch (base) {
    case k::HOME: return k::CTRL_HOME;
    case k::END: return k::CTRL_END;
    case k::LEFT: return k::CTRL_LEFT;
    case k::RIGHT: return k::CTRL_RIGHT;
    case k::PGUP: return k::CTRL_PGUP;
    case k::PGDN: return k::CTRL_PGDN;
    default: return std::nullopt;
  }
}

std::optional<KeyCode> function_key(int n, int mods) {
  switch (mods) {
    case 0: return k::f(n);
    case SHIFT: return k::shift_f(n);
    case CTRL: return k::ctrl_f(n);
    case ALT: return k::alt_f(n);
    default: return std::nullopt;
  }
}

// The final letters that CSI and SS3 share: the cursor keys, Home and End,
// and F1 to F4.
std::optional<KeyCode> cursor_or_pf_key(char final, int mods) {
  switch (final) {
    case 'A': return navigation(k::UP, mods);
    case 'B': return navigation(k::DOWN, mods);
    case 'C': return navigation(k::RIGHT, mods);
    case 'D': return navigation(k::LEFT, mods);
    case 'H': return navigation(k::HOME, mods);
    case 'F': return navigation(k::END, mods);
    case 'P': return function_key(1, mods);
    case 'Q': return function_key(2, mods);
    case 'R': return function_key(3, mods);
    case 'S': return function_key(4, mods);
    default: return std::nullopt;
  }
}

// A key with up to one of Shift and Ctrl that has its own code when shifted
// or controlled (Enter, Esc, Backspace, Tab, Space, keypad - and +).
std::optional<KeyCode> pick(int mods, KeyCode plain, std::optional<KeyCode> shifted,
                            std::optional<KeyCode> controlled) {
  if (mods == 0) return plain;
  if (mods == SHIFT) return shifted;
  if (mods == CTRL) return controlled;
  return std::nullopt;
}

std::optional<KeyCode> printable(char32_t c) {
  if (c < 0x20 || c == 0x7F) return std::nullopt;
  return unicode_to_cp437(c);
}

// A key given as its character (or the keyboard protocol's number for it)
// and modifiers: CSI code;mods u and CSI 27;mods;code ~.
std::optional<KeyCode> character_key(std::uint32_t code, int mods) {
  switch (code) {
    case 13:
    case 57414:  // keypad Enter
      return pick(mods, k::ENTER, k::SHIFT_ENTER, k::CTRL_ENTER);
    case 27: return pick(mods, k::ESC, k::SHIFT_ESC, k::CTRL_ESC);
    case 8:
    case 127: return pick(mods, k::BACKSPACE, k::SHIFT_BACKSPACE, k::CTRL_BACKSPACE);
    case 9: return pick(mods, k::TAB, k::SHIFT_TAB, std::nullopt);
    case 32: return pick(mods, ' ', k::SHIFT_SPACE, k::CTRL_SPACE);
    case 57411: return pick(mods, k::KEYPAD_STAR, std::nullopt, std::nullopt);
    case 57412: return pick(mods, k::KEYPAD_MINUS, k::SHIFT_KEYPAD_MINUS, std::nullopt);
    case 57413: return pick(mods, k::KEYPAD_PLUS, k::SHIFT_KEYPAD_PLUS, std::nullopt);
    case 57361:  // Print Screen
      if (mods == CTRL) return k::CTRL_PRTSC;
      return std::nullopt;
    default: break;
  }
  if (code >= 57399 && code <= 57408) code = '0' + (code - 57399);  // keypad digits
  else if (code == 57409) code = '.';
  else if (code == 57410) code = '/';
  else if (code == 57415) code = '=';
  else if (code >= 57417 && code <= 57426) {
    constexpr KeyCode pad[] = {k::LEFT, k::RIGHT, k::UP, k::DOWN, k::PGUP,
                               k::PGDN, k::HOME, k::END, k::INS, k::DEL};
    return navigation(pad[code - 57417], mods);
  }

  const bool letter = (code >= 'a' && code <= 'z') || (code >= 'A' && code <= 'Z');
  const bool digit = code >= '0' && code <= '9';
  if ((mods & CTRL) != 0) {
    if ((mods & ALT) != 0 || code < 0x21 || code > 0x7E) return std::nullopt;
    if (!letter && mods != CTRL) return std::nullopt;
    return k::ctrl(static_cast<char>(code));
  }
  if ((mods & ALT) != 0) {
    if (!(letter || digit)) return std::nullopt;
    return k::alt(static_cast<char>(code));
  }
  if (mods == SHIFT && code >= 'a' && code <= 'z') code -= 'a' - 'A';
  return printable(code);
}

struct Params {
  std::vector<int> values;  // the first sub-field of each; -1 when empty
  int at(std::size_t i, int fallback) const {
    return i < values.size() && values[i] >= 0 ? values[i] : fallback;
  }
};

Params parse_params(const std::string& s) {
  Params p;
  int value = -1;
  bool sub = false;  // past a ':' in this field: ignored
  for (const char c : s) {
    if (c == ';') {
      p.values.push_back(value);
      value = -1;
      sub = false;
    } else if (c == ':') {
      sub = true;
    } else if (c >= '0' && c <= '9' && !sub) {
      value = (value < 0 ? 0 : value) * 10 + (c - '0');
      if (value > 1'000'000) value = 1'000'000;
    }
  }
  p.values.push_back(value);
  return p;
}

}  // namespace

void KeyDecoder::add_sequence(std::string_view bytes, KeyCode code) {
  if (bytes.size() < 2 || bytes[0] != '\x1b' || bytes.size() > MAX_SEQUENCE) return;
  sequences_.emplace_back(std::string(bytes), code);
}

void KeyDecoder::add_linux_console_keys() {
  add_sequence("\x1bOl", k::KEYPAD_PLUS);
  add_sequence("\x1bOS", k::KEYPAD_MINUS);
  add_sequence("\x1bOR", k::KEYPAD_STAR);
}

void KeyDecoder::feed(std::string_view bytes, Millis arrival) {
  ++feeds_;
  for (const char c : bytes) bytes_.push_back({static_cast<unsigned char>(c), arrival, feeds_});
}

std::size_t KeyDecoder::joined() const {
  std::size_t n = 1;
  while (n < bytes_.size() && n < MAX_SEQUENCE &&
         (may_wait_long(n) || bytes_[n].at - bytes_[n - 1].at <= ESC_WAIT)) {
    ++n;
  }
  return n;
}

bool KeyDecoder::unfinished(std::size_t n) const {
  const auto all_in = [&](std::size_t from, unsigned char low, unsigned char high) {
    for (std::size_t i = from; i < n; ++i) {
      if (bytes_[i].value < low || bytes_[i].value > high) return false;
    }
    return true;
  };
  const unsigned char first = bytes_[0].value;
  if (first == 0x1B) {
    // A lone Esc is not a sequence yet: the short wait decides it.
    if (n < 2) return false;
    if (bytes_[1].value == '[') return all_in(2, 0x20, 0x3F);  // parameters, no final byte yet
    if (bytes_[1].value == 'O') return all_in(2, 0x30, 0x3F);  // a modifier, no final byte yet
    return false;
  }
  if (!utf8_ || first < 0xC2 || first > 0xF4) return false;
  const std::size_t length = first < 0xE0 ? 2 : first < 0xF0 ? 3 : 4;
  return n < length && all_in(1, 0x80, 0xBF);
}

bool KeyDecoder::may_wait_long(std::size_t n) const {
  return unfinished(n) || (last_taken_feed_ && *last_taken_feed_ == bytes_[0].feed);
}

std::optional<KeyDecoder::Millis> KeyDecoder::decided_at(std::size_t n) const {
  if (!waiting_since_) return std::nullopt;
  return std::max(bytes_[n - 1].at, *waiting_since_) + (may_wait_long(n) ? SEQUENCE_WAIT : ESC_WAIT);
}

std::optional<KeyDecoder::Millis> KeyDecoder::deadline() const {
  if (bytes_.empty()) return std::nullopt;
  return decided_at(joined());
}

std::optional<KeyCode> KeyDecoder::next(Millis now) {
  while (!bytes_.empty()) {
    const std::size_t avail = joined();
    const auto at = decided_at(avail);
    const bool complete = avail < bytes_.size() || (at && now >= *at);
    const Result r = decode(avail, complete);
    if (r.step == Step::wait) return std::nullopt;
    last_taken_feed_ = bytes_[r.length - 1].feed;
    bytes_.erase(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(r.length));
    if (r.key) return r.key;
  }
  return std::nullopt;
}

KeyDecoder::Result KeyDecoder::decode(std::size_t avail, bool complete) {
  const unsigned char b = bytes_[0].value;
  const auto key = [](KeyCode c) { return Result{Step::key, 1, c}; };
  if (b == 0x1B) return escape(avail, complete);
  switch (b) {
    case 0: return key(k::CTRL_SPACE);
    case 8:
    case 0x7F: return key(k::BACKSPACE);
    case 9: return key(k::TAB);
    case 13: return key(k::ENTER);
    default: break;
  }
  if (b < 0x20) return key(static_cast<KeyCode>(512 + b + 64));  // Ctrl-A is 1
  if (b < 0x80) return key(b);
  if (utf8_) return utf8_character(avail, complete);
  const auto c = printable(b);  // Latin-1
  return c ? key(*c) : Result{Step::dropped, 1, {}};
}

KeyDecoder::Result KeyDecoder::utf8_character(std::size_t avail, bool complete) {
  const unsigned char lead = bytes_[0].value;
  std::size_t length = 0;
  char32_t c = 0;
  if (lead >= 0xC2 && lead <= 0xDF) length = 2, c = lead & 0x1F;
  else if (lead >= 0xE0 && lead <= 0xEF) length = 3, c = lead & 0x0F;
  else if (lead >= 0xF0 && lead <= 0xF4) length = 4, c = lead & 0x07;
  else return {Step::dropped, 1, {}};
  for (std::size_t i = 1; i < length; ++i) {
    if (i >= avail) return complete ? Result{Step::dropped, i, {}} : Result{Step::wait, 0, {}};
    const unsigned char b = bytes_[i].value;
    if ((b & 0xC0) != 0x80) return {Step::dropped, i, {}};
    c = (c << 6) | (b & 0x3F);
  }
  const auto code = printable(c);
  return code ? Result{Step::key, length, *code} : Result{Step::dropped, length, {}};
}

KeyDecoder::Result KeyDecoder::terminfo(std::size_t avail, bool complete) {
  std::size_t best = 0;
  KeyCode code = 0;
  bool longer = false;  // the bytes so far could still become a longer string
  for (const auto& [seq, c] : sequences_) {
    std::size_t n = 0;
    while (n < seq.size() && n < avail && bytes_[n].value == static_cast<unsigned char>(seq[n])) ++n;
    if (n == seq.size() && n > best) best = n, code = c;
    else if (n == avail && n < seq.size()) longer = true;
  }
  if (longer && !complete) return {Step::wait, 0, {}};
  if (best > 0) return {Step::key, best, code};
  return {Step::dropped, 0, {}};  // length 0: no terminfo string here
}

KeyDecoder::Result KeyDecoder::escape(std::size_t avail, bool complete) {
  if (const Result t = terminfo(avail, complete); t.step == Step::wait || t.length > 0) return t;
  if (avail == 1) return complete ? Result{Step::key, 1, k::ESC} : Result{Step::wait, 0, {}};
  const unsigned char c = bytes_[1].value;
  if (c == '[') return control_sequence(avail, complete, false);
  if (c == 'O') return control_sequence(avail, complete, true);
  if (c == 0x1B) return {Step::key, 1, k::ESC};  // Esc Esc: the first stands alone
  const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  if (letter || (c >= '0' && c <= '9')) return {Step::key, 2, k::alt(static_cast<char>(c))};
  if (c >= 0x80 && utf8_) {
    // Alt with a non-ASCII character has no code: drop the whole character.
    std::size_t n = 2;
    while (n < avail && (bytes_[n].value & 0xC0) == 0x80) ++n;
    return {Step::dropped, n, {}};
  }
  return {Step::dropped, 2, {}};
}

KeyDecoder::Result KeyDecoder::control_sequence(std::size_t avail, bool complete, bool ss3) {
  std::size_t i = 2;
  if (!ss3 && avail > 2 && bytes_[2].value == '[') {  // the Linux console's F1-F5: ESC [ [ A
    if (avail < 4) return complete ? Result{Step::dropped, avail, {}} : Result{Step::wait, 0, {}};
    const unsigned char f = bytes_[3].value;
    if (f >= 'A' && f <= 'E') return {Step::key, 4, k::f(f - 'A' + 1)};
    return {Step::dropped, 4, {}};
  }
  std::string params;
  char intermediate = 0;
  for (;; ++i) {
    if (i >= avail) {
      if (!complete) return {Step::wait, 0, {}};
      if (ss3 && avail == 2) return {Step::key, 2, k::alt('O')};
      return {Step::dropped, avail, {}};  // cut short: swallow what came
    }
    const unsigned char b = bytes_[i].value;
    if (b >= 0x30 && b <= 0x3F && intermediate == 0) {
      params.push_back(static_cast<char>(b));
    } else if (b >= 0x20 && b <= 0x2F) {
      intermediate = static_cast<char>(b);
    } else if (b >= 0x40 && b <= 0x7E) {
      break;
    } else {
      return {Step::dropped, i, {}};  // not part of any sequence: stop before it
    }
  }
  const char final = static_cast<char>(bytes_[i].value);
  std::optional<KeyCode> key;
  if (ss3) {
    if (intermediate == 0) key = ss3_key(parse_params(params).at(0, 0), final);
  } else {
    key = csi_key(params, intermediate, final);
  }
  return key ? Result{Step::key, i + 1, key} : Result{Step::dropped, i + 1, {}};
}

std::optional<KeyCode> KeyDecoder::csi_key(const std::string& params, char intermediate, char final) {
  if (!params.empty() && (params[0] == '?' || params[0] == '>' || params[0] == '<' || params[0] == '=')) {
    // Private parameters: answers to our queries, never keys.
    if (params[0] == '?' && intermediate == 0 && final == 'c') saw_da_ = true;
    if (params[0] == '?' && intermediate == 0 && final == 'u')
      kbd_flags_ = parse_params(params.substr(1)).at(0, 0);
    return std::nullopt;
  }
  if (intermediate != 0) return std::nullopt;
  const Params p = parse_params(params);
  const int mods = (p.at(1, 1) - 1) & ~LOCKS;
  if (mods < 0 || (mods & ~(SHIFT | ALT | CTRL)) != 0) return std::nullopt;
  switch (final) {
    case 'A': case 'B': case 'C': case 'D': case 'H': case 'F': case 'P': case 'Q': case 'R': case 'S':
      return cursor_or_pf_key(final, mods);
    case 'Z': return k::SHIFT_TAB;
    case 'u': return character_key(static_cast<std::uint32_t>(p.at(0, 0)), mods);
    case '~': break;
    default: return std::nullopt;
  }
  const int n = p.at(0, 0);
  switch (n) {
    case 1:
    case 7: return navigation(k::HOME, mods);
    case 2: return navigation(k::INS, mods);
    case 3: return navigation(k::DEL, mods);
    case 4:
    case 8: return navigation(k::END, mods);
    case 5: return navigation(k::PGUP, mods);
    case 6: return navigation(k::PGDN, mods);
    case 27: {  // modifyOtherKeys: CSI 27 ; mods ; code ~
      const int m = (p.at(1, 1) - 1) & ~LOCKS;
      return character_key(static_cast<std::uint32_t>(p.at(2, 0)), m);
    }
    default: break;
  }
  if (n >= 11 && n <= 15) return function_key(n - 10, mods);
  if (n >= 17 && n <= 21) return function_key(n - 11, mods);
  if (n == 23 || n == 24) return function_key(n - 12, mods);
  // The VT220 numbering F13-F20 that the Linux console and rxvt send for
  // Shift with F3-F10 (their Shift-F1 and Shift-F2 are plain F11 and F12).
  if (mods == 0) {
    switch (n) {
      case 25: return k::shift_f(3);
      case 26: return k::shift_f(4);
      case 28: return k::shift_f(5);
      case 29: return k::shift_f(6);
      case 31: return k::shift_f(7);
      case 32: return k::shift_f(8);
      case 33: return k::shift_f(9);
      case 34: return k::shift_f(10);
      default: break;
    }
  }
  return std::nullopt;
}

std::optional<KeyCode> KeyDecoder::ss3_key(int modifier, char final) const {
  const int mods = (modifier > 0 ? modifier - 1 : 0) & ~LOCKS;
  switch (final) {
    case 'A': case 'B': case 'C': case 'D': case 'H': case 'F': case 'P': case 'Q': case 'R': case 'S':
      return cursor_or_pf_key(final, mods);
    case 'M': return pick(mods, k::ENTER, k::SHIFT_ENTER, k::CTRL_ENTER);
    case 'k': return pick(mods, k::KEYPAD_PLUS, k::SHIFT_KEYPAD_PLUS, std::nullopt);
    case 'm': return pick(mods, k::KEYPAD_MINUS, k::SHIFT_KEYPAD_MINUS, std::nullopt);
    case 'j': return pick(mods, k::KEYPAD_STAR, std::nullopt, std::nullopt);
    default: break;
  }
  if (mods != 0 && mods != SHIFT) return std::nullopt;
  if (final >= 'p' && final <= 'y') return static_cast<KeyCode>('0' + (final - 'p'));
  switch (final) {
    case 'o': return '/';
    case 'l': return ',';
    case 'n': return '.';
    case 'X': return '=';
    default: return std::nullopt;
  }
}

std::optional<int> KeyDecoder::mode_report(int mode) const {
  for (const auto& [m, value] : mode_reports_)
    if (m == mode) return value;
  return std::nullopt;
}

}  // namespace sumwise::platform::terminal
