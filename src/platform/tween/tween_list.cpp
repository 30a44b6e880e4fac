/*
 * Takes tweens from scene data to running animations. The codec reads each JSON object into a
 * TweenSpec and the doc type describes the same keys as a schema; TweenList then builds one Tween
 * per spec and plays, pauses or restarts them by id. made_ runs parallel to the authored list, so
 * an index means the same tween in both, and an empty handle marks one that was not built.
 * Building happens once, at start() or at the first call that needs the tweens, whichever comes
 * first. The last function registers the enum names and both components for use by authored data.
 */
#include "platform/tween/tween_list.h"

#include "platform/log/log.h"
#include "platform/render/tintable.h"
#include "platform/scene/engine.h"
#include "platform/scene/registry.h"
#include "platform/tween/camera_shake.h"

namespace engine {

// ---------------------------------------------------------------- scene-file reading

template <>
struct FieldCodec<TweenSpec> {
  // Reads "kind" before "to", because the accepted form of "to" depends on it. Keys that are
  // absent leave the field as it was in `out`. The first problem is reported through ctx and ends
  // the read, so `out` may be partly filled after a failure.
  static void read(const Json& j, TweenSpec& out, LoadContext& ctx) {
    if (!j.is_object()) return ctx.fail("expected a tween object {\"kind\": …, \"to\": …}, got " + jsonTypeName(j));
    static const char* const keys[] = {"id",    "kind",     "to",       "duration", "ease",     "delay",   "loops",
                                       "loopType", "relative", "from",  "autoplay", "snapping", "vibrato",
                                       "randomness", "fadeOut", "comment"};
    // A misspelt key is an error instead of being silently ignored. "comment" is accepted here but
    // read nowhere.
    for (auto& [k, v] : j.items()) {
      bool known = false;
      for (const char* key : keys) known = known || k == key;
      if (!known) return ctx.fail("unknown key '" + k + "' in a tween");
    }
    if (!j.contains("kind")) return ctx.fail("a tween needs a \"kind\" (Move, LocalMove, Rotate, Scale, Fade, Color, Shake)");
    FieldCodec<TweenSpec::Kind>::read(j["kind"], out.kind, ctx);
    if (ctx.failed()) return;
    using K = TweenSpec::Kind;
    if (j.contains("to")) {
      const Json& to = j["to"];
      if (out.kind == K::Color) {
        Color c;
        FieldCodec<Color>::read(to, c, ctx);
        out.to = glm::vec4(c.r, c.g, c.b, c.a);
      } else if (to.is_number()) {
        const float v = to.get<float>();
        // A single number is shorthand that depends on the kind: 90 for Rotate becomes (0, 0, 90),
        // a turn about z; 2 for Scale becomes (2, 2, 2). Fade keeps its alpha in x, where build()
        // looks for it.
        switch (out.kind) {
          case K::Fade: out.to = glm::vec4(v, 0, 0, 0); break;
          case K::Rotate: out.to = glm::vec4(0, 0, v, 0); break;
          case K::Scale:
          case K::Shake: out.to = glm::vec4(v, v, v, 0); break;
          default: return ctx.fail("\"to\" of a Move or LocalMove tween is a point [x, y] or [x, y, z], not a number");
        }
      } else if (out.kind == K::Fade) {
        return ctx.fail("\"to\" of a Fade tween is an alpha from 0 to 1, got " + jsonTypeName(to));
      } else {
        glm::vec3 v(0.0f);
        FieldCodec<glm::vec3>::read(to, v, ctx);
        out.to = glm::vec4(v, 0.0f);
      }
      if (ctx.failed()) return;
    } else if (out.kind == K::Scale) {
      // A Scale without a target goes to factor 1 on each axis; the other kinds keep the target
      // already in `out`.
      out.to = glm::vec4(1, 1, 1, 0);
    }
    // Reads one optional key. Once something has failed, the remaining calls do nothing, so the
    // first error is the one kept. A separate context catches the codec's error so that the key's
    // name can be put in front of it. The decay strips the reference from the field's type to
    // select the right codec.
    auto opt = [&](const char* key, auto& field) {
      if (ctx.failed() || !j.contains(key)) return;
      LoadContext inner;
      FieldCodec<std::decay_t<decltype(field)>>::read(j[key], field, inner);
      if (inner.failed()) ctx.fail(std::string("tween key '") + key + "': " + inner.error());
    };
    opt("id", out.id);
    opt("duration", out.duration);
    opt("ease", out.ease);
    opt("delay", out.delay);
    opt("loops", out.loops);
    opt("loopType", out.loopType);
    opt("relative", out.relative);
    opt("from", out.isFrom);
    opt("autoplay", out.autoplay);
    opt("snapping", out.snapping);
    opt("vibrato", out.vibrato);
    opt("randomness", out.randomness);
    opt("fadeOut", out.fadeOut);
    if (ctx.failed()) return;
    // Zero is allowed for both times.
    if (out.duration < 0) return ctx.fail("a tween's \"duration\" must not be negative");
    if (out.delay < 0) return ctx.fail("a tween's \"delay\" must not be negative");
  }
};

template <>
struct FieldDoc<TweenSpec> {
  // Defaults are taken from a default-constructed spec, so the documentation follows the struct
  // when its initial values change.
  static FieldType type() {
    const TweenSpec d;
    // Takes the field type by value, so the description and default are added to a copy for this
    // one key.
    auto doc = [](FieldType t, Json def, const char* meaning) {
      t.schema["description"] = meaning;
      t.schema["default"] = std::move(def);
      return t.schema;
    };
    // The schema accepts any of the three forms for any kind; matching the form to the kind is
    // left to read().
    Json to = {{"anyOf", {{{"type", "number"}}, FieldDoc<glm::vec3>::type().schema, FieldDoc<Color>::type().schema}},
               {"description", "End value: a point (Move, LocalMove), degrees (Rotate), a factor (Scale), an alpha (Fade), "
                               "a colour (Color) or a strength (Shake)"}};
    // These names must stay in step with the key list in read(): the schema forbids additional
    // properties, so a key missing here would be rejected by the schema though the reader takes
    // it.
    Json props = {
        {"kind", doc(FieldDoc<TweenSpec::Kind>::type(), FieldDoc<TweenSpec::Kind>::value(d.kind), "What the tween animates")},
        {"to", to},
        {"id", doc(FieldDoc<std::string>::type(), d.id, "Text id that restarts and plays name (\"Hide\")")},
        {"duration", doc(FieldDoc<float>::type(), shortestNumber(d.duration), "Seconds per loop")},
        {"ease", doc(FieldDoc<Ease>::type(), FieldDoc<Ease>::value(d.ease), "Easing curve")},
        {"delay", doc(FieldDoc<float>::type(), shortestNumber(d.delay), "Seconds before it starts, and again after each restart")},
        {"loops", doc(FieldDoc<int>::type(), d.loops, "1 plays once; -1 without end")},
        {"loopType", doc(FieldDoc<LoopKind>::type(), FieldDoc<LoopKind>::value(d.loopType), "How a loop starts again")},
        {"relative", doc(FieldDoc<bool>::type(), d.relative, "to is an offset from the value at the start")},
        {"from", doc(FieldDoc<bool>::type(), d.isFrom, "Start at to and run to where the object was")},
        {"autoplay", doc(FieldDoc<bool>::type(), d.autoplay, "Play when built; otherwise wait for a play or restart")},
        {"snapping", doc(FieldDoc<bool>::type(), d.snapping, "Move, LocalMove, Shake: whole units")},
        {"vibrato", doc(FieldDoc<int>::type(), d.vibrato, "Shake: swings over the duration")},
        {"randomness", doc(FieldDoc<float>::type(), shortestNumber(d.randomness), "Shake: degrees each swing may turn from straight back (0-180)")},
        {"fadeOut", doc(FieldDoc<bool>::type(), d.fadeOut, "Shake: swings shrink to nothing by the end")},
        {"comment", {{"description", "Ignored"}}}};
    return {"tween {kind, to, duration, ease, ...}",
            {{"type", "object"}, {"required", {"kind"}}, {"additionalProperties", false}, {"properties", props}}};
  }
  static Json value(const TweenSpec&) { return nullptr; }
};

// ---------------------------------------------------------------- TweenList

void TweenList::start() { build(); }

// The tweens are built with auto-kill off, so finishing does not remove them and they have to be
// killed here. built_ stays true, so a later call by id finds an empty list and returns 0 instead
// of building again.
void TweenList::onDestroy() {
  for (Tween& t : made_) t.kill();
  made_.clear();
}

void TweenList::build() {
  if (built_) return;
  // Set before the work, and not reset if there is no Tweens system: in that case the handles stay
  // empty and no later call tries again. Specs added to the list after this point are not built
  // either.
  built_ = true;
  Tweens* tweens = Tweens::of(engine());
  // Every slot gets an empty handle first, so a skipped tween does not shift the indices of those
  // after it.
  made_.assign(this->tweens.size(), Tween{});
  if (!tweens) return;
  Transform& tr = transform();
  using K = TweenSpec::Kind;
  for (size_t i = 0; i < this->tweens.size(); ++i) {
    const TweenSpec& s = this->tweens[i];
    const glm::vec3 to3(s.to);
    Tween t;
    Tintable* tint = nullptr;
    if (s.kind == K::Fade || s.kind == K::Color) {
      tint = gameObject().getComponent<Tintable>();
      // Only this tween is dropped; the loop goes on with the others.
      if (!tint) {
        Log::error("TweenList on '" + gameObject().name() + "': tween '" + s.id +
                   "' fades or tints, but the object has no sprite renderer or UI graphic; it is skipped");
        continue;
      }
    }
    // A from-tween is built to where the object is now and then sent to its start.
    switch (s.kind) {
      case K::Move: t = tweens->move(tr, s.isFrom ? tr.position() : to3, s.duration, s.snapping); break;
      case K::LocalMove: t = tweens->moveLocal(tr, s.isFrom ? tr.localPosition() : to3, s.duration, s.snapping); break;
      case K::Rotate: t = tweens->rotate(tr, s.isFrom ? tr.eulerAngles() : to3, s.duration); break;
      case K::Scale: t = tweens->scale(tr, s.isFrom ? tr.localScale() : to3, s.duration); break;
      case K::Fade: t = tweens->fade(*tint, s.isFrom ? tint->tintColor().a : s.to.x, s.duration); break;
      case K::Color:
        t = tweens->color(*tint, s.isFrom ? tint->tintColor() : Color(s.to.x, s.to.y, s.to.z, s.to.w), s.duration);
        break;
      case K::Shake:
        // A shake has no start value to swap, so "from" has no effect on it and `to` is its
        // strength per axis.
        t = tweens->shake(tr, s.duration, to3, s.vibrato, s.randomness, s.snapping, s.fadeOut);
        break;
    }
    // Auto-kill is off so that a finished tween stays alive and can be restarted by id.
    t.setEase(s.ease).setLoops(s.loops, s.loopType).setDelay(s.delay).setId(s.id).setAutoKill(false);
    // Example for a Move with `to` x = 2 on an object at x = 5: plain "from" runs from 2 to 5, and
    // with "relative" it runs from 5 + 2 = 7 to 5. The offset is added here by hand from the pose
    // at build time, which is why setRelative() is left to the other branch.
    if (s.isFrom && s.kind != K::Shake) {
      switch (s.kind) {
        case K::Move: t.from(s.relative ? tr.position() + to3 : to3); break;
        case K::LocalMove: t.from(s.relative ? tr.localPosition() + to3 : to3); break;
        case K::Rotate: t.from(s.relative ? tr.eulerAngles() + to3 : to3); break;
        case K::Scale: t.from(s.relative ? tr.localScale() + to3 : to3); break;
        case K::Fade: t.from(s.relative ? tint->tintColor().a + s.to.x : s.to.x); break;
        case K::Color: {
          const Color c = tint->tintColor();
          t.fromColor(s.relative ? Color(c.r + s.to.x, c.g + s.to.y, c.b + s.to.z, c.a + s.to.w)
                                 : Color(s.to.x, s.to.y, s.to.z, s.to.w));
          break;
        }
        default: break;
      }
    } else if (s.relative) {
      t.setRelative(true);
    }
    // A paused tween is still alive, so play() and restart() can find it later.
    if (!s.autoplay) t.pause();
    made_[i] = t;
  }
}

// Applies f to each living tween with the given id and returns how many there were; 0 means
// nothing matched. Several tweens may share an id, and all of them are reached in build order.
// With anyId set, the id is not compared at all.
template <class F>
int TweenList::forId(std::string_view id, bool anyId, F&& f) {
  // An authored event may arrive before start(), so the tweens are built on demand. A "from" tween
  // then takes the object's pose at that moment as its end.
  build();
  int n = 0;
  // Both sizes are checked because `tweens` can be changed from outside after the build, while
  // made_ keeps its length.
  for (size_t i = 0; i < made_.size() && i < tweens.size(); ++i) {
    if (!anyId && tweens[i].id != id) continue;
    if (!made_[i].alive()) continue;
    f(made_[i]);
    ++n;
  }
  return n;
}

int TweenList::restart(std::string_view id) {
  return forId(id, false, [](Tween& t) { t.restart(); });
}
int TweenList::play(std::string_view id) {
  return forId(id, false, [](Tween& t) { t.play(); });
}
int TweenList::pause(std::string_view id) {
  return forId(id, false, [](Tween& t) { t.pause(); });
}
void TweenList::restartAll() { forId({}, true, [](Tween& t) { t.restart(); }); }
void TweenList::playAll() { forId({}, true, [](Tween& t) { t.play(); }); }
void TweenList::pauseAll() { forId({}, true, [](Tween& t) { t.pause(); }); }

// Returns the first living match in build order, or an empty Tween if there is none.
Tween TweenList::find(std::string_view id) {
  build();
  for (size_t i = 0; i < made_.size() && i < tweens.size(); ++i)
    if (tweens[i].id == id && made_[i].alive()) return made_[i];
  return {};
}

// The result has one entry per spec at build time, including empty handles for skipped tweens, so
// check alive() before using one.
const std::vector<Tween>& TweenList::built() {
  build();
  return made_;
}

// ---------------------------------------------------------------- registration

void registerTweenComponents() {
  std::vector<std::pair<std::string, Ease>> eases;
  // The names come from easeName(), so that table is the single place where an ease is spelled.
  for (int i = 0; i < kEaseCount; ++i) eases.emplace_back(easeName(static_cast<Ease>(i)), static_cast<Ease>(i));
  EnumNames<Ease>::set(std::move(eases));
  EnumNames<LoopKind>::set(
      {{"Restart", LoopKind::Restart}, {"BackAndForth", LoopKind::BackAndForth}, {"Incremental", LoopKind::Incremental}});
  using K = TweenSpec::Kind;
  // The error text for a missing "kind" in read() repeats these names and has to be updated along
  // with them.
  EnumNames<K>::set({{"Move", K::Move},
                     {"LocalMove", K::LocalMove},
                     {"Rotate", K::Rotate},
                     {"Scale", K::Scale},
                     {"Fade", K::Fade},
                     {"Color", K::Color},
                     {"Shake", K::Shake}});

  using Kind = AuthoredArg::Kind;
  ComponentRegistry& r = ComponentRegistry::global();
  // The three methods that take an id go through lambdas, which pass on the event's text and drop
  // the returned count. The strings are what authored events refer to, so renaming one breaks
  // existing scenes even if the C++ name stays.
  r.add<TweenList>("TweenList")
      .field("tweens", &TweenList::tweens, "Authored: the tweens, in build order")
      .method("Restart", Kind::Text, [](TweenList& t, const AuthoredArg& a) { t.restart(a.text); })
      .method("Play", Kind::Text, [](TweenList& t, const AuthoredArg& a) { t.play(a.text); })
      .method("Pause", Kind::Text, [](TweenList& t, const AuthoredArg& a) { t.pause(a.text); })
      .method("RestartAll", &TweenList::restartAll)
      .method("PlayAll", &TweenList::playAll)
      .method("PauseAll", &TweenList::pauseAll);

  r.add<CameraShake>("CameraShake")
      .field("defaultPosInfluence", &CameraShake::defaultPosInfluence, "Offset in world units per unit of magnitude, per axis, for shakes that name no influence")
      .field("defaultRotInfluence", &CameraShake::defaultRotInfluence, "Turn in degrees per unit of magnitude, per axis, for shakes that name no influence")
      .field("defaultMagnitude", &CameraShake::defaultMagnitude, "Strength of ShakeDefault() (unitless)")
      .field("defaultRoughness", &CameraShake::defaultRoughness, "Noise cycles per second of ShakeDefault() (higher is jerkier)")
      .field("defaultFadeInTime", &CameraShake::defaultFadeInTime, "Seconds ShakeDefault() takes to reach full strength")
      .field("defaultFadeOutTime", &CameraShake::defaultFadeOutTime, "Seconds ShakeDefault() takes to fade out")
      .field("winMagnitude", &CameraShake::winMagnitude, "Strength of ShakeWin() (unitless)")
      .field("winRoughness", &CameraShake::winRoughness, "Noise cycles per second of ShakeWin()")
      .field("winFadeInTime", &CameraShake::winFadeInTime, "Seconds ShakeWin() takes to reach full strength")
      .field("winFadeOutTime", &CameraShake::winFadeOutTime, "Seconds ShakeWin() takes to fade out")
      .method("ShakeDefault", &CameraShake::ShakeDefault)
      .method("ShakeWin", &CameraShake::ShakeWin)
      .method("StopAll", &CameraShake::stopAll);
}

}  // namespace engine
