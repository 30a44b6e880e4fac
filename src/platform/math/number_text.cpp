#include "platform/math/number_text.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <system_error>

namespace engine {

namespace portable {

namespace {

// The first precision of printf's `conv` whose text reads back as `value`.
template <class T, class Read>
std::string roundTrip(T value, char conv, int from, int to, Read read) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  const char format[] = {'%', '.', '*', conv, '\0'};
  char buf[512];
  for (int precision = from; precision <= to; ++precision) {
    std::snprintf(buf, sizeof buf, format, precision, static_cast<double>(value));
    if (read(buf) == value) break;
  }
  return buf;
}

}  // namespace

std::string shortestText(float value) {
  return roundTrip(value, 'g', 1, 9, [](const char* s) { return std::strtof(s, nullptr); });
}

std::string fixedText(double value) {
  return roundTrip(value, 'f', 0, 17, [](const char* s) { return std::strtod(s, nullptr); });
}

bool parseWhole(std::string_view text, double& out) {
  // std::from_chars takes no leading space or '+', and no hexadecimal form.
  if (text.empty() || text.front() == '+' || text.find_first_of("xX \t\n\r\f\v") != text.npos) return false;
  const std::string s(text);
  char* end = nullptr;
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
  return ec == std::errc() && p == text.data() + text.size();
}

#else

std::string shortestText(float value) { return portable::shortestText(value); }
std::string fixedText(double value) { return portable::fixedText(value); }
bool parseWhole(std::string_view text, double& out) { return portable::parseWhole(text, out); }

#endif

}  // namespace engine
