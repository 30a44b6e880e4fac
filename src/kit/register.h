#pragma once
/// @file
/// Registration of the kit (namespaces Kite::Animations, Kite::UI, Kite::Utils): tween
/// animation components driven by authored values, the kit's button and its feedback animations.

namespace cupful {

/// Registers the kit's components for scene files: FadeAnimation, MovementAnimation,
/// RotateAnimation, ScaleAnimation (authored calls also as "KiteAnimation.Play" …), KiteButton,
/// ColorUIAnim and SizeUIAnim (also as "UIAnim"), with their enums. Call once at start-up, after
/// engine::registerPlatformComponents(); safe to call again.
void registerKitComponents();

}  // namespace cupful
