// The text screen layer, keyboard side: alert keys, the field-entry wait on
// the current screen, field selection and the error beep.
#pragma once

#include <cstddef>
#include <optional>

#include "screen/keys.h"

namespace sumwise::screen {

inline constexpr std::size_t ALERT_SLOTS = 16;

// The alert set: keys in any of its ranges end the wait at once and come
// back to the procedure.  Global, not per screen.
void clear_alert_keys();
// Puts the range in the first free slot (swapped when low > high); dropped
// without notice when all slots are taken.
void add_alert_keys(keys::KeyCode low, std::optional<keys::KeyCode> high = std::nullopt);
[[nodiscard]] bool is_alert_key(keys::KeyCode key);

// Runs the field-entry wait on the current screen until a field completes.
// Throws RunEnded when the input ends.
void accept_field();

[[nodiscard]] int completed_field();
[[nodiscard]] int last_key();
[[nodiscard]] int menu_choice();

void select_field(int field);
void select_relative(int offset);
// The following waits complete every field from the selected one to the
// last as if Enter were pressed on each.
void complete_screen();

// 150 Hz for two 55 ms clock ticks.
void error_beep();

}  // namespace sumwise::screen
