#pragma once
/// @file
/// Marker components with no behaviour: Unit, and Player, the object the camera follows.

#include "platform/scene/component.h"

namespace cupful {

/// A character of the game.
class Unit : public engine::Component {};

/// The player's character: what CameraPlayerFollow looks for.
class Player : public Unit {};

}  // namespace cupful
