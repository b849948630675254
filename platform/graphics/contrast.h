// The strong-contrast look, for a user whose system asks for it: every text
// whose colours measure below 4.5:1 takes, instead of its foreground, the
// nearest colour of the palette that reaches 4.5:1 on its background
// (magenta on light grey becomes blue on light grey).  The
// result is cells again, so the renderer and the default look stay as they
// are.
#pragma once

#include <cstdint>

#include "platform/graphics/render.h"
#include "platform/platform.h"

namespace sumwise::platform::graphics {

// The contrast ratio of two colours, 1 to 21, from their relative luminance.
double contrast_ratio(Rgb a, Rgb b);

inline constexpr double STRONG_CONTRAST = 4.5;

// The attribute with its foreground replaced where it is too faint; a cell
// in one colour on itself shows no text and stays as it is.
std::uint8_t strong_contrast(std::uint8_t attr);
Cells strong_contrast(const Cells& cells);

}  // namespace sumwise::platform::graphics
