/*
 * Makes the UI components known to scene files: each gets its name there, the fields that can be
 * set with their descriptions, and the methods authored calls may use. Enum names are set first,
 * then the components are added to the global registry, and registerLayoutComponents() adds its
 * own at the end. The pass runs once; later calls return at the guard.
 */
#include <string>
#include <vector>

#include "platform/scene/registration.h"
#include "platform/ui/button.h"
#include "platform/ui/graphic.h"
#include "platform/ui/layout.h"
#include "platform/ui/modal.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_system.h"

namespace engine {

void registerUiComponents() {
  // The function's own address is the key, so a second call returns here before it adds the same
  // names again.
  if (!engine::ComponentRegistry::firstTime(&registerUiComponents)) return;

  EnumNames<ImageShape>::set({{"Rect", ImageShape::Rect}, {"RoundedRect", ImageShape::RoundedRect}, {"Circle", ImageShape::Circle}});
  // The renderer's text meshes use the same alignments; whoever registers first names them.
  if (EnumNames<TextAlign>::values().empty())
    EnumNames<TextAlign>::set({{"Left", TextAlign::Left}, {"Center", TextAlign::Center}, {"Right", TextAlign::Right}});
  // Tested apart from TextAlign, so either enum is named here even if the other already has its
  // names.
  if (EnumNames<TextVAlign>::values().empty())
    EnumNames<TextVAlign>::set({{"Top", TextVAlign::Top}, {"Middle", TextVAlign::Middle}, {"Bottom", TextVAlign::Bottom}});

  ComponentRegistry& r = ComponentRegistry::global();
  // Only the order can be authored: the layout gives a canvas the whole view, so it needs no size
  // or position.
  r.add<Canvas>("Canvas").field("sortingOrder", &Canvas::sortingOrder, "Canvases are drawn in increasing order (equal orders in creation order); higher ones are drawn later, so they cover lower ones and get the pointer first");
  // Local position and scale act on the layout too, but they belong to the object's transform and
  // so are not fields here.
  r.add<RectTransform>("RectTransform")
      .field("anchorMin", &RectTransform::anchorMin, "Fractions (0..1) of the parent's rectangle")
      .field("anchorMax", &RectTransform::anchorMax, "Fractions (0..1) of the parent's rectangle")
      .field("pivot", &RectTransform::pivot, "Fractions (0..1) of this rectangle")
      .field("sizeDelta", &RectTransform::sizeDelta, "Reference units added to the anchors' span")
      .field("anchoredPosition", &RectTransform::anchoredPosition, "Reference units, y up");
  // Every graphic answers to "Graphic" in authored calls and has its colour and raycast target.
  auto graphic = [](auto builder) {
    // The builder is taken and handed back by value, so the caller can go on chaining the
    // component's own fields after the shared ones. The members are named through Graphic, which
    // lets one lambda serve Image, Text and Slider.
    builder.isA("Graphic").field("color", &Graphic::color, "Base colour, multiplied into whatever the graphic draws (alpha included)").field("raycastTarget", &Graphic::raycastTarget, "Whether the pointer hits this graphic: a hit target blocks the play field under it and receives pointer notifications");
    return builder;
  };
  graphic(r.add<Image>("Image"))
      .field("shape", &Image::shape, "Outline drawn: Rect, RoundedRect or Circle")
      .field("cornerRadius", &Image::cornerRadius, "Reference units, for RoundedRect")
      .field("shadow", &Image::shadow, "Draw a drop shadow under the shape")
      .field("shadowColor", &Image::shadowColor, "Its alpha is multiplied by the graphic's")
      .field("shadowOffset", &Image::shadowOffset, "Reference units, y up")
      .field("outlineWidth", &Image::outlineWidth, "Reference units; 0 for none")
      .field("outlineColor", &Image::outlineColor, "Its alpha is multiplied by the graphic's");
  graphic(r.add<Text>("Text"))
      .field("text", &Text::text, "The words shown; '\\n' breaks lines")
      .field("fontSize", &Text::fontSize, "Reference units (height of the em box)")
      .field("characterSpacing", &Text::characterSpacing, "Extra space between characters, 1/100 em")
      .field("alignment", &Text::alignment, "Horizontal placement in the rectangle")
      .field("verticalAlignment", &Text::verticalAlignment, "Vertical placement in the rectangle")
      .field("bold", &Text::bold, "Draw with the bold face");
  // Does not go through graphic(), so it gets no colour or raycast target of its own; its tints go
  // to targetGraphic instead.
  r.add<Button>("Button")
      .field("interactable", &Button::interactable, "Whether clicks count; a button that is not shows disabledTint")
      .field("onClick", &Button::onClick, "Authored calls run on each click, before clicked")
      .field("targetGraphic", &Button::targetGraphic, "The graphic that shows the pressed and disabled tints; the Graphic on this object when not set")
      .field("pressedTint", &Button::pressedTint, "Tint of the target graphic while pressed with the pointer over it")
      .field("disabledTint", &Button::disabledTint, "Tint of the target graphic while not interactable")
      .method("SetInteractable", &Button::setInteractable)
      .method("Click", &Button::click);
  // A slider is a graphic itself and takes the shared fields as well as its own. `value` comes
  // with its own loader, which reads straight into value_ and does not go through setValue();
  // authored calls reach setValue() under the name SetValue.
  graphic(r.add<Slider>("Slider"))
      .field("minValue", &Slider::minValue, "Value at the left end")
      .field("maxValue", &Slider::maxValue, "Value at the right end")
      .field("value", &Slider::value_, [](Slider& s, const Json& j, LoadContext& ctx) { readField(j, s.value_, ctx); },
             "Starting value, between minValue and maxValue")
      .field("wholeNumbers", &Slider::wholeNumbers, "Values are rounded to whole numbers")
      .field("interactable", &Slider::interactable, "Whether the pointer can drag the slider")
      .field("onValueChanged", &Slider::onValueChanged, "Authored calls run on each change of the value")
      .field("fillRect", &Slider::fillRect, "Optional child laid out as the filled part")
      .field("handleRect", &Slider::handleRect, "Optional child laid out as the handle")
      .field("fillColor", &Slider::fillColor, "Colour of the filled part")
      .field("handleColor", &Slider::handleColor, "Colour of the handle")
      .method("SetValue", &Slider::setValue);
  r.add<HorizontalLayout>("HorizontalLayout").field("spacing", &HorizontalLayout::spacing, "Reference units between neighbours");
  r.add<ModalWindow>("ModalWindow").field("onBack", &ModalWindow::onBack, "Calls run when the back key goes down while this is the top open window (e.g. click the window's close or resume button). None: the key is swallowed");
  // Quit is registered as a method so that an authored call, such as one in onBack, can name it.
  r.add<BackAction>("BackAction").field("onBack", &BackAction::onBack, "Calls run on the back key").method("Quit", &BackAction::quit);
  // Stands behind the same guard, so repeated calls of this function do not run it again.
  registerLayoutComponents();
}

}  // namespace engine
