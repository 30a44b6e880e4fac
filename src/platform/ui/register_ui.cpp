#include <string>
#include <vector>

#include "platform/scene/registry.h"
#include "platform/ui/button.h"
#include "platform/ui/graphic.h"
#include "platform/ui/layout.h"
#include "platform/ui/modal.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_system.h"

namespace engine {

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
  // Every graphic answers to "Graphic" in authored calls and has its colour and raycast target.
  auto graphic = [](auto builder) {
    builder.isA("Graphic").field("color", &Graphic::color).field("raycastTarget", &Graphic::raycastTarget);
    return builder;
  };
  graphic(r.add<Image>("Image"))
      .field("shape", &Image::shape)
      .field("cornerRadius", &Image::cornerRadius)
      .field("shadow", &Image::shadow)
      .field("shadowColor", &Image::shadowColor)
      .field("shadowOffset", &Image::shadowOffset)
      .field("outlineWidth", &Image::outlineWidth)
      .field("outlineColor", &Image::outlineColor);
  graphic(r.add<Text>("Text"))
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
  graphic(r.add<Slider>("Slider"))
      .field("minValue", &Slider::minValue)
      .field("maxValue", &Slider::maxValue)
      .field("value", std::function<void(Slider&, const Json&, LoadContext&)>(
                          [](Slider& s, const Json& j, LoadContext& ctx) { FieldCodec<float>::read(j, s.value_, ctx); }))
      .field("wholeNumbers", &Slider::wholeNumbers)
      .field("interactable", &Slider::interactable)
      .field("onValueChanged", &Slider::onValueChanged)
      .field("fillRect", &Slider::fillRect)
      .field("handleRect", &Slider::handleRect)
      .field("fillColor", &Slider::fillColor)
      .field("handleColor", &Slider::handleColor)
      .method("SetValue", &Slider::setValue);
  r.add<HorizontalLayout>("HorizontalLayout").field("spacing", &HorizontalLayout::spacing);
  r.add<ModalWindow>("ModalWindow").field("onBack", &ModalWindow::onBack);
  r.add<BackAction>("BackAction").field("onBack", &BackAction::onBack).method("Quit", &BackAction::quit);
}

}  // namespace engine
