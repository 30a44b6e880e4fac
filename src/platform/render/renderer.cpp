#include "platform/render/renderer.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <unordered_map>

#include <SDL.h>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

#include "platform/data/safe_io.h"
#include "platform/drivers.h"
#include "platform/log/log.h"
#include "platform/physics/watched.h"
#include "platform/render/camera.h"
#include "platform/render/drawable.h"
#include "platform/render/internal/canvas.h"
#include "platform/render/internal/text_engine.h"
#include "platform/render/screen.h"
#include "platform/render/window.h"
#include "platform/scene/engine.h"

namespace engine {

namespace {

/// The DrawContext service: forwards to the renderer's canvas (which may be re-made).
class DrawContextService final : public DrawContext {
 public:
  explicit DrawContextService(Renderer& r) : r_(r) {}
  void fillRect(const PixelRect& rect, Color c) override { r_.drawContext().fillRect(rect, c); }
  void fillRoundedRect(const PixelRect& rect, float radius, Color c) override { r_.drawContext().fillRoundedRect(rect, radius, c); }
  void fillPolygon(std::span<const glm::vec2> p, Color c) override { r_.drawContext().fillPolygon(p, c); }
  void fillCircle(glm::vec2 centre, float radius, Color c) override { r_.drawContext().fillCircle(centre, radius, c); }
  void drawText(std::string_view t, const TextStyle& s, const PixelRect& box) override { r_.drawContext().drawText(t, s, box); }
  glm::vec2 measureText(std::string_view t, const TextStyle& s) override { return r_.drawContext().measureText(t, s); }
  void pushClip(const PixelRect& rect) override { r_.drawContext().pushClip(rect); }
  void popClip() override { r_.drawContext().popClip(); }
  void drawImage(const ImagePixels& image, const PixelRect& rect) override { r_.drawContext().drawImage(image, rect); }

 private:
  Renderer& r_;
};

}  // namespace

struct Renderer::Impl {
  explicit Impl(Engine& e, const std::filesystem::path& fontDir) : engine(e), text(fontDir), canvas(text) {}

  Engine& engine;
  bool headless = true;
  bool startedVideo = false;
  SDL_Window* window = nullptr;
  SDL_Renderer* sdl = nullptr;
  SDL_Surface* surface = nullptr;  // headless target
  SDL_Texture* target = nullptr;   // window target
  int width = 0, height = 0;       // size of the target
  TextEngine text;
  SdlCanvas canvas;
  SubscriptionToken eventToken = 0;

  std::vector<Drawable*> drawables;
  std::vector<Drawable*> order;  // scratch: drawables in draw order
  // Each object counts its drawables found visible (SceneObject::visibleDrawables_); the pass
  // only looks at drawables whose answer changed. `changed`: the objects whose count changed
  // since the last pass (the next is number `pass`), each with whether it was visible before.
  struct Change {
    Ref<SceneObject> object;
    bool was;
  };
  std::vector<Change> changed;
  std::vector<Ref<SceneObject>> appeared, left;
  uint64_t pass = 1;
  // Between passes that test every drawable, a pass tests only the drawables that can have
  // changed: those signed in or reporting a change since the last pass (`fresh`), those whose
  // bounds do not follow their transform alone (`loose`, as found at their last test), and those
  // on and below the objects whose transform was set since (Transform::changedSinceWatch()).
  // Every drawable is tested when the camera or its view changed, a Watched field was written,
  // or the last pass was none of these.
  std::vector<Ref<Drawable>> fresh, loose, nextLoose;
  std::unordered_map<const SceneObject*, std::vector<Drawable*>> byObject;  // the signed-in drawables of each object
  bool watching = false;
  // Set while passes were skipped (frames nobody sees, nobody listening): the answers are old.
  bool stale = false;
  uint64_t seenWrites = 0;
  Ref<Camera> lastCamera;
  CameraView lastView;

  // Tests one drawable (once a pass) against the view.
  template <class Seen>
  void test(Drawable& d, bool haveCamera, const Seen& seen) {
    if (d.testedPass_ == pass || !d.inRenderer_) return;
    d.testedPass_ = pass;
    const bool visible = haveCamera && d.isActiveAndEnabled() && seen(d.bounds());
    if (visible != d.visible_) flip(d, visible);
    if (!d.boundsFollowTransform()) nextLoose.emplace_back(&d);
  }
  template <class Seen>
  void testTree(SceneObject& o, bool haveCamera, const Seen& seen) {
    if (o.drawablesIn_ > 0)
      if (auto it = byObject.find(&o); it != byObject.end())
        for (Drawable* d : it->second) test(*d, haveCamera, seen);
    for (SceneObject* child : o.transform().children()) testTree(*child, haveCamera, seen);
  }

  // Calls onBecameVisible() / onBecameInvisible() for the objects whose answer changed since
  // the last call, and starts the next pass.
  void notifyChanges();

  // A drawable's answer changed to `visible`.
  void flip(Drawable& d, bool visible) {
    d.visible_ = visible;
    SceneObject& o = d.gameObject();
    if (o.visibilityMark_ != pass) {
      o.visibilityMark_ = pass;
      changed.push_back({Ref<SceneObject>(&o), o.visibleDrawables_ > 0});
    }
    if (visible) ++o.visibleDrawables_;
    else --o.visibleDrawables_;
  }
  struct Request {
    std::string path;
    ScreenshotDone done;
  };
  std::vector<Request> requests;
  uint64_t framesDrawn = 0;
  SdlCanvas::Stats lastStats;  // of the last drawn frame
  bool drawnOnce = false;
  std::string warnedScene;  // the last scene drawn without a camera, warned about once

  Screen& screen() {
    if (Screen* s = engine.get<Screen>()) return *s;
    return engine.emplace<Screen>();
  }

  void destroyTarget() {
    canvas.setRenderer(nullptr);
    text.setRenderer(nullptr);
    if (target) SDL_DestroyTexture(target);
    target = nullptr;
    if (headless) {
      if (sdl) SDL_DestroyRenderer(sdl);
      sdl = nullptr;
      if (surface) SDL_FreeSurface(surface);
      surface = nullptr;
    }
    drawnOnce = false;
  }

  // A window draws into a texture of its size, copied to the window when the frame is done, so
  // a screenshot reads the whole frame whatever the window system did to it. In a browser the
  // canvas is only presented after the frame returns, so the frame is drawn straight into it:
  // a full-screen copy less per frame, and a screenshot taken before the present reads it.
  bool wantTarget() const {
#ifdef __EMSCRIPTEN__
    return false;
#else
    return SDL_RenderTargetSupported(sdl);
#endif
  }

  // Makes sure the drawing target matches the window (or, headless, the Screen's size).
  bool ensureTarget() {
    Screen& s = screen();
    if (!headless) {
      int w = 0, h = 0;
      SDL_GetRendererOutputSize(sdl, &w, &h);
      if (w > 0 && h > 0 && (w != s.width() || h != s.height())) s.setSize(w, h);
    }
    int w = s.width(), h = s.height();
    if (w == width && h == height && sdl && (headless || target || !wantTarget())) return true;
    if (headless) {
      destroyTarget();
      surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_XRGB8888);
      sdl = surface ? SDL_CreateSoftwareRenderer(surface) : nullptr;
      if (!sdl) {
        Log::error(std::string("Renderer: the offscreen target could not be made: ") + SDL_GetError());
        return false;
      }
    } else {
      canvas.setRenderer(nullptr);
      if (target) SDL_DestroyTexture(target);
      target = nullptr;
      if (wantTarget()) target = SDL_CreateTexture(sdl, SDL_PIXELFORMAT_XRGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
      drawnOnce = false;
    }
    width = w;
    height = h;
    text.setRenderer(sdl);
    canvas.setRenderer(sdl, headless ? surface : nullptr);
    return true;
  }

  bool read(std::vector<uint8_t>& rgb, int& w, int& h, std::string& error) {
    if (!sdl || !drawnOnce) {
      error = "no frame has been drawn yet";
      return false;
    }
    canvas.flush();
    SDL_Texture* previous = SDL_GetRenderTarget(sdl);
    if (!headless && target) SDL_SetRenderTarget(sdl, target);
    w = width;
    h = height;
    rgb.assign(static_cast<size_t>(w) * static_cast<size_t>(h) * 3, 0);
    int rc = SDL_RenderReadPixels(sdl, nullptr, SDL_PIXELFORMAT_RGB24, rgb.data(), w * 3);
    if (!headless && target) SDL_SetRenderTarget(sdl, previous);
    if (rc != 0) {
      error = std::string("the frame could not be read: ") + SDL_GetError();
      return false;
    }
    return true;
  }
};

Renderer::Renderer() = default;

Renderer::~Renderer() {
  if (!impl_) return;
  if (impl_->eventToken)
    if (SdlEventHub* hub = impl_->engine.get<SdlEventHub>()) hub->unsubscribe(impl_->eventToken);
  impl_->destroyTarget();  // the target texture, and headless the renderer and its surface
  if (!impl_->headless) {
    if (impl_->sdl) SDL_DestroyRenderer(impl_->sdl);
    if (impl_->window) SDL_DestroyWindow(impl_->window);
  }
  if (impl_->startedVideo) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

Renderer* Renderer::install(Engine& engine, const RendererConfig& config, std::string& error) {
  std::unique_ptr<Renderer> r(new Renderer());
  r->impl_ = std::make_unique<Impl>(engine, config.fontDir);
  if (!r->start(config, error)) return nullptr;
  if (!engine.get<SdlEventHub>()) engine.emplace<SdlEventHub>();
  Renderer& ref = engine.add(std::move(r));
  if (!ref.headless()) {
    ref.impl_->eventToken = engine.get<SdlEventHub>()->subscribe([&ref](const SDL_Event& e) {
      Impl& m = *ref.impl_;
      if (e.type == SDL_QUIT) {
        m.engine.quit();
      } else if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
        int w = 0, h = 0;
        SDL_GetRendererOutputSize(m.sdl, &w, &h);
        if (w > 0 && h > 0) m.screen().setSize(w, h);
      }
    });
  }
  engine.add<DrawContext>(std::make_unique<DrawContextService>(ref));
  return &ref;
}

bool Renderer::start(const RendererConfig& config, std::string& error) {
  Impl& m = *impl_;
  m.headless = config.headless;
  Screen& s = m.screen();
  if (m.headless) {
    // Nothing here opens a display; the hint keeps any other part that starts SDL video off it too.
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_DEFAULT);
    // The offscreen target (a cleared surface of the Screen's size, 2 MB at 540 x 960) is made
    // by the first frame drawn: a run that asks for no screenshot never draws one.
    return true;
  }
  if (!selectVideoDrivers(error)) return false;
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error = std::string("no display: ") + SDL_GetError();
    return false;
  }
  m.startedVideo = true;
  // With no display SDL falls back to its offscreen driver, which "opens" a window nobody can
  // see. Only accept that driver when it was asked for by name.
  if (const char* driver = SDL_GetCurrentVideoDriver();
      driver && (std::string(driver) == "offscreen" || std::string(driver) == "dummy")) {
    const char* wanted = SDL_getenv("SDL_VIDEODRIVER");
    if (!wanted || std::string(wanted) != driver) {
      error = "no display (only SDL's " + std::string(driver) + " video driver is available)";
      return false;
    }
  }
  // High-DPI: on a dense screen (a phone's browser, a scaled desktop) the window is drawn at the
  // screen's own pixels, so text is sharp. The drawing size then differs from the window's size
  // in window units: the Screen takes the drawing size, and the input backend scales the mouse.
  m.window = SDL_CreateWindow(config.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, s.width(), s.height(),
                              SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!m.window) {
    error = std::string("the window could not be opened: ") + SDL_GetError();
    return false;
  }
  Uint32 flags = SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE | (config.vsync ? SDL_RENDERER_PRESENTVSYNC : 0);
  m.sdl = SDL_CreateRenderer(m.window, -1, flags);
  if (!m.sdl) {
    Log::warning(std::string("Renderer: no accelerated renderer (") + SDL_GetError() + "); drawing in software");
    m.sdl = SDL_CreateRenderer(m.window, -1, SDL_RENDERER_SOFTWARE);
  }
  if (!m.sdl) {
    error = std::string("no renderer for the window: ") + SDL_GetError();
    return false;
  }
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(m.sdl, &info) == 0) Log::info(std::string("Renderer: drawing with SDL's ") + info.name + " renderer");
  return m.ensureTarget() ? true : (error = "the window's drawing target could not be made", false);
}

bool Renderer::headless() const { return impl_->headless; }
bool Renderer::needsDraw() const { return !impl_->headless || !impl_->requests.empty(); }
DrawContext& Renderer::drawContext() { return impl_->canvas; }
uint64_t Renderer::framesDrawn() const { return impl_->framesDrawn; }
size_t Renderer::drawableCount() const { return impl_->drawables.size(); }
uint64_t Renderer::textRasterCount() const { return impl_->text.rasterCount(); }
uint64_t Renderer::lastFrameDrawCalls() const { return impl_->lastStats.calls; }
uint64_t Renderer::lastFrameVertices() const { return impl_->lastStats.vertices; }

void Renderer::addDrawable(Drawable& d) {
  if (d.inRenderer_) return;
  d.inRenderer_ = true;
  ++d.gameObject().drawablesIn_;
  impl_->byObject[&d.gameObject()].push_back(&d);
  impl_->drawables.push_back(&d);
  impl_->fresh.emplace_back(&d);
}

void Renderer::removeDrawable(Drawable& d) {
  if (!d.inRenderer_) return;
  if (d.visible_) impl_->flip(d, false);  // its object may leave the view at the next pass
  d.inRenderer_ = false;
  if (--d.gameObject().drawablesIn_ == 0) impl_->byObject.erase(&d.gameObject());
  else std::erase(impl_->byObject[&d.gameObject()], &d);
  std::erase(impl_->drawables, &d);
}

void Renderer::drawableChanged(Drawable& d) { impl_->fresh.emplace_back(&d); }

void Renderer::requestScreenshot(std::string path, ScreenshotDone done) {
  impl_->requests.push_back({std::move(path), std::move(done)});
}

bool Renderer::readPixels(std::vector<uint8_t>& rgb, int& width, int& height, std::string& error) {
  return impl_->read(rgb, width, height, error);
}

bool Renderer::captureTo(const std::string& path, std::string& error) {
  std::vector<uint8_t> rgb;
  int w = 0, h = 0;
  if (!impl_->read(rgb, w, h, error)) return false;
  std::filesystem::path p(path);
  std::error_code ec;
  if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path(), ec);
  if (ec) {
    error = "folder " + p.parent_path().string() + " could not be made: " + ec.message();
    return false;
  }
  // Encoded in memory and written whole, so a failed write leaves no truncated PNG.
  std::string png;
  const auto append = [](void* out, void* data, int size) {
    static_cast<std::string*>(out)->append(static_cast<const char*>(data), static_cast<size_t>(size));
  };
  if (stbi_write_png_to_func(append, &png, w, h, 3, rgb.data(), w * 3) == 0) {
    error = "could not encode the screenshot " + path;
    return false;
  }
  return writeFileAtomically(p, png, error);
}

void Renderer::beginFrame() {
  if (!impl_->headless)
    if (SdlEventHub* hub = impl_->engine.get<SdlEventHub>()) hub->pump();
}

void Renderer::visibility() {
  Impl& m = *impl_;
  if (!m.engine.frameDrawn() && m.engine.visibilityListeners() == 0) {
    // Nobody sees this frame and nobody listens: the answers wait for a frame that needs them.
    // Whatever changed meanwhile is found by testing every drawable then, so nothing is kept.
    m.fresh.clear();
    m.changed.clear();
    m.watching = false;
    m.stale = true;
    ++m.pass;
    return;
  }
  updateVisibility();
  m.notifyChanges();
}

void Renderer::refreshVisibility() {
  if (impl_->stale) updateVisibility();
}

void Renderer::updateVisibility() {
  Impl& m = *impl_;
  m.stale = false;
  Camera* cam = Camera::main(m.engine);
  CameraView view = cam ? cam->view() : CameraView();
  // The view's enclosing box once for the pass, not once per drawable (CameraView::sees makes
  // it anew each time); an upright view is that box, a turned one is tested in full.
  const Bounds2D viewBox = view.worldBounds();
  const bool upright = view.angle == 0.0f;
  auto seen = [&](const Bounds2D& box) {
    if (box.empty() || !viewBox.intersects(box)) return false;
    return upright || view.sees(box);
  };
  const bool haveCamera = cam != nullptr;
  const uint64_t writes = WatchedWrites::count();
  const auto& moved = Transform::changedSinceWatch();
  const bool everything = !m.watching || Transform::changesOverflowed() || writes != m.seenWrites ||
                          cam != m.lastCamera.get() || view.center != m.lastView.center ||
                          view.angle != m.lastView.angle || view.halfHeight != m.lastView.halfHeight ||
                          view.halfWidth != m.lastView.halfWidth || moved.size() * 2 > m.drawables.size();
  m.nextLoose.clear();
  if (everything) {
    for (Drawable* d : m.drawables) m.test(*d, haveCamera, seen);
  } else {
    for (const Ref<Drawable>& r : m.fresh)
      if (Drawable* d = r.get()) m.test(*d, haveCamera, seen);
    for (const Ref<Drawable>& r : m.loose)
      if (Drawable* d = r.get()) m.test(*d, haveCamera, seen);
    for (const Ref<SceneObject>& r : moved)
      if (SceneObject* o = r.get()) m.testTree(*o, haveCamera, seen);
  }
  std::swap(m.loose, m.nextLoose);
  m.fresh.clear();
  m.watching = true;
  m.seenWrites = writes;
  m.lastCamera = cam;
  m.lastView = view;
  Transform::watchChanges();
}

void Renderer::Impl::notifyChanges() {
  Impl& m = *this;
  std::vector<Ref<SceneObject>>& appeared = m.appeared;
  std::vector<Ref<SceneObject>>& left = m.left;
  appeared.clear();
  left.clear();
  // An object is visible while any of its drawables is.
  for (Impl::Change& c : m.changed) {
    SceneObject* o = c.object.get();
    if (!o) continue;
    const bool now = o->visibleDrawables_ > 0;
    if (now && !c.was) appeared.emplace_back(o);
    else if (!now && c.was) left.emplace_back(o);
  }
  m.changed.clear();
  ++m.pass;
  // Calls in creation order; handlers may change the scene, so hold references only.
  auto byCreation = [](const Ref<SceneObject>& a, const Ref<SceneObject>& b) {
    return a->creationIndex() < b->creationIndex();
  };
  std::sort(appeared.begin(), appeared.end(), byCreation);
  std::sort(left.begin(), left.end(), byCreation);
  auto notify = [](std::vector<Ref<SceneObject>>& objects, bool visible) {
    for (Ref<SceneObject>& ro : objects) {
      SceneObject* o = ro.get();
      if (!o || !o->activeInHierarchy()) continue;
      std::vector<Ref<Component>> comps;
      for (const auto& c : o->components()) comps.emplace_back(c.get());
      for (Ref<Component>& rc : comps) {
        Component* c = rc.get();
        if (!c || !c->isActiveAndEnabled()) continue;
        if (visible) c->onBecameVisible();
        else c->onBecameInvisible();
      }
    }
  };
  notify(left, false);
  notify(appeared, true);
}

void Renderer::render() {
  Impl& m = *impl_;
  if (!m.ensureTarget()) return;
  if (!m.headless && m.target) SDL_SetRenderTarget(m.sdl, m.target);
  m.canvas.setBaseClip(nullptr);
  m.canvas.resetStats();
  // Each pixel once: the bars around the view, then the view in the camera's background.
  const PixelRect vp = m.screen().viewport();
  Camera* cam = Camera::main(m.engine);
  const int vx0 = static_cast<int>(std::lround(vp.x)), vy0 = static_cast<int>(std::lround(vp.y));
  const int vx1 = static_cast<int>(std::lround(vp.x + vp.w)), vy1 = static_cast<int>(std::lround(vp.y + vp.h));
  const int w = m.width, h = m.height;
  const Color background = cam ? cam->backgroundColor : Color::black();
#ifdef __EMSCRIPTEN__
  // WebGL: the view's background as a clear of the whole canvas, then the bars over it; a GPU
  // clears far faster than it fills the same pixels (docs/performance.md, "Web build").
  m.canvas.clear(background);
#endif
  m.canvas.fillOpaque(SDL_Rect{0, 0, w, vy0}, barColor);
  m.canvas.fillOpaque(SDL_Rect{0, vy1, w, h - vy1}, barColor);
  m.canvas.fillOpaque(SDL_Rect{0, vy0, vx0, vy1 - vy0}, barColor);
  m.canvas.fillOpaque(SDL_Rect{vx1, vy0, w - vx1, vy1 - vy0}, barColor);
#ifndef __EMSCRIPTEN__
  m.canvas.fillOpaque(SDL_Rect{vx0, vy0, vx1 - vx0, vy1 - vy0}, background);
#endif

  if (!cam && m.warnedScene != m.engine.activeSceneName()) {
    m.warnedScene = m.engine.activeSceneName();
    Log::warning("Renderer: scene '" + m.warnedScene + "' has no enabled camera; only the user interface is drawn");
  }
  if (cam) {
    const CameraView view = cam->view();
    m.order.clear();
    for (Drawable* d : m.drawables)
      if (d->visible_) m.order.push_back(d);
    auto slot = [](const Drawable* d) {
      const auto& cs = d->gameObject().components();
      for (size_t i = 0; i < cs.size(); ++i)
        if (cs[i].get() == d) return i;
      return cs.size();
    };
    std::sort(m.order.begin(), m.order.end(), [&](const Drawable* a, const Drawable* b) {
      if (a->sortingOrder != b->sortingOrder) return a->sortingOrder < b->sortingOrder;
      uint64_t ca = a->gameObject().creationIndex(), cb = b->gameObject().creationIndex();
      if (ca != cb) return ca < cb;
      return slot(a) < slot(b);
    });
    m.canvas.setBaseClip(&vp);
    for (Drawable* d : m.order) d->draw(m.canvas, view);
  }
  // The user interface is drawn next, inside the view too: a level grid's next page, waiting
  // beside the view, stays out of the bars of a wide window.
  m.canvas.setBaseClip(&vp);
  m.canvas.flush();
  m.drawnOnce = true;
  ++m.framesDrawn;
}

void Renderer::postRender() {
  Impl& m = *impl_;
  m.canvas.setBaseClip(nullptr);  // flushes what the user interface drew
  if (m.drawnOnce) {
    m.lastStats = m.canvas.stats();
    if (!m.headless && m.target) ++m.lastStats.calls, m.lastStats.vertices += 4;  // the copy to the window
  }
  std::vector<Impl::Request> requests = std::move(m.requests);
  m.requests.clear();
  for (Impl::Request& r : requests) {
    std::string error;
    bool ok = captureTo(r.path, error);
    if (!ok) Log::error("Screenshot " + r.path + " was not written: " + error);
    if (r.done) r.done(ok, error);
  }
  if (!m.headless && m.sdl) {
    if (m.target) {
      SDL_SetRenderTarget(m.sdl, nullptr);
      SDL_RenderCopy(m.sdl, m.target, nullptr, nullptr);
    }
    SDL_RenderPresent(m.sdl);
  }
}

}  // namespace engine
