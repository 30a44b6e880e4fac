#pragma once
/// @file
/// What the level reads from the cups, through an interface found by type
/// (scene().find<ICupTotals>()), so that the levels and the cups can be built apart.
///
/// CupSquareCalculatorProvider (src/cups) implements ICupTotals. Level declares it as a need, so
/// a scene without one gets a warning, and reads as a cup total of 0.

namespace cupful {

/// The scene's cup totals.
class ICupTotals {
 public:
  virtual ~ICupTotals() = default;
  /// The sum over all cups of their required area (square units).
  virtual float CupsSquare() const = 0;
};

}  // namespace cupful
