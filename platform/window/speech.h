// The window's words spoken aloud where the desktop's screen reader is on:
// through the desktop's speech service, which that screen reader uses too.
// Everything here happens on a thread of its own, so a slow, missing or
// hung bus or speech service never holds up the keys; a missing one is
// silence.  The same thread asks the desktop whether it wants strong
// contrast.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/words.h"

namespace sumwise::platform::window {

// One utterance of a frame's texts, in their order: "Score: 1 out of 1. 3
// plus 4 equals blank".
std::string utterance(const std::vector<graphics::Said>& said);

class Speech {
 public:
  // `look_changed` is called on the speech thread when the desktop's
  // contrast setting has been read and asks for strong contrast.
  explicit Speech(std::function<void()> look_changed = {});
  ~Speech();
  Speech(const Speech&) = delete;
  Speech& operator=(const Speech&) = delete;

  // Queues a frame's texts; never waits.
  void say(const std::vector<graphics::Said>& said);

  // Whether the desktop asks for strong contrast (false until it has said).
  [[nodiscard]] bool strong_contrast() const;

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace sumwise::platform::window
