#include "tests/support/output_watch.h"

#include <cstdlib>

namespace sumwise::test {

namespace {

constexpr char ESC = '\x1b';

// The C0 controls that shift between G0 and G1, and those that cancel a
// sequence under way.
constexpr char SO = '\x0e', SI = '\x0f', CAN = '\x18', SUB = '\x1a';

int utf8_continuations(unsigned char lead) {
  if (lead >= 0xF0 && lead < 0xF8) return 3;
  if (lead >= 0xE0) return lead < 0xF0 ? 2 : 0;
  if (lead >= 0xC0) return 1;
  return 0;
}

}  // namespace

bool OutputWatch::line_drawing() const { return g_line_drawing_[gl_]; }

void OutputWatch::printable(std::string& out, std::string_view ch) {
  last_char_bytes_ = ch.size();
  const bool own = ch.size() == 1 && ch[0] >= 0x5F && ch[0] <= 0x7E;
  if (!line_drawing() || own) {
    out += ch;
    return;
  }
  if (misplaced_++ == 0) first_misplaced_ = recent_ + "[" + std::string(ch) + "]";
  // Out of the set for the missing glyph and back in.
  if (gl_ == 0)
    out += "\x1b(B" + std::string(MISSING_GLYPH) + "\x1b(0";
  else
    out += SI + std::string(MISSING_GLYPH) + SO;
}

void OutputWatch::control_sequence_done(char final) {
  if (params_.empty() || params_[0] != '?' || (final != 'h' && final != 'l')) return;
  // CSI ? n ; m ... h sets each mode listed, l resets them.
  std::size_t i = 1;
  while (i < params_.size()) {
    const std::size_t end = params_.find(';', i);
    const std::string n = params_.substr(i, end == std::string::npos ? std::string::npos : end - i);
    if (!n.empty() && n.find_first_not_of("0123456789") == std::string::npos && n.size() < 9) {
      modes_[std::atoi(n.c_str())] = final == 'h';
    }
    if (end == std::string::npos) break;
    i = end + 1;
  }
}

std::string OutputWatch::take(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (const char c : bytes) {
    const auto u = static_cast<unsigned char>(c);
    recent_ += c;
    if (recent_.size() > 48) recent_.erase(0, recent_.size() - 48);
    // A character of several bytes is judged once it is whole.
    if (state_ == State::ground && utf8_left_ > 0) {
      if ((u & 0xC0) == 0x80) {
        utf8_char_ += c;
        if (--utf8_left_ == 0) printable(out, utf8_char_);
        continue;
      }
      printable(out, utf8_char_);  // cut short: still one glyph on the screen
      utf8_left_ = 0;
    }
    if (c == CAN || c == SUB) {
      state_ = State::ground;
      out += c;
      continue;
    }
    switch (state_) {
      case State::ground:
        if (c == ESC) {
          state_ = State::escape;
          out += c;
        } else if (c == SO || c == SI) {
          gl_ = c == SO ? 1 : 0;
          out += c;
        } else if (u < 0x20 || u == 0x7F) {
          out += c;
        } else if (u < 0x80) {
          printable(out, std::string_view(&c, 1));
        } else if (const int n = utf8_continuations(u); n > 0) {
          utf8_char_.assign(1, c);
          utf8_left_ = n;
        } else {
          printable(out, std::string_view(&c, 1));
        }
        continue;
      case State::escape:
        out += c;
        if (c == '(' || c == ')' || c == '*' || c == '+') {
          designating_ = c == '(' ? 0 : c == ')' ? 1 : c == '*' ? 2 : 3;
          state_ = State::designate;
        } else if (c == '[') {
          params_.clear();
          state_ = State::csi;
        } else if (c == ']' || c == 'P' || c == '_' || c == '^' || c == 'X') {
          state_ = State::string;
        } else if (u >= 0x20 && u < 0x30) {
          state_ = State::escape_intermediate;
        } else if (c == ESC) {
          state_ = State::escape;
        } else {
          if (c == '=' || c == '>') keypad_ = c == '=';
          if (c == 'c') {  // a full reset: every set back to ASCII
            for (bool& g : g_line_drawing_) g = false;
            gl_ = 0;
          }
          state_ = State::ground;
        }
        continue;
      case State::designate:
        out += c;
        g_line_drawing_[designating_] = c == '0';
        state_ = State::ground;
        continue;
      case State::escape_intermediate:
        out += c;
        if (u >= 0x30) state_ = State::ground;
        continue;
      case State::csi:
        out += c;
        if (c == ESC) {
          state_ = State::escape;
        } else if (u >= 0x40 && u <= 0x7E) {
          const bool plain = params_.find_first_not_of("0123456789") == std::string::npos;
          if (c == 'b' && plain && (last_char_bytes_ > 1 || !repeats_)) {
            out.back() = CAN;  // the sequence, cut short, does nothing
            if (last_char_bytes_ > 1 && unrepeated_++ == 0) first_unrepeated_ = recent_;
          }
          control_sequence_done(c);
          state_ = State::ground;
        } else if (u >= 0x20) {
          params_ += c;
        }
        continue;
      case State::string:
        out += c;
        if (c == '\x07')
          state_ = State::ground;
        else if (c == ESC)
          state_ = State::string_escape;
        continue;
      case State::string_escape:
        out += c;
        state_ = c == '\\' ? State::ground : State::string;
        continue;
    }
  }
  return out;
}

}  // namespace sumwise::test
