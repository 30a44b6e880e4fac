#pragma once

namespace cupful {
/// Registers the economy's component types (money, suggestions, advertising, analytics and
/// rating) for scene files. Safe to call more than once.
void registerEconomyComponents();
}  // namespace cupful
