#pragma once
/// @file
/// The two text patterns of the level's analytics: "#.##" for numbers and "{0} {1}"-style
/// positional patterns for event names.

#include <initializer_list>
#include <string>
#include <string_view>

namespace cupful {

/// A real in the pattern "#.##": at most two decimals, no leading zero before the point, no
/// trailing zeros, '.' as the decimal point. The value is first taken to 15 significant digits
/// and then rounded half away from zero, so 1.005 gives "1.01" and 0.125 gives ".13". A value
/// that rounds to 0 gives an empty text, as do NaN and the infinities (they have no two-decimal
/// form). Negative values keep their sign ("-.5").
std::string FormatHashDecimals(double value);

/// Fills "{0}", "{1}"… in `pattern` with the arguments in order ("{0} {1}" with "Start level: "
/// and "3" gives "Start level:  3"). A placeholder without an argument, or a brace that is not
/// part of one, is copied as it is.
std::string FormatPattern(std::string_view pattern, std::initializer_list<std::string_view> args);

/// The double with the fewest digits that reads back as the same float: the decimal a float
/// stands for (4.62, not 4.619999885559082), for logging reals computed in floats.
double FloatAsShortestDouble(float v);

}  // namespace cupful
