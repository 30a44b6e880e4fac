#pragma once
/// @file
/// Weapon: a spawn starter that adds nothing to its base.

#include "shapes/spawn_starter.h"

namespace cupful {

class Weapon : public BaseSpawnStarter {};

}  // namespace cupful
