/*
 * Converts numbers to and from text in two interchangeable ways. The portable functions search for
 * the shortest text by printing with growing precision and reading back; the others call
 * <charconv> where the library supports it for reals, and forward to the portable ones elsewhere.
 */
#include "platform/math/number_text.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>

namespace engine {

namespace portable {

namespace {

// Infinities and NaN as std::to_chars writes them; nullptr for a finite value.
template <class T>
const char* special(T value) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  return nullptr;
}

// The fewest significant digits that read back as `value`, written as std::to_chars does: the
// shorter of the fixed and the scientific form, fixed on a tie.
template <class T, class Read>
std::string shortestGeneral(T value, int maxDigits, Read read) {
  if (const char* s = special(value)) return s;
  char sci[64];
  // One digit stands before the point, hence the precision of digits - 1. For 3.25 the tries are
  // 3e+00, 3.2e+00 and 3.25e+00, and the third reads back.
  int digits = 1;
  for (; digits <= maxDigits; ++digits) {
    std::snprintf(sci, sizeof sci, "%.*e", digits - 1, static_cast<double>(value));
    if (read(sci) == value) break;
  }
  const char* e = std::strchr(sci, 'e');
  const int exponent = e ? std::atoi(e + 1) : 0;
  char fixed[512];
  // The decimals keep the same significant digits: 3.25 has 3 digits and exponent 0, so 2
  // decimals. By length, 10000 ties with 1e+04 and stays fixed, while 100000 loses to 1e+05.
  std::snprintf(fixed, sizeof fixed, "%.*f", std::max(0, digits - 1 - exponent), static_cast<double>(value));
  return std::strlen(fixed) <= std::strlen(sci) ? fixed : sci;
}

}  // namespace

std::string shortestText(float value) {
  // Reading back as float matters: 0.1f matches after one digit, whereas its value widened to
  // double would not equal strtod's 0.1. Nine digits suffice for a float, 17 for a double.
  return shortestGeneral(value, 9, [](const char* s) { return std::strtof(s, nullptr); });
}

std::string shortestText(double value) {
  return shortestGeneral(value, 17, [](const char* s) { return std::strtod(s, nullptr); });
}

std::string fixedText(double value) {
  if (const char* s = special(value)) return s;
  char buf[512];
  // For 0.125 this tries 0, 0.1, 0.12 and 0.125, then stops.
  for (int decimals = 0; decimals <= 17; ++decimals) {
    std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
    if (std::strtod(buf, nullptr) == value) break;
  }
  return buf;
}

bool parseWhole(std::string_view text, double& out) {
  // std::from_chars takes no leading space or '+', and no hexadecimal form.
  if (text.empty() || text.front() == '+' || text.find_first_of("xX \t\n\r\f\v") != text.npos) return false;
  // strtod needs a terminated string, which a view does not promise.
  const std::string s(text);
  char* end = nullptr;
  // strtod sets errno only on failure, so an old value must be cleared first.
  errno = 0;
  const double v = std::strtod(s.c_str(), &end);
  if (end != s.c_str() + s.size() || errno == ERANGE) return false;
  out = v;
  return true;
}

}  // namespace portable

#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L

std::string shortestText(float value) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, value);
  // to_chars writes no terminator; r.ptr marks the end of the text.
  return std::string(buf, r.ptr);
}

std::string shortestText(double value) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, r.ptr);
}

std::string fixedText(double value) {
  char buf[512];
  auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
  return r.ec == std::errc() ? std::string(buf, r.ptr) : std::string("0");
}

bool parseWhole(std::string_view text, double& out) {
  if (text.empty()) return false;
  auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  // from_chars stops at the first character it cannot use, so "1.5x" fails on the end check. By
  // then out may already hold 1.5, so callers must go by the result.
  return ec == std::errc() && p == text.data() + text.size();
}

#else

std::string shortestText(float value) { return portable::shortestText(value); }
std::string shortestText(double value) { return portable::shortestText(value); }
std::string fixedText(double value) { return portable::fixedText(value); }
bool parseWhole(std::string_view text, double& out) { return portable::parseWhole(text, out); }

#endif

}  // namespace engine
