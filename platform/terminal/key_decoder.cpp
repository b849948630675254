#include "platform/terminal/key_decoder.h"

#include <algorithm>
#include <cstdint>

#include "platform/cp437.h"
#include "platform/utf8.h"

namespace sumwise::platform::terminal {

namespace k = keys;
using keys::KeyCode;

namespace {

// No key sequence is longer; a run of bytes past this is not one.
constexpr std::size_t MAX_SEQUENCE = 256;

constexpr unsigned char ESC = 0x1B, BEL = 0x07, CAN = 0x18, SUB = 0x1A, ST8 = 0x9C;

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

// A control byte typed as itself.  Line feed is Enter: alacritty sends it
// for keypad Enter, and Ctrl-J is Enter to every shell.  Where the
// Backspace key's byte is known, the other of BS and DEL is what Ctrl
// with it sends.
KeyCode control_byte(unsigned char b, std::optional<unsigned char> backspace) {
  switch (b) {
    case 0: return k::CTRL_SPACE;
    case 8:
    case 0x7F: return backspace && *backspace != b ? k::CTRL_BACKSPACE : k::BACKSPACE;
    case 9: return k::TAB;
    case 10:
    case 13: return k::ENTER;
    case 0x1B: return k::ESC;
    default: return static_cast<KeyCode>(512 + b + 64);  // Ctrl-A is 1
  }
}

// The control byte that Ctrl with this character sends where the terminal
// reports no modifiers (@ A-Z [ \ ] ^ _ and their lower case, and ?).
std::optional<unsigned char> control_byte_of(std::uint32_t c) {
  if (c >= '@' && c <= '_') return static_cast<unsigned char>(c - '@');
  if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 'a' + 1);
  if (c == '?') return 0x7F;
  return std::nullopt;
}

// A key given as its character (or the keyboard protocol's number for it)
// and modifiers: CSI code;mods u and CSI 27;mods;code ~.
std::optional<KeyCode> character_key(std::uint32_t code, int mods, std::optional<unsigned char> backspace) {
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
  // Ctrl with a key that has a control byte reads as that byte does, so that
  // a key means the same whether the terminal reports it in full or not:
  // Ctrl-I stays Tab, Ctrl-M and Ctrl-J Enter, Ctrl-[ Esc, Ctrl-H Backspace.
  if ((mods & ~SHIFT) == CTRL) {
    if (const auto b = control_byte_of(code)) return control_byte(*b, backspace);
  }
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

KeyDecoder::Introducer KeyDecoder::introducer(std::size_t avail) const {
  using Kind = Introducer::Kind;
  const unsigned char first = bytes_[0].value;
  if (first == ESC) {
    if (avail < 2) return {};
    const unsigned char c = bytes_[1].value;
    if (c == '[') return {Kind::csi, 2, '['};
    if (c == 'O') return {Kind::ss3, 2, 'O'};
    if (c == ']' || c == 'P' || c == '_' || c == '^' || c == 'X') return {Kind::string, 2, static_cast<char>(c)};
    return {};
  }
  // The 8-bit forms: never text, in UTF-8 (where they cannot begin a
  // character) nor in Latin-1 (where they are controls).
  switch (first) {
    case 0x9B: return {Kind::csi, 1, '['};
    case 0x8F: return {Kind::ss3, 1, 'O'};
    case 0x9D: return {Kind::string, 1, ']'};
    case 0x90: return {Kind::string, 1, 'P'};
    case 0x9F: return {Kind::string, 1, '_'};
    case 0x9E: return {Kind::string, 1, '^'};
    case 0x98: return {Kind::string, 1, 'X'};
    default: return {};
  }
}

std::size_t KeyDecoder::joined() const {
  std::size_t n = 1;
  while (n < bytes_.size() && n < MAX_SEQUENCE &&
         (bytes_[n].at - bytes_[n - 1].at <= ESC_WAIT || may_wait_long(n))) {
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
  using Kind = Introducer::Kind;
  const Introducer in = introducer(n);
  // A lone 8-bit introducer is more likely a stray byte (a terminal in
  // another code page) than a sequence read in two: it gets the short wait.
  if (in.length == 1 && n == 1) return false;
  switch (in.kind) {
    case Kind::csi:
      if (in.length == 2 && n > 2 && bytes_[2].value == '[') return n < 4;  // the Linux console's F1-F5
      if (n > in.length && bytes_[in.length].value == 'M') return !mouse_report_end(in.length + 1, n);
      return all_in(in.length, 0x20, 0x3F);  // parameters, no final byte yet
    case Kind::ss3: return all_in(in.length, 0x30, 0x3F);  // a modifier, no final byte yet
    case Kind::string:
      // A terminal writes an answer whole, so a string needs its body to
      // wait the longer time: Esc P and Esc X alone are Alt-P and Alt-X, and
      // Alt-] or Alt-_ (no key) swallows no key typed after it.
      if (n == in.length) return false;
      for (std::size_t i = in.length; i < n; ++i) {
        const unsigned char b = bytes_[i].value;
        if (b == ESC) return i == n - 1;  // the start of the terminator, or an end
        if (b == BEL || b == CAN || b == SUB || (b == ST8 && (in.length == 1 || !utf8_))) return false;
      }
      return true;
    case Kind::none: break;  // a lone Esc is not a sequence yet: the short wait decides it
  }
  return utf8_ && utf8_front(n).status == utf8::Decoded::Status::incomplete;
}

utf8::Decoded KeyDecoder::utf8_front(std::size_t n) const {
  char text[4];
  n = std::min(n, sizeof text);
  for (std::size_t i = 0; i < n; ++i) text[i] = static_cast<char>(bytes_[i].value);
  return utf8::decode({text, n});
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

void KeyDecoder::take(std::size_t n) {
  last_taken_feed_ = bytes_[n - 1].feed;
  bytes_.erase(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(n));
}

void KeyDecoder::skip_rest() {
  while (skip_ != Skip::none && !bytes_.empty()) {
    const Byte b = bytes_.front();
    // A pause while we listened ends it: what comes after is new.
    if (waiting_since_ && b.at - std::max(skip_last_, *waiting_since_) > SEQUENCE_WAIT) {
      skip_ = Skip::none;
      return;
    }
    bool last = false;
    if (skip_ == Skip::string) {
      // Esc is the terminator's start or a new sequence: decoded as usual.
      if (b.value == ESC) {
        skip_ = Skip::none;
        return;
      }
      last = b.value == BEL || b.value == CAN || b.value == SUB || (b.value == ST8 && skip_st8_);
    } else {
      if (b.value < 0x20 || b.value > 0x7E) {  // not part of it: decoded as usual
        skip_ = Skip::none;
        return;
      }
      last = b.value >= 0x40;  // the final byte
    }
    skip_last_ = b.at;
    take(1);
    if (last) skip_ = Skip::none;
  }
}

KeyDecoder::Result KeyDecoder::front(Millis now) {
  for (;;) {
    skip_rest();
    if (bytes_.empty()) return {Step::wait, 0, {}};
    const std::size_t avail = joined();
    const auto at = decided_at(avail);
    const bool complete = avail < bytes_.size() || (at && now >= *at);
    const Result r = decode(avail, complete);
    if (r.step != Step::dropped) return r;
    take(r.length);
  }
}

std::optional<KeyCode> KeyDecoder::next(Millis now) {
  const Result r = front(now);
  if (r.step != Step::key) return std::nullopt;
  take(r.length);
  const KeyCode key = *r.key;
  if (keys::unmodified(key) == key) return key;
  // Whatever only drops (a reply, a key with no code) is no key waiting.
  front(now);
  return keys::as_read(key, !bytes_.empty());
}

KeyDecoder::Result KeyDecoder::decode(std::size_t avail, bool complete) {
  const unsigned char b = bytes_[0].value;
  if (b == ESC) return escape(avail, complete);
  if (b < 0x20 || b == 0x7F) return {Step::key, 1, control_byte(b, backspace_)};
  if (b < 0x80) return {Step::key, 1, b};
  if (const Introducer in = introducer(avail); in.kind != Introducer::Kind::none) {
    if (in.kind == Introducer::Kind::string) return control_string(in.length, in.letter, avail, complete);
    return control_sequence(in.length, avail, complete, in.kind == Introducer::Kind::ss3);
  }
  if (utf8_) return utf8_character(avail, complete);
  const auto c = printable(b);  // Latin-1
  return c ? Result{Step::key, 1, *c} : Result{Step::dropped, 1, {}};
}

KeyDecoder::Result KeyDecoder::utf8_character(std::size_t avail, bool complete) {
  const utf8::Decoded c = utf8_front(avail);
  switch (c.status) {
    case utf8::Decoded::Status::character: {
      const auto code = printable(c.code);
      return code ? Result{Step::key, c.length, *code} : Result{Step::dropped, c.length, {}};
    }
    case utf8::Decoded::Status::incomplete:
      return complete ? Result{Step::dropped, c.length, {}} : Result{Step::wait, 0, {}};
    case utf8::Decoded::Status::invalid: break;
  }
  return {Step::dropped, c.length, {}};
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
  if (c == '[') return control_sequence(2, avail, complete, false);
  if (c == 'O') return control_sequence(2, avail, complete, true);
  if (c == ']' || c == '_' || c == '^' || ((c == 'P' || c == 'X') && avail > 2)) {
    return control_string(2, static_cast<char>(c), avail, complete);
  }
  // Alt-P and Alt-X, unless a string's body follows at once.
  if ((c == 'P' || c == 'X') && !complete) return {Step::wait, 0, {}};
  if (c == ESC) return {Step::key, 1, k::ESC};  // Esc Esc: the first stands alone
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

std::optional<std::size_t> KeyDecoder::mouse_report_end(std::size_t from, std::size_t avail) const {
  // Button, column and row, each a byte (32 + the value), or in UTF-8 a
  // two-byte character where the value needs it.
  std::size_t i = from;
  for (int field = 0; field < 3; ++field) {
    if (i >= avail) return std::nullopt;
    const unsigned char b = bytes_[i].value;
    if (utf8_ && b >= 0xC2 && b <= 0xDF) {
      if (i + 1 >= avail) return std::nullopt;
      if ((bytes_[i + 1].value & 0xC0) == 0x80) ++i;
    }
    ++i;
  }
  return i;
}

KeyDecoder::Result KeyDecoder::control_sequence(std::size_t start, std::size_t avail, bool complete, bool ss3) {
  std::size_t i = start;
  if (!ss3 && start == 2 && avail > 2 && bytes_[2].value == '[') {  // the Linux console's F1-F5: ESC [ [ A
    if (avail < 4) return complete ? Result{Step::dropped, avail, {}} : Result{Step::wait, 0, {}};
    const unsigned char f = bytes_[3].value;
    if (f >= 'A' && f <= 'E') return {Step::key, 4, k::f(f - 'A' + 1)};
    return {Step::dropped, 4, {}};
  }
  std::string params;
  char intermediate = 0;
  bool malformed = false;  // a parameter after an intermediate, or two intermediates
  for (;; ++i) {
    if (i >= avail) {
      if (!complete) return {Step::wait, 0, {}};
      if (ss3 && start == 2 && avail == 2) return {Step::key, 2, k::alt('O')};
      // Longer than any key: the rest is dropped as it comes.
      if (avail >= MAX_SEQUENCE) skip_ = Skip::control_sequence, skip_last_ = bytes_[avail - 1].at;
      return {Step::dropped, avail, {}};  // cut short: swallow what came
    }
    const unsigned char b = bytes_[i].value;
    if (b >= 0x30 && b <= 0x3F) {
      if (intermediate != 0) malformed = true;
      else params.push_back(static_cast<char>(b));
    } else if (b >= 0x20 && b <= 0x2F) {
      if (intermediate != 0) malformed = true;
      intermediate = static_cast<char>(b);
    } else if (b >= 0x40 && b <= 0x7E) {
      break;
    } else {
      return {Step::dropped, i, {}};  // not part of any sequence: stop before it
    }
  }
  const char final = static_cast<char>(bytes_[i].value);
  if (!ss3 && final == 'M' && i == start) {
    // A mouse report in the old form: three raw bytes follow.
    const auto end = mouse_report_end(i + 1, avail);
    if (!end) return complete ? Result{Step::dropped, avail, {}} : Result{Step::wait, 0, {}};
    return {Step::dropped, *end, {}};
  }
  std::optional<KeyCode> key;
  if (malformed) {
    key = std::nullopt;
  } else if (ss3) {
    if (intermediate == 0) key = ss3_key(parse_params(params).at(0, 0), final);
  } else {
    key = csi_key(params, intermediate, final);
  }
  return key ? Result{Step::key, i + 1, key} : Result{Step::dropped, i + 1, {}};
}

KeyDecoder::Result KeyDecoder::control_string(std::size_t start, char kind, std::size_t avail, bool complete) {
  // The 8-bit terminator is a UTF-8 continuation byte: it ends only a string
  // begun in 8 bits, or any string in Latin-1.
  const bool st8 = start == 1 || !utf8_;
  for (std::size_t i = start; i < avail; ++i) {
    const unsigned char b = bytes_[i].value;
    if (b == ESC) {
      if (i + 1 >= avail) return complete ? Result{Step::dropped, avail, {}} : Result{Step::wait, 0, {}};
      if (bytes_[i + 1].value != '\\') return {Step::dropped, i, {}};  // cut off by a new sequence
      note_string(kind, start, i);
      return {Step::dropped, i + 2, {}};
    }
    if (b == CAN || b == SUB) return {Step::dropped, i + 1, {}};  // cancelled
    if (b == BEL || (st8 && b == ST8)) {
      note_string(kind, start, i);
      return {Step::dropped, i + 1, {}};
    }
  }
  if (!complete) return {Step::wait, 0, {}};
  // Longer than any answer we ask for: the rest is dropped as it comes.
  if (avail >= MAX_SEQUENCE) skip_ = Skip::string, skip_st8_ = st8, skip_last_ = bytes_[avail - 1].at;
  return {Step::dropped, avail, {}};
}

void KeyDecoder::note_string(char kind, std::size_t from, std::size_t to) {
  if (kind != 'P') return;
  std::string body;
  for (std::size_t i = from; i < to; ++i) body.push_back(static_cast<char>(bytes_[i].value));
  // The cursor style: 1 $ r, the style's number, then " q".
  constexpr std::string_view valid = "1$r", setting = " q";
  if (body.size() < valid.size() + setting.size() || body.compare(0, valid.size(), valid) != 0 ||
      body.compare(body.size() - setting.size(), setting.size(), setting) != 0) {
    return;
  }
  const std::string number = body.substr(valid.size(), body.size() - valid.size() - setting.size());
  if (number.size() > 1 || (number.size() == 1 && (number[0] < '0' || number[0] > '6'))) return;
  cursor_style_ = number.empty() ? 0 : number[0] - '0';
}

std::optional<KeyCode> KeyDecoder::csi_key(const std::string& params, char intermediate, char final) {
  if (!params.empty() && (params[0] == '?' || params[0] == '>' || params[0] == '<' || params[0] == '=')) {
    // Private parameters: answers to our queries, never keys.
    if (params[0] == '?' && intermediate == 0 && final == 'c') saw_da_ = true;
    if (params[0] == '?' && intermediate == 0 && final == 'u')
      kbd_flags_ = parse_params(params.substr(1)).at(0, 0);
    if (params[0] == '?' && intermediate == '$' && final == 'y') {
      const Params p = parse_params(params.substr(1));
      const int mode = p.at(0, -1), value = p.at(1, -1);
      if (mode >= 0 && value >= 0 && value <= 4) note_mode(mode, value);
    }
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
    case 'u': return character_key(static_cast<std::uint32_t>(p.at(0, 0)), mods, backspace_);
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
      return character_key(static_cast<std::uint32_t>(p.at(2, 0)), m, backspace_);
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

void KeyDecoder::note_mode(int mode, int value) {
  for (auto& [m, v] : mode_reports_) {
    if (m == mode) {
      v = value;
      return;
    }
  }
  // Only the few modes asked about matter: a flood of others takes no
  // memory and cannot crowd out the latest answer.
  if (mode_reports_.size() == MAX_MODE_REPORTS) mode_reports_.erase(mode_reports_.begin());
  mode_reports_.emplace_back(mode, value);
}

std::optional<int> KeyDecoder::mode_report(int mode) const {
  for (const auto& [m, value] : mode_reports_)
    if (m == mode) return value;
  return std::nullopt;
}

}  // namespace sumwise::platform::terminal
