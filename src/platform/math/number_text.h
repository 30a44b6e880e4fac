#pragma once
/// @file
/// Numbers to and from text, independent of the locale: the shortest text that reads back as the
/// same value, fixed notation, and strict parsing of a whole text as a real. Uses the standard library's
/// <charconv> where it has floating-point support, and an equivalent of its own elsewhere (the
/// web build's standard library has integers only).

#include <string>
#include <string_view>

namespace engine {

/// The shortest text that reads back as the same float ("0", "-1.5", "3.25").
std::string shortestText(float value);
/// The shortest text that reads back as the same double.
std::string shortestText(double value);
/// `value` in fixed notation with the fewest digits that read back as the same double (no
/// trailing zeros, no exponent): "2.5", "40", "0.125". Meant for values already rounded.
std::string fixedText(double value);

/// Parses the whole of `text` as a decimal real, as std::from_chars does: false for an empty
/// text, a leading space or '+', trailing characters, or a value out of range.
bool parseWhole(std::string_view text, double& out);

/// The library-free forms of the three above, which stand in for them where the standard
/// library lacks floating-point <charconv>; built everywhere so that tests compare them.
namespace portable {
std::string shortestText(float value);
std::string shortestText(double value);
std::string fixedText(double value);
bool parseWhole(std::string_view text, double& out);
}  // namespace portable

}  // namespace engine
