#pragma once
/// @file
/// Registers the developer tools (the in-game test runner and the screenshot maker) for scene
/// files.

namespace cupful {

/// Safe to call more than once.
void registerDevtoolsComponents();

}  // namespace cupful
