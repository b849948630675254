// The program's variables: whole numbers that keep only their low bits on a
// store (an 8-bit setting stores -5 as 251), and fixed-capacity texts.
// Screens bind their fields to these by name.
#pragma once

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

namespace sumwise {

template <class T>
class Whole {
  static_assert(std::is_integral_v<T>);

 public:
  constexpr Whole() = default;
  constexpr Whole(std::int64_t v) { *this = v; }  // NOLINT: stores like an assignment

  // Keeps the low bits: the value wraps to the type's range.
  constexpr Whole& operator=(std::int64_t v) {
    value_ = static_cast<T>(static_cast<std::make_unsigned_t<T>>(static_cast<std::uint64_t>(v)));
    return *this;
  }
  // A fraction is cut toward zero first.
  Whole& store(double v) { return *this = low_32_bits(v); }
  // A text is read as a number first ("3" stores 3; no number stores 0).
  Whole& store(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    std::int64_t v = 0;
    std::from_chars(text.data(), text.data() + text.size(), v);
    return *this = v;
  }

  constexpr operator T() const { return value_; }  // NOLINT: used as a number everywhere
  [[nodiscard]] constexpr T value() const { return value_; }

 private:
  // v cut toward zero and reduced modulo 2^32, keeping its sign (as
  // trunc(fmod(v, 2^32)) gives it; 0 for an infinity or NaN): only the low
  // bits survive a store, and the conversion stays in range.  Worked out
  // from the bits, so the terminal edition needs no maths library.
  static std::int64_t low_32_bits(double v) {
    if (!std::isfinite(v)) return 0;
    if (v > -9.2e18 && v < 9.2e18) return static_cast<std::int64_t>(v) % 4294967296LL;
    // Beyond 2^63 the value is a whole number: its mantissa shifted left.
    std::uint64_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    const int shift = static_cast<int>((bits >> 52) & 0x7FF) - 1075;
    const std::uint64_t mantissa = (bits & 0xFFFFFFFFFFFFFULL) | (1ULL << 52);
    const auto low = static_cast<std::int64_t>(shift >= 32 ? 0 : (mantissa << shift) & 0xFFFFFFFFULL);
    return v < 0 ? -low : low;
  }

  T value_ = 0;
};

using Byte = Whole<std::uint8_t>;
using Int16 = Whole<std::int16_t>;

// A text variable of fixed capacity (the menus bind 32-character ones).
class TextVar {
 public:
  explicit TextVar(std::size_t capacity) : capacity_(capacity) {}
  TextVar& operator=(std::string_view text) {
    value_.assign(text.substr(0, capacity_));
    return *this;
  }
  [[nodiscard]] const std::string& value() const { return value_; }
  [[nodiscard]] std::size_t capacity() const { return capacity_; }

 private:
  std::size_t capacity_;
  std::string value_;
};

// A numeric variable of any width, as a field sees it.
class NumberRef {
 public:
  template <class T>
  NumberRef(Whole<T>& var)  // NOLINT: binding a variable is the point
      : var_(&var),
        get_([](const void* p) { return static_cast<std::int32_t>(*static_cast<const Whole<T>*>(p)); }),
        set_([](void* p, std::int32_t v) { *static_cast<Whole<T>*>(p) = v; }) {}

  [[nodiscard]] std::int32_t get() const { return get_(var_); }
  void set(std::int32_t v) const { set_(var_, v); }

 private:
  void* var_;
  std::int32_t (*get_)(const void*);
  void (*set_)(void*, std::int32_t);
};

}  // namespace sumwise
