/*
 * Builds text for numbers and patterns by working on characters. FormatHashDecimals prints the
 * magnitude in scientific form, splits and rounds the decimal digits as text, then puts the sign
 * back, which avoids binary rounding at the second decimal. FormatPattern makes a single pass over
 * its pattern, and FloatAsShortestDouble searches for a short decimal by reading each attempt
 * back.
 */
#include "levels/number_format.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace cupful {

std::string FormatHashDecimals(double value) {
  if (!std::isfinite(value)) return {};
  // 15 significant digits: "d.dddddddddddddde±XX".
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.14e", std::fabs(value));
  std::string digits;
  const char* p = buf;
  // Keeps digits only, so the locale's decimal separator is dropped, and stops at 'e' so the
  // exponent's digits stay out.
  for (; *p && *p != 'e'; ++p)
    if (*p >= '0' && *p <= '9') digits.push_back(*p);
  const int exponent = *p == 'e' ? std::atoi(p + 1) : 0;

  // Split into integer and fraction digits around the decimal point.
  const int pointAt = exponent + 1;  // digits before the point
  std::string integer, fraction;
  if (pointAt <= 0) {
    // For 0.05 the exponent is -2 and pointAt is -1, so one zero goes in front of the digits:
    // "05000…".
    fraction = std::string(static_cast<size_t>(-pointAt), '0') + digits;
  } else if (static_cast<size_t>(pointAt) >= digits.size()) {
    integer = digits + std::string(static_cast<size_t>(pointAt) - digits.size(), '0');
  } else {
    integer = digits.substr(0, static_cast<size_t>(pointAt));
    fraction = digits.substr(static_cast<size_t>(pointAt));
  }

  // Round half away from zero on the third decimal.
  const bool roundUp = fraction.size() > 2 && fraction[2] >= '5';
  // roundUp was read before this cut, which removes the digit it depends on.
  if (fraction.size() > 2) fraction.resize(2);
  std::string all = integer + fraction;
  // The carry runs from right to left through nines. For 9.999, "999" becomes "000", then "1000";
  // integer grows to two digits, so the split gives "10" and "00", and the result is "10".
  if (roundUp) {
    int i = static_cast<int>(all.size()) - 1;
    for (; i >= 0; --i) {
      if (all[static_cast<size_t>(i)] == '9') {
        all[static_cast<size_t>(i)] = '0';
      } else {
        ++all[static_cast<size_t>(i)];
        break;
      }
    }
    if (i < 0) {
      all.insert(all.begin(), '1');
      integer.insert(integer.begin(), '0');  // one more integer digit
    }
  }
  integer = all.substr(0, integer.size());
  fraction = all.substr(integer.size());

  // "#": no leading zeros, no trailing zeros.
  const size_t firstNonZero = integer.find_first_not_of('0');
  integer = firstNonZero == std::string::npos ? std::string() : integer.substr(firstNonZero);
  while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();

  std::string out = integer;
  if (!fraction.empty()) out += "." + fraction;
  // Tested on the finished text, so -0.001 gives an empty text and not a lone "-".
  if (!out.empty() && value < 0) out.insert(out.begin(), '-');
  return out;
}

std::string FormatPattern(std::string_view pattern, std::initializer_list<std::string_view> args) {
  const std::vector<std::string_view> a(args);
  std::string out;
  out.reserve(pattern.size() + 16);
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '{') {
      size_t j = i + 1;
      size_t index = 0;
      // Reads at most three digits; a longer index then fails the '}' test and is copied as plain
      // text.
      while (j < pattern.size() && pattern[j] >= '0' && pattern[j] <= '9' && j - i < 4)
        index = index * 10 + static_cast<size_t>(pattern[j++] - '0');
      if (j > i + 1 && j < pattern.size() && pattern[j] == '}' && index < a.size()) {
        out += a[index];
        // Leaves i on the '}', which the loop's increment steps over. Inserted text is not scanned
        // again, so braces inside an argument stay as they are.
        i = j;
        continue;
      }
    }
    out.push_back(pattern[i]);
  }
  return out;
}

double FloatAsShortestDouble(float v) {
  char buf[32];
  // Nine significant digits are enough to read any finite float back exactly, so the loop ends
  // with a matching text for those.
  for (int digits = 6; digits <= 9; ++digits) {
    std::snprintf(buf, sizeof buf, "%.*g", digits, static_cast<double>(v));
    if (std::strtof(buf, nullptr) == v) break;
  }
  return std::strtod(buf, nullptr);
}

}  // namespace cupful
