#pragma once
/// @file
/// What the spawn input asks of parts of the level that live in other folders, through small
/// interfaces found by type (scene().find<I>()), so that either side can be built alone.
///
/// - The fill line (CheckFullLine) implements IFillLineState.
/// - The advertising component (Ad) implements IAdState.
/// A scene without them reads as "no shape in the fill line" and "no advertisement showing";
/// ShapeSpawnStarter declares the fill line as a need, so a scene without one gets a warning.

namespace cupful {

/// The level's fill line.
class IFillLineState {
 public:
  virtual ~IFillLineState() = default;
  /// Number of shapes inside the fill line now.
  virtual int ShapesNumber() const = 0;
};

/// The advertising wrapper.
class IAdState {
 public:
  virtual ~IAdState() = default;
  /// True from the moment an advertisement is shown until it ends.
  virtual bool AdStarted() const = 0;
};

}  // namespace cupful
