#pragma once
/// @file
/// The renderer: an engine system and service (engine.get<Renderer>()) that owns the SDL video
/// side — window, SDL renderer, fonts — and draws the world seen by the main camera.
///
/// Each frame, in the engine's order:
///  - beginFrame(): pumps the SdlEventHub (window mode); quit and resize events are handled here.
///  - visibility(): in drawn frames, and in frames nobody sees while a running component listens
///    (Component::listenToVisibility()), tests each enabled drawable's world bounds against the
///    main camera view and calls onBecameVisible() / onBecameInvisible() on the components of
///    its object when the object's visibility changes (an object is visible when any of its
///    drawables is). Other frames skip it; Drawable::isVisible() then brings the answers up to
///    date when asked.
///  - render(): only for drawn frames: clears the window to the bar colour, fills the letterboxed
///    viewport with the camera's background and draws the visible drawables by sortingOrder
///    (ties in creation order), clipped to the viewport. Systems added later (the user
///    interface) then draw through drawContext() on top.
///  - postRender(): writes requested screenshots, then presents (window mode).
///
/// Headless, nothing is drawn unless a screenshot is pending (needsDraw()); the frame is drawn
/// by SDL's software renderer into an offscreen surface of the Screen's size, so screenshots work
/// on a machine without a display. In a window, frames are drawn into a target texture that is
/// copied to the window, so the last frame can be captured at any time.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/math/color.h"
#include "platform/render/draw_context.h"
#include "platform/scene/system.h"

namespace engine {

class Engine;
class Drawable;
class TextEngine;

struct RendererConfig {
  /// No window: software rendering into an offscreen surface, only for frames that are captured.
  bool headless = true;
  /// Window title (window mode).
  std::string title = "cupful";
  /// Folder searched first for DejaVuSans.ttf and DejaVuSans-Bold.ttf (the system's DejaVu
  /// folder is the fallback).
  std::filesystem::path fontDir;
  /// Wait for the display's refresh when presenting (window mode).
  bool vsync = true;
};

/// Called when a requested screenshot has been written (ok) or has failed (error says why).
using ScreenshotDone = std::function<void(bool ok, const std::string& error)>;

class Renderer final : public EngineSystem {
 public:
  /// Makes the renderer and adds it to `engine` as a system (install it after tweens and before
  /// the user interface: systems render in the order they were added), with the DrawContext
  /// service (engine.get<DrawContext>(), forwarding to drawContext()). Adds a Screen and an
  /// SdlEventHub if the engine has none. Returns nullptr with `error` set when the window or
  /// the SDL renderer can't be made (for example no display in window mode). The engine owns
  /// the renderer.
  static Renderer* install(Engine& engine, const RendererConfig& config, std::string& error);
  ~Renderer() override;

  bool headless() const;
  /// Whether the coming frame should be drawn: always in a window; headless only while a
  /// screenshot is pending. Pass it to Engine::frame().
  bool needsDraw() const;

  /// Drawing in window pixels, for the user interface. Draw calls only take effect during the
  /// render phase (after this renderer's render(), before postRender()); measureText() works at
  /// any time. Owned by the renderer.
  DrawContext& drawContext();

  /// Captures the next drawn frame (after every system's render()) into a 24-bit RGB PNG at
  /// `path` (parent folders are made), then calls `done` if given. Headless, this makes the next
  /// frame a drawn one.
  void requestScreenshot(std::string path, ScreenshotDone done = {});
  /// Writes the last drawn frame as a 24-bit RGB PNG at `path` now (parent folders are made).
  /// Returns false with `error` set when nothing has been drawn yet or the file can't be
  /// written. Call it outside render(): from an end-of-frame routine, or after Engine::frame().
  bool captureTo(const std::string& path, std::string& error);
  /// Copies the last drawn frame as rows of RGB bytes, top row first.
  bool readPixels(std::vector<uint8_t>& rgb, int& width, int& height, std::string& error);

  /// Colour of the bars around the letterboxed view.
  Color barColor = Color::hex(0x111318);

  /// Frames drawn so far.
  uint64_t framesDrawn() const;
  /// Enabled drawables known to the renderer.
  size_t drawableCount() const;
  /// Texts rasterised so far (a frame whose texts did not change adds none).
  uint64_t textRasterCount() const;
  /// Draw calls given to SDL for the last drawn frame (world, user interface, the copy to
  /// the window) and the vertices in them. Headless, shapes go straight into the offscreen
  /// surface and count none; a window's GPU gets every call counted here.
  uint64_t lastFrameDrawCalls() const;
  uint64_t lastFrameVertices() const;

  // EngineSystem
  void beginFrame() override;
  void visibility() override;
  void render() override;
  void postRender() override;

  /// Used by Drawable::onEnable()/onDisable(); not for game code.
  void addDrawable(Drawable& d);
  void removeDrawable(Drawable& d);
  /// Used by Drawable::boundsChanged(); not for game code.
  void drawableChanged(Drawable& d);
  /// Used by Drawable::isVisible(): tests the drawables again if passes were skipped since the
  /// last one (no calls are made from here; the next pass makes them). Not for game code.
  void refreshVisibility();

 private:
  struct Impl;
  Renderer();
  bool start(const RendererConfig& config, std::string& error);
  // Brings every drawable's answer up to date, noting the objects whose answer changed.
  void updateVisibility();
  std::unique_ptr<Impl> impl_;
};

/// Registers Camera, SpriteRenderer, ParticleSystem and TextMesh (with their enums and the
/// methods authored events may call) in the global ComponentRegistry. Safe to call more than once.
void registerRenderComponents();

}  // namespace engine
