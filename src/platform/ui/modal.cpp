#include "platform/ui/modal.h"

#include <algorithm>
#include <vector>

#include "platform/scene/engine.h"
#include "platform/scene/scene_object.h"
#include "platform/ui/ui_internal.h"

namespace engine {

namespace {

// Every woken window and back action of the process, like the UI index: they add themselves
// when woken and leave when destroyed. Few exist at once, so lookups scan.
template <class T>
std::vector<T*>& all() {
  static std::vector<T*> list;
  return list;
}

// One counter for both kinds: later enables are on top.
std::uint64_t nextOrder() {
  static std::uint64_t n = 0;
  return ++n;
}

// The enabled one of `scene` with the highest order.
template <class T>
T* newest(const Scene& scene, std::uint64_t (T::*order)() const) {
  T* best = nullptr;
  for (T* c : all<T>())
    if (c->isActiveAndEnabled() && c->gameObject().scene() == &scene && !c->gameObject().destroyRequested() &&
        (!best || (c->*order)() > (best->*order)()))
      best = c;
  return best;
}

template <class T>
void index(T* c, bool& indexed) {
  if (!indexed) all<T>().push_back(c);
  indexed = true;
}

template <class T>
void unindex(T* c, bool indexed) {
  if (indexed) std::erase(all<T>(), c);
}

}  // namespace

ModalWindow::~ModalWindow() {
  unindex(this, indexed_);
  if (indexedOn_) ui_detail::Index::global().remove(indexedOn_, this);
}
void ModalWindow::awake() {
  index(this, indexed_);
  if (!indexedOn_) {
    indexedOn_ = &gameObject();
    ui_detail::Index::global().add(indexedOn_, this);
  }
}
void ModalWindow::onEnable() { order_ = nextOrder(); }
void ModalWindow::onDisable() { order_ = 0; }
ModalWindow* ModalWindow::top(const Scene& scene) { return newest(scene, &ModalWindow::openedOrder); }

BackAction::~BackAction() { unindex(this, indexed_); }
void BackAction::awake() { index(this, indexed_); }
void BackAction::onEnable() { order_ = nextOrder(); }
void BackAction::quit() { engine().quit(); }

BackAction* BackAction::current(const Scene& scene) { return newest(scene, &BackAction::enabledOrder); }

bool dispatchBack(const Scene& scene) {
  if (const ModalWindow* w = ModalWindow::top(scene)) {
    if (w->onBack.hasCalls()) w->onBack.invoke();
    return true;
  }
  if (const BackAction* b = BackAction::current(scene)) {
    if (b->onBack.hasCalls()) b->onBack.invoke();
    return true;
  }
  return false;
}

}  // namespace engine
