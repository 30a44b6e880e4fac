#include <string>
#include <vector>

#include "platform/scene/registry.h"
#include "platform/ui/button.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_system.h"

namespace engine {

namespace {

// Before the event's own checks run, marks the calls written without "arg" whose method takes a
// number: those receive the slider's value. The event codec's checks then accept them.
void readValueChanged(Slider& s, const Json& j, LoadContext& ctx, std::vector<bool>& dynamicCalls) {
  struct Bare {
    size_t index;
    std::string target, type, method;
  };
  std::vector<Bare> bare;
  if (j.is_array()) {
    dynamicCalls.assign(j.size(), false);
    for (size_t i = 0; i < j.size(); ++i) {
      const Json& c = j[i];
      if (!c.is_object() || c.contains("arg") || !c.contains("target") || !c.contains("call") ||
          !c["target"].is_string() || !c["call"].is_string())
        continue;
      const std::string call = c["call"].get<std::string>();
      const size_t dot = call.find('.');
      if (dot == std::string::npos || call.compare(0, dot, "SceneObject") == 0) continue;
      bare.push_back({i, c["target"].get<std::string>(), call.substr(0, dot), call.substr(dot + 1)});
    }
  }
  if (!bare.empty()) {
    Slider* slider = &s;
    std::vector<bool>* marks = &dynamicCalls;
    ctx.defer(
        [slider, marks, bare](const LoadContext::Resolver& resolve, LoadContext&) {
          const ComponentRegistry& reg = ComponentRegistry::global();
          for (const Bare& b : bare) {
            if (b.index >= slider->onValueChanged.calls.size()) return;
            SceneObject* o = resolve(b.target);
            if (!o) continue;  // the event's own check reports it
            for (const auto& comp : o->components()) {
              const TypeInfo* info = reg.typeOf(*comp);
              if (!info || !info->isA(b.type)) continue;
              const MethodInfo* m = info->method(b.method);
              if (m && m->arg == AuthoredArg::Kind::Float) {
                slider->onValueChanged.calls[b.index].arg.kind = AuthoredArg::Kind::Float;
                (*marks)[b.index] = true;
              }
              break;
            }
          }
        },
        ctx.where);
  }
  FieldCodec<AuthoredEvent>::read(j, s.onValueChanged, ctx);
}

}  // namespace

void registerUiComponents() {
  static bool done = false;
  if (done) return;
  done = true;

  EnumNames<ImageShape>::set({{"Rect", ImageShape::Rect}, {"RoundedRect", ImageShape::RoundedRect}, {"Circle", ImageShape::Circle}});
  // The renderer's text meshes use the same alignments; whoever registers first names them.
  if (EnumNames<TextAlign>::values().empty())
    EnumNames<TextAlign>::set({{"Left", TextAlign::Left}, {"Center", TextAlign::Center}, {"Right", TextAlign::Right}});
  if (EnumNames<TextVAlign>::values().empty())
    EnumNames<TextVAlign>::set({{"Top", TextVAlign::Top}, {"Middle", TextVAlign::Middle}, {"Bottom", TextVAlign::Bottom}});

  ComponentRegistry& r = ComponentRegistry::global();
  r.add<Canvas>("Canvas").field("sortingOrder", &Canvas::sortingOrder);
  r.add<RectTransform>("RectTransform")
      .field("anchorMin", &RectTransform::anchorMin)
      .field("anchorMax", &RectTransform::anchorMax)
      .field("pivot", &RectTransform::pivot)
      .field("sizeDelta", &RectTransform::sizeDelta)
      .field("anchoredPosition", &RectTransform::anchoredPosition);
  r.add<Image>("Image")
      .isA("Graphic")
      .field("color", &Image::color)
      .field("raycastTarget", &Image::raycastTarget)
      .field("shape", &Image::shape)
      .field("cornerRadius", &Image::cornerRadius)
      .field("shadow", &Image::shadow)
      .field("shadowColor", &Image::shadowColor)
      .field("shadowOffset", &Image::shadowOffset)
      .field("outlineWidth", &Image::outlineWidth)
      .field("outlineColor", &Image::outlineColor);
  r.add<Text>("Text")
      .isA("Graphic")
      .field("color", &Text::color)
      .field("raycastTarget", &Text::raycastTarget)
      .field("text", &Text::text)
      .field("fontSize", &Text::fontSize)
      .field("characterSpacing", &Text::characterSpacing)
      .field("alignment", &Text::alignment)
      .field("verticalAlignment", &Text::verticalAlignment)
      .field("bold", &Text::bold);
  r.add<Button>("Button")
      .field("interactable", &Button::interactable)
      .field("onClick", &Button::onClick)
      .field("targetGraphic", &Button::targetGraphic)
      .field("pressedTint", &Button::pressedTint)
      .field("disabledTint", &Button::disabledTint)
      .method("SetInteractable", &Button::setInteractable)
      .method("Click", &Button::click);
  r.add<Slider>("Slider")
      .isA("Graphic")
      .field("color", &Slider::color)
      .field("raycastTarget", &Slider::raycastTarget)
      .field("minValue", &Slider::minValue)
      .field("maxValue", &Slider::maxValue)
      .field("value", std::function<void(Slider&, const Json&, LoadContext&)>(
                          [](Slider& s, const Json& j, LoadContext& ctx) { FieldCodec<float>::read(j, s.value_, ctx); }))
      .field("wholeNumbers", &Slider::wholeNumbers)
      .field("interactable", &Slider::interactable)
      .field("onValueChanged", std::function<void(Slider&, const Json&, LoadContext&)>(
                                   [](Slider& s, const Json& j, LoadContext& ctx) { readValueChanged(s, j, ctx, s.dynamicCalls_); }))
      .field("fillRect", &Slider::fillRect)
      .field("handleRect", &Slider::handleRect)
      .field("fillColor", &Slider::fillColor)
      .field("handleColor", &Slider::handleColor)
      .method("SetValue", &Slider::setValue);
}

}  // namespace engine
