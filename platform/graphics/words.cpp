#include "platform/graphics/words.h"

namespace sumwise::platform::graphics {

std::vector<Said> changes(const Words& before, const Words& after) {
  std::vector<Said> out;
  for (std::size_t i = 0; i < VOICES; ++i) {
    const auto voice = static_cast<Voice>(i);
    const std::string& text = after.texts[i];
    const bool new_problem = voice == Voice::screen && after.problems != before.problems;
    if (!text.empty() && (text != before.texts[i] || new_problem)) out.push_back({voice, text});
  }
  return out;
}

std::vector<Said> Narrator::present(const Cells& cells) {
  if (describe_ == nullptr) return {};
  Words now = describe_(cells);
  std::vector<Said> said = changes(last_, now);
  last_ = std::move(now);
  return said;
}

}  // namespace sumwise::platform::graphics
