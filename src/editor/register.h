#pragma once

namespace cupful {
/// Registers the level editor's components for scene files. Safe to call more than once.
void registerEditorComponents();
}  // namespace cupful
