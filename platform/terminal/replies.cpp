/*
 * Sorts the terminal's answers into fields that stay empty, or false, until a matching answer
 * comes. A control sequence is tried as a position report first, then by its final byte; a device
 * control string can only set the cursor style. Malformed answers change nothing, and a later good
 * one replaces the earlier.
 */
#include "platform/terminal/replies.h"

#include "platform/terminal/key_map.h"
#include "platform/terminal/sequences.h"

namespace sumwise::platform::terminal {

void Replies::control_sequence(std::string_view params, char intermediate, char final) {
  if (const auto at = key_map::position_report(params, intermediate, final)) {
    if (at->first == seq::REPEAT_PROBE_ROW) probe_column_ = at->second;
    return;
  }
  if (params.empty() || params[0] != '?') return;
  if (intermediate == 0 && final == 'c') saw_da_ = true;
  // A reply with no number still counts as an answer, with flags 0.
  if (intermediate == 0 && final == 'u') kbd_flags_ = key_map::parse_params(params.substr(1)).at(0, 0);
  if (intermediate == '$' && final == 'y') {
    const key_map::Params p = key_map::parse_params(params.substr(1));
    const int mode = p.at(0, -1), value = p.at(1, -1);
    // A missing field reads as -1 and fails here.
    if (mode >= 0 && value >= 0 && value <= 4) note_mode(mode, value);
  }
}

void Replies::device_control_string(std::string_view body) {
  // The cursor style: 1 $ r, the style's number, then " q".
  constexpr std::string_view valid = "1$r", setting = " q";
  // The length check keeps the subtraction below from wrapping round.
  if (body.size() < valid.size() + setting.size() || !body.starts_with(valid) || !body.ends_with(setting))
    return;
  const std::string_view number = body.substr(valid.size(), body.size() - valid.size() - setting.size());
  // "1$r2 q" leaves "2", so style 2; "1$r q" leaves nothing, so style 0.
  if (number.size() > 1 || (number.size() == 1 && (number[0] < '0' || number[0] > '6'))) return;
  cursor_style_ = number.empty() ? 0 : number[0] - '0';
}

void Replies::note_mode(int mode, int value) {
  // Overwriting in place keeps one entry per mode, so mode_report() can stop at its first match.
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

std::optional<int> Replies::mode_report(int mode) const {
  for (const auto& [m, value] : mode_reports_)
    if (m == mode) return value;
  return std::nullopt;
}

}  // namespace sumwise::platform::terminal
