// Text services of the screen layer.  Texts are code page 437 bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "screen/desc.h"

namespace sumwise::screen {

// Pads or cuts the text to `width`, then centres what is left after removing
// its outer blanks; an odd spare blank goes to the left.
std::string centre_text(std::string_view text, int width);

// The text without trailing blanks.
std::string clip_text(std::string_view text);

int text_length(std::string_view text);
int text_length(std::int64_t number);  // of its decimal text

// From `start` (1 is the first character; negative counts from the end),
// at most `length` characters, padded with blanks to `length`.
std::string sub_text(std::string_view text, int start, int length);

std::string char_of_code(int code);

// The value as a numeric picture shows it.
std::string format_picture(std::int64_t value, const Picture& picture);

// The digits in a field's text read as a number (blanks are not digits).
std::int64_t read_digits(std::string_view text);

}  // namespace sumwise::screen
