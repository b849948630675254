#include "platform/terminal/key_decoder.h"

#include <algorithm>
#include <cstdint>

#include "platform/terminal/key_map.h"
#include "platform/utf8.h"

namespace sumwise::platform::terminal {

namespace k = keys;
using keys::KeyCode;

namespace {

// No key sequence is longer; a run of bytes past this is not one.
constexpr std::size_t MAX_SEQUENCE = 256;

constexpr unsigned char ESC = 0x1B, BEL = 0x07, ETX = 0x03, CAN = 0x18, SUB = 0x1A, ST8 = 0x9C;

}  // namespace

void KeyDecoder::add_sequence(std::string_view bytes, KeyCode code) {
  if (bytes.size() < 2 || bytes[0] != '\x1b' || bytes.size() > MAX_SEQUENCE) return;
  sequences_.emplace_back(std::string(bytes), code);
}

void KeyDecoder::add_linux_console_keys() {
  for (const auto& [bytes, code] : key_map::LINUX_CONSOLE_KEYPAD) add_sequence(bytes, code);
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
  if (b < 0x20 || b == 0x7F) return {Step::key, 1, key_map::control_byte(b, backspace_)};
  if (b < 0x80) return {Step::key, 1, b};
  if (const Introducer in = introducer(avail); in.kind != Introducer::Kind::none) {
    if (in.kind == Introducer::Kind::string) return control_string(in.length, in.letter, avail, complete);
    return control_sequence(in.length, avail, complete, in.kind == Introducer::Kind::ss3);
  }
  if (utf8_) return utf8_character(avail, complete);
  const auto c = key_map::printable(b);  // Latin-1
  return c ? Result{Step::key, 1, *c} : Result{Step::dropped, 1, {}};
}

KeyDecoder::Result KeyDecoder::utf8_character(std::size_t avail, bool complete) {
  const utf8::Decoded c = utf8_front(avail);
  switch (c.status) {
    case utf8::Decoded::Status::character: {
      const auto code = key_map::printable(c.code);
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
  // Esc Esc: the first stands alone.  So it does before Ctrl-C (ETX) and
  // Ctrl-Z (SUB), which end or suspend the program whatever came before
  // them, as the terminal's own line discipline has them: typed just after
  // an Esc, or with Alt.
  if (c == ESC || c == ETX || c == SUB) return {Step::key, 1, k::ESC};
  if (const auto alt = key_map::alt_key(c)) return {Step::key, 2, *alt};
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
    const auto key = key_map::linux_console_function_key(bytes_[3].value);
    return key ? Result{Step::key, 4, *key} : Result{Step::dropped, 4, {}};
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
    if (intermediate == 0) key = key_map::ss3_key(key_map::parse_params(params).at(0, 0), final);
  } else if (key_map::is_reply(params, intermediate, final)) {
    replies_.control_sequence(params, intermediate, final);
  } else {
    key = key_map::csi_key(params, intermediate, final, backspace_);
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
  replies_.device_control_string(body);
}

}  // namespace sumwise::platform::terminal
