#pragma once

namespace cupful {
/// Registers the settings and audio component types (settings, slider listeners, appliers, the
/// mode switcher, music and press sounds) for scene files. Safe to call more than once.
void registerSettingsComponents();
}  // namespace cupful
