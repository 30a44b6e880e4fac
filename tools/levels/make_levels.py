#!/usr/bin/env python3
"""Writes the level scenes, the main menu and the templates they share.

The levels are laid out here rather than by hand so that every level shares one screen layout
and one set of templates, and so that each cup's `precalculatedCupSquare` is computed from the
same numbers that size its inside: width x height of the cup's trigger (see docs/levels.md).
Run it from anywhere:  tools/levels/make_levels.py   (then run the tests: they load every level).
"""
import json
import math
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(__file__))
from scene_json import write  # noqa: E402

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
SCENES = os.path.join(ROOT, "assets", "scenes")
TEMPLATES = os.path.join(ROOT, "assets", "templates")

# Palette.
BG = "#20263a"
PANEL = "#2d3550"
WHITE = "#ffffff"
SOFT = "#c8cde0"
ACCENT = "#f2b33d"
GREEN = "#6fd08c"
RED = "#ff6b6b"
WALL = "#e8ecf5"
DIM = "#0b0e18b8"

WALL_T = 0.18      # cup wall thickness, world units
VIEW_HALF_W = 5 * 1080 / 1920   # half the view's width at orthographic size 5


def r(x):
    """Rounds to 4 decimals so the files stay readable."""
    v = round(float(x), 4)
    return int(v) if v == int(v) else v


def rv(*xs):
    return [r(x) for x in xs]


# ------------------------------------------------------------------ templates

def shape_template(name, collider, sprite, area, color):
    return {"comment": f"A {name.lower()} shape: kinematic while held, grows and spins, thrown on release. "
                       f"precalculatedScalePerUnit is its area at scale 1.",
            "objects": [
                {"id": "shape", "name": name, "scale": 0.5, "components": [
                    {"type": "Rigidbody2D", "bodyType": "Kinematic"},
                    dict(collider, density=1, friction=0.5, restitution=0.05),
                    dict({"type": "SpriteRenderer", "color": color, "outlineWidth": 0.05,
                          "outlineColor": "#00000040", "sortingOrder": 10}, **sprite),
                    {"type": "Shape"},
                    {"type": "ShapeGrow", "growSpeed": 1.1, "rotSpeed": 70, "randomizeDirection": True},
                    {"type": "UpdateGrowSpeedFromSettings"},
                    {"type": "PrecalculatedShapeSquare", "precalculatedScalePerUnit": r(area)},
                    {"type": "PlayParticlesOnShapeThrow", "throwParticles": "fx"},
                    {"type": "AudioSource", "clip": "throw", "volume": 0.7},
                    {"type": "UpdateVolumeFromSettings"},
                    {"type": "PlaySoundOnShapeThrow", "audioSource": "shape"}]},
                {"id": "fx", "parent": "shape", "components": [
                    {"type": "ParticleSystem", "count": 16, "startSize": 0.14, "startSpeed": 2.2, "variation": 0.4,
                     "emissionRadius": 0.35, "lifetime": 0.45, "gravity": 1.5, "endSizeFactor": 0.2,
                     "sortingOrder": 12}]}]}


def cup_template(name, w, h, extra=(), comment=""):
    area = w * h
    wall = {"shape": "RoundedBox", "color": WALL, "cornerRadius": 0.07, "outlineWidth": 0.03,
            "outlineColor": "#00000030", "sortingOrder": 5}
    t = WALL_T
    # The drawing ("look") and the colliders are separate objects: the shake moves only what
    # is drawn, so the walls' static bodies never move under the shapes they hold.
    return {"comment": f"A cup whose inside is {r(w)} x {r(h)} world units: precalculatedCupSquare = {r(area)}. "
                       "The root is the inside; its trigger counts the shapes. The shake moves the look only." + comment,
            "objects": [
                {"id": "cup", "name": name, "components": [
                    {"type": "BoxCollider2D", "size": rv(w, h), "isTrigger": True},
                    {"type": "CupSquareCalculator", "precalculatedCupSquare": r(area), "squareFactor": 0.7},
                    {"type": "ShakeOnShapeEnter", "shakeDuration": 0.25, "shakeStrength": 0.05,
                     "shakeTarget": "look"},
                    {"type": "AudioSource", "clip": "cup_enter", "volume": 0.6},
                    {"type": "PlaySoundOnShapeEnter", "audioSource": "cup"}] + list(extra)},
                {"id": "left", "parent": "cup", "position": rv(-(w + t) / 2, -t / 2), "components": [
                    {"type": "BoxCollider2D", "size": rv(t, h + t), "friction": 0.6}]},
                {"id": "right", "parent": "cup", "position": rv((w + t) / 2, -t / 2), "components": [
                    {"type": "BoxCollider2D", "size": rv(t, h + t), "friction": 0.6}]},
                {"id": "bottom", "parent": "cup", "position": rv(0, -(h + t) / 2), "components": [
                    {"type": "BoxCollider2D", "size": rv(w + 2 * t, t), "friction": 0.6}]},
                {"id": "look", "parent": "cup", "components": [
                    {"type": "SpriteRenderer", "shape": "Box", "size": rv(w, h), "color": "#ffffff10",
                     "cornerRadius": 0, "sortingOrder": 1}]},
                {"id": "leftLook", "parent": "look", "position": rv(-(w + t) / 2, -t / 2), "components": [
                    dict({"type": "SpriteRenderer", "size": rv(t, h + t)}, **wall)]},
                {"id": "rightLook", "parent": "look", "position": rv((w + t) / 2, -t / 2), "components": [
                    dict({"type": "SpriteRenderer", "size": rv(t, h + t)}, **wall)]},
                {"id": "bottomLook", "parent": "look", "position": rv(0, -(h + t) / 2), "components": [
                    dict({"type": "SpriteRenderer", "size": rv(w + 2 * t, t)}, **wall)]}]}


CUPS = {"CupSmall": (1.6, 1.2), "CupMedium": (2.2, 1.5), "CupLarge": (2.8, 1.8)}

# A medium cup that wanders: a kinematic body moved by its Mover through the physics step, so the
# shapes in it ride along; the shapes that enter become its children (CupParenting), which makes
# them count as at rest while they lie still in it. Set the Mover's range and speed per level.
MOVING_CUP = ("CupMediumMoving", "CupMedium", [
    {"type": "Rigidbody2D", "bodyType": "Kinematic"},
    {"type": "CupParenting"},
    {"type": "Mover", "minSpeed": 0.3, "maxSpeed": 0.3}])

# Cups that move through the physics step as the medium one does: a large wanderer, and cups that
# rock from side to side (a rotation tween of a kinematic body: place the copy at -ROCK degrees and
# it swings to +ROCK and back).
ROCK = 10
ROCK_TIME = 2.4
MOVING_CUPS = [
    MOVING_CUP,
    ("CupLargeMoving", "CupLarge", MOVING_CUP[2]),
    ("CupMediumRocking", "CupMedium", [
        {"type": "Rigidbody2D", "bodyType": "Kinematic"}, {"type": "CupParenting"},
        {"type": "TweenList", "tweens": [
            {"id": "Rock", "kind": "Rotate", "to": ROCK, "duration": ROCK_TIME, "ease": "InOutSine", "loops": -1,
             "loopType": "BackAndForth"}]}]),
    ("CupLargeRocking", "CupLarge", [
        {"type": "Rigidbody2D", "bodyType": "Kinematic"}, {"type": "CupParenting"},
        {"type": "TweenList", "tweens": [
            {"id": "Rock", "kind": "Rotate", "to": ROCK, "duration": ROCK_TIME, "ease": "InOutSine", "loops": -1,
             "loopType": "BackAndForth"}]}]),
]


def effect_templates():
    """A soap bubble that drifts up and pops (through its health) with a puff of droplets."""
    bubble = {"comment": "A decorative bubble: drifts upwards, pops after 12 to 30 s (Lifetimer through its "
                         "Health) and leaves a puff (HealthVFX). Set the Mover's range per use.",
              "objects": [{"id": "bubble", "name": "Bubble", "components": [
                  {"type": "SpriteRenderer", "shape": "Circle", "size": [0.5, 0.5], "color": "#ffffff14",
                   "outlineWidth": 0.03, "outlineColor": "#ffffff40", "sortingOrder": -8},
                  {"type": "RandomScaleOnStart", "minScale": [0.5, 0.5, 1], "maxScale": [1.1, 1.1, 1], "isUniform": True},
                  {"type": "Mover", "minSpeed": 0.05, "maxSpeed": 0.09},
                  {"type": "Health", "maxHP": 1},
                  {"type": "Lifetimer", "minLifetime": 12, "maxLifetime": 30},
                  {"type": "HealthVFX", "DestroyVFX": ["BubblePop"]}]}]}
    pop = {"comment": "The puff a bubble leaves when it pops; it clears itself away.",
           "objects": [{"id": "pop", "name": "BubblePop", "components": [
               {"type": "ParticleSystem", "count": 14, "startSize": 0.08, "startSpeed": 1.6, "variation": 0.5,
                "emissionRadius": 0.2, "lifetime": 0.5, "gravity": 1, "endSizeFactor": 0.3,
                "startColor": "#ffffff90", "playOnAwake": True, "sortingOrder": -7},
               {"type": "Lifetimer", "minLifetime": 1, "maxLifetime": 1}]}]}
    return {"Bubble": bubble, "BubblePop": pop}


def rect(anchor_min, anchor_max, pivot, size, pos):
    return {"type": "RectTransform", "anchorMin": anchor_min, "anchorMax": anchor_max, "pivot": pivot,
            "sizeDelta": size, "anchoredPosition": pos}


def fill():
    return rect([0, 0], [1, 1], [0.5, 0.5], [0, 0], [0, 0])


def label(id_, parent, text, size, color=WHITE, bold=True, extra=None, rt=None):
    comps = [rt or fill(), {"type": "Text", "text": text, "fontSize": size, "bold": bold, "color": color}]
    return {"id": id_, "parent": parent, "components": comps + (extra or [])}


def button(id_, parent, name, text, pos, size, color, calls, extra=None, text_color="#2b2118", sound="press"):
    """`sound`: the object holding the press sound (press_sound()), on an object that stays
    active, so the sound volume setting reaches it."""
    return [
        {"id": id_, "name": name, "parent": parent, "components": [
            rect([0.5, 0.5], [0.5, 0.5], [0.5, 0.5], size, pos),
            {"type": "Image", "shape": "RoundedRect", "cornerRadius": 44, "color": color, "shadow": True},
            {"type": "Button", "onClick": calls},
            {"type": "PlaySoundOnPointerDown", "audioSource": sound}] + (extra or [])},
        label(id_ + "Label", id_, text, 60, text_color)]


# Seconds between the end of a level and its window: the win's confetti, shake and jingle (or
# the marked shape of a loss) play first; the blackin overlay dims the field just before.
END_WINDOW_DELAY = 1.2


def click(target):
    return [{"target": target, "call": "Button.Click"}]


def button_row(id_, parent, y=-250):
    """A row that keeps its active buttons centred (a button switched off leaves no gap)."""
    return [{"id": id_, "parent": parent, "components": [
        rect([0.5, 0.5], [0.5, 0.5], [0.5, 0.5], [800, 150], [0, y]), {"type": "HorizontalLayout", "spacing": 60}]}]


def press_sound(parent):
    """The press sound every button of the file plays."""
    return {"id": "press", "parent": parent, "components": [{"type": "AudioSource", "clip": "press", "volume": 0.6}]}


def settings():
    """The player's settings: the three setting components (they apply the stored volumes when
    the scene starts) and, inactive under them, the settings screen with a slider for each."""
    def row(key, text, y, listener, lo, hi, low_text, high_text, value_format):
        return [
            label(key + "Label", "settingsCard", text, 56, WHITE,
                  rt=rect([0.5, 0.5], [0.5, 0.5], [0.5, 0.5], [720, 80], [0, y])),
            {"id": key + "Slider", "name": key[0].upper() + key[1:] + "Slider", "parent": "settingsCard", "components": [
                rect([0.5, 0.5], [0.5, 0.5], [0.5, 0.5], [660, 64], [0, y - 90]),
                {"type": "Slider", "minValue": lo, "maxValue": hi, "value": lo, "color": "#3a4160",
                 "fillColor": ACCENT, "handleColor": WHITE},
                {"type": listener}]},
            label(key + "Low", "settingsCard", low_text, 38, SOFT, bold=False,
                  rt=rect([0.5, 0.5], [0.5, 0.5], [0.5, 0.5], [200, 50], [-260, y - 160])),
            label(key + "High", "settingsCard", high_text, 38, SOFT, bold=False,
                  rt=rect([0.5, 0.5], [0.5, 0.5], [0.5, 0.5], [200, 50], [260, y - 160])),
            label(key + "Value", "settingsCard", "", 42, ACCENT,
                  rt=rect([0.5, 0.5], [0.5, 0.5], [0.5, 0.5], [240, 56], [0, y - 160]),
                  extra=[{"type": "SliderValueText", "slider": key + "Slider", "format": value_format}]),
        ]
    objs = [
        {"id": "settings", "name": "Settings", "components": [
            fill(), {"type": "GlobalMusicVolumeSetting"}, {"type": "SoundsVolumeSetting"},
            {"type": "ShapeGrowSpeedSetting"}]},
        press_sound("settings"),
        {"id": "settingsWindow", "name": "SettingsWindow", "parent": "settings", "active": False, "components": [
            fill(), {"type": "Image", "color": DIM, "raycastTarget": True},
            {"type": "ModalWindow", "onBack": click("settingsBack")}]},
        {"id": "settingsCard", "parent": "settingsWindow", "components": [
            rect([0.5, 0.5], [0.5, 0.5], [0.5, 0.5], [900, 1240], [0, 0]),
            {"type": "Image", "shape": "RoundedRect", "cornerRadius": 64, "color": PANEL, "shadow": True},
            {"type": "TweenList", "tweens": [
                {"id": "Pop", "kind": "Scale", "to": 0.6, "from": True, "duration": 0.35, "ease": "OutBack"}]}]},
        label("settingsTitle", "settingsCard", "Settings", 84, WHITE,
              rt=rect([0, 1], [1, 1], [0.5, 1], [0, 140], [0, -60])),
    ]
    objs += row("music", "Music", 370, "GlobalMusicVolumeSliderListener", 0, 1, "off", "loud", "Percent")
    objs += row("sounds", "Sounds", 110, "SoundsVolumeSliderListener", 0, 1, "off", "loud", "Percent")
    objs += row("growSpeed", "Grow speed", -150, "ShapeGrowSpeedSliderListener", 0.5, 2, "slow", "fast", "Factor")
    objs += button("settingsBack", "settingsCard", "SettingsBackButton", "Back", [0, -470], [420, 150], GREEN,
                   [{"target": "settingsWindow", "call": "SceneObject.SetActive", "arg": False}])
    return {"comment": "The settings: music volume, sound volume and grow speed, kept in the preference store. "
                       "The root applies them when the scene starts; open the screen by activating "
                       "'COPY/settingsWindow' (a modal window; back closes it).",
            "objects": objs}


def open_settings():
    return [{"target": "settings/settingsWindow", "call": "SceneObject.SetActive", "arg": True}]


def music():
    return {"comment": "The music object: it survives scene loads, so one copy plays on from scene to scene "
                       "(a later copy removes itself). It starts silent; the scene's music-volume setting "
                       "gives it the player's volume on the first frame.",
            "objects": [
                {"id": "music", "name": "Music", "components": [
                    {"type": "GlobalMusic"},
                    {"type": "AudioSource", "clip": "music_1", "volume": 0},
                    {"type": "RandomLoopedMusic", "songs": ["music_1", "music_2", "music_3"],
                     "randomizeFirst": False}]}]}


def window(id_, title, title_color, body, dim="#00000000", back=None):
    """A full-screen modal window (it takes every press; dimmed if asked) with a rounded card
    that pops in. `back` is what the back key does while it is on top. The end windows are
    dimmed by the blackin overlay behind them."""
    return [
        {"id": id_, "name": id_[0].upper() + id_[1:], "parent": "canvas", "active": False, "components": [
            fill(), {"type": "Image", "color": dim, "raycastTarget": True},
            {"type": "ModalWindow", "onBack": back or []}]},
        {"id": id_ + "Card", "parent": id_, "components": [
            rect([0.5, 0.5], [0.5, 0.5], [0.5, 0.5], [880, 820], [0, 40]),
            {"type": "Image", "shape": "RoundedRect", "cornerRadius": 64, "color": PANEL, "shadow": True},
            {"type": "TweenList", "tweens": [
                {"id": "Pop", "kind": "Scale", "to": 0.6, "from": True, "duration": 0.35, "ease": "OutBack"}]}]},
        label(id_ + "Title", id_ + "Card", title, 84, title_color,
              rt=rect([0, 1], [1, 1], [0.5, 1], [0, 140], [0, -70])),
    ] + body


def money_pill(id_, parent, name, rt, active=True, font=52):
    """A pill with a coin and the player's money (MoneyText widens its label for long numbers)."""
    coin = 0.62 * rt["sizeDelta"][1]
    pill = {"id": id_, "name": name, "parent": parent, "components": [
        rt, {"type": "Image", "shape": "RoundedRect", "cornerRadius": rt["sizeDelta"][1] / 2, "color": "#00000040",
             "raycastTarget": False}]}
    if not active:
        # Shown over the end of a level: a modal window opened before the end windows, so it is
        # drawn over the dim and under them, and takes no press once they are open.
        pill["active"] = False
        pill["components"].append({"type": "ModalWindow"})
    return [
        pill,
        {"id": id_ + "Coin", "parent": id_, "components": [
            rect([0, 0.5], [0, 0.5], [0, 0.5], [coin, coin], [22, 0]),
            {"type": "Image", "shape": "Circle", "color": ACCENT, "outlineWidth": 6, "outlineColor": "#c98a1c",
             "raycastTarget": False}]},
        {"id": id_ + "Text", "name": name + "Text", "parent": id_, "components": [
            rect([0, 0], [0, 1], [0, 0.5], [242, 0], [r(34 + coin), 0]),
            {"type": "Text", "text": "0", "fontSize": font, "bold": True, "color": WHITE, "alignment": "Left"},
            {"type": "MoneyText"}]},
    ]


def multiplier_button():
    """The reward multiplier on the win window: hidden until offered (MoneyMultiplierButton)."""
    return [
        {"id": "multiplier", "name": "MultiplierButton", "parent": "winWindowCard", "components": [
            rect([0.5, 0.5], [0.5, 0.5], [0.5, 0.5], [560, 104], [0, -112]),
            {"type": "Image", "shape": "RoundedRect", "cornerRadius": 52, "color": GREEN, "shadow": True},
            {"type": "Button"}, {"type": "PlaySoundOnPointerDown", "audioSource": "press"},
            {"type": "MoneyMultiplierButton", "minMultiplier": 2, "maxMultiplier": 3, "minPercentage": 0.6,
             "minGapToShow": 2, "maxGapToShow": 4, "multiplierText": "multiplierLabel"}]},
        {"id": "multiplierAd", "parent": "multiplier", "components": [
            rect([0, 0.5], [0, 0.5], [0, 0.5], [100, 64], [24, 0]),
            {"type": "Image", "shape": "RoundedRect", "cornerRadius": 18, "color": "#2b211840", "raycastTarget": False}]},
        label("multiplierAdLabel", "multiplierAd", "AD", 36, WHITE),
        label("multiplierLabel", "multiplier", "Coins x2", 56, "#2b2118",
              rt=rect([0, 0], [1, 1], [0.5, 0.5], [-120, 0], [50, 0])),
    ]


def play_canvas():
    """The canvas of every play screen, with the handlers of its end and pause windows and of
    the money bar."""
    return {"id": "canvas", "components": [
        {"type": "Canvas"}, {"type": "MainCanvas"},
        {"type": "WinWindowHandler", "winWindow": "winWindow", "openDelay": END_WINDOW_DELAY},
        {"type": "LoseWindowHandler", "loseWindow": "loseWindow", "openDelay": END_WINDOW_DELAY},
        {"type": "PauseWindowHandler", "pauseWindow": "pausePanel"},
        {"type": "BlackinHandler", "blackin": "blackin"},
        {"type": "MoneyBarHandler", "moneyBar": "moneyBar"}]}


def play_controls():
    """What every play screen has: the pause button, the fill bar, the points gained, the fill
    line's countdown and the blackin behind the end windows."""
    return [
        {"id": "pauseButton", "name": "PauseButton", "parent": "canvas", "components": [
            rect([1, 1], [1, 1], [1, 1], [132, 132], [-44, -38]),
            {"type": "Image", "shape": "RoundedRect", "cornerRadius": 38, "color": "#ffffff24"},
            {"type": "Button", "onClick": []}, {"type": "PauseGameOnClick"},
            {"type": "PlaySoundOnPointerDown", "audioSource": "press"},
            {"type": "BackAction", "onBack": click("pauseButton")}]},
        {"id": "pauseBarL", "parent": "pauseButton", "components": [
            rect([0.5, 0.5], [0.5, 0.5], [0.5, 0.5], [18, 58], [-16, 0]),
            {"type": "Image", "shape": "RoundedRect", "cornerRadius": 8, "color": WHITE}]},
        {"id": "pauseBarR", "parent": "pauseButton", "components": [
            rect([0.5, 0.5], [0.5, 0.5], [0.5, 0.5], [18, 58], [16, 0]),
            {"type": "Image", "shape": "RoundedRect", "cornerRadius": 8, "color": WHITE}]},
        {"id": "bar", "name": "FillBar", "parent": "canvas", "components": [
            rect([0.5, 1], [0.5, 1], [0.5, 1], [760, 46], [0, -196]),
            {"type": "Image", "shape": "RoundedRect", "cornerRadius": 23, "color": "#ffffff1f"},
            {"type": "SquareBar", "barFill": "barFill", "fillAnimSpeed": 5, "checkDelay": 0.3}]},
        {"id": "barFill", "parent": "bar", "scale": [0, 1, 1], "components": [
            rect([0, 0], [1, 1], [0, 0.5], [0, 0], [0, 0]),
            {"type": "Image", "shape": "RoundedRect", "cornerRadius": 23, "color": GREEN}]},
        label("points", "canvas", "", 84, ACCENT,
              rt=rect([0.5, 1], [0.5, 1], [0.5, 1], [640, 130], [0, -262]),
              extra=[{"type": "ShapePointsText", "fadeInAnimId": "Gain", "normalFontSize": 84, "smallFontSize": 60},
                     {"type": "TweenList", "tweens": [
                         {"id": "Gain", "kind": "Scale", "to": 1.5, "from": True, "duration": 0.3, "ease": "OutBack",
                          "autoplay": False},
                         {"id": "Gain", "kind": "Fade", "to": 0, "delay": 1.0, "duration": 0.5, "autoplay": False}]}]),
        label("countdown", "canvas", "", 150, RED,
              rt=rect([0.5, 0.5], [0.5, 0.5], [0.5, 0.5], [700, 220], [0, 330])),
        # Takes every press from the level's end on; its dim comes in just before the window.
        {"id": "blackin", "parent": "canvas", "active": False, "components": [
            fill(), {"type": "Image", "color": DIM[:7] + "00", "raycastTarget": True}, {"type": "ModalWindow"},
            {"type": "TweenList", "tweens": [
                {"id": "Dim", "kind": "Fade", "to": r(int(DIM[7:], 16) / 255), "delay": END_WINDOW_DELAY - 0.4,
                 "duration": 0.4}]}]},
    ]


def pause_panel():
    """The pause panel that the pause button opens: settings, menu or resume."""
    return window("pausePanel", "Paused", WHITE, dim=DIM, back=click("resumeButton"), body=[
        label("pauseText", "pausePanelCard", "Shapes keep falling while you think.", 46, SOFT, bold=False,
              rt=rect([0.5, 0.5], [0.5, 0.5], [0.5, 0.5], [800, 120], [0, 100])),
    ] + button("settingsFromPause", "pausePanelCard", "PauseSettingsButton", "Settings", [0, -70], [520, 140],
               "#e8ecf5", open_settings())
      + button("menuFromPause", "pausePanelCard", "PauseMenuButton", "Menu", [-200, -250], [340, 150], "#e8ecf5",
               [], extra=[{"type": "LoadMenuOnClick"}])
      + button("resumeButton", "pausePanelCard", "ResumeButton", "Resume", [200, -250], [340, 150], GREEN,
               [], extra=[{"type": "RunGameOnClick"}]))


def level_ui():
    objs = [
        play_canvas(),
        press_sound("canvas"),
        label("levelLabel", "canvas", "Level ", 64,
              rt=rect([0, 1], [0, 1], [0, 1], [460, 110], [56, -44]),
              extra=[{"type": "LevelNumberText"}]),
    ] + money_pill("money", "canvas", "MoneyLabel", rect([1, 1], [1, 1], [1, 0.5], [330, 96], [-240, -104])) + play_controls()
    objs += window("winWindow", "Level complete!", GREEN, [
        {"id": "coin", "parent": "winWindowCard", "components": [
            rect([0.5, 0.5], [0.5, 0.5], [0.5, 0.5], [110, 110], [-120, 90]),
            {"type": "Image", "shape": "Circle", "color": ACCENT, "outlineWidth": 8, "outlineColor": "#c98a1c"}]},
        label("reward", "winWindowCard", "+0", 100, ACCENT,
              rt=rect([0.5, 0.5], [0.5, 0.5], [0, 0.5], [360, 140], [-40, 90]),
              extra=[{"type": "LevelCompletionRewardText"}]),
        label("rewardCaption", "winWindowCard", "completion reward", 46, SOFT, bold=False,
              rt=rect([0.5, 0.5], [0.5, 0.5], [0.5, 0.5], [700, 70], [0, -10])),
    ] + multiplier_button() + button_row("winButtons", "winWindowCard")
      + button("menuFromWin", "winButtons", "WinMenuButton", "Menu", [0, 0], [340, 150], "#e8ecf5",
               [], extra=[{"type": "LoadMenuOnClick"}])
      + button("nextButton", "winButtons", "NextButton", "Next", [0, 0], [340, 150], ACCENT,
               [], extra=[{"type": "LoadNextLevelOnClick"}, {"type": "DisableIfCurrentLevelIsLast"}])
      + last_level_ending(),
        back=click("menuFromWin"))
    objs += window("loseWindow", "Out of luck!", RED, [
        label("loseText", "loseWindowCard", "The level was lost.", 50, SOFT,
              bold=False, rt=rect([0.5, 0.5], [0.5, 0.5], [0.5, 0.5], [800, 200], [0, 60]),
              extra=[{"type": "LoseReasonText"}]),
    ] + button("menuFromLose", "loseWindowCard", "LoseMenuButton", "Menu", [-200, -250], [340, 150], "#e8ecf5",
               [], extra=[{"type": "LoadMenuOnClick"}])
      + button("retryButton", "loseWindowCard", "RetryButton", "Retry", [200, -250], [340, 150], ACCENT,
               [], extra=[{"type": "ReloadSceneOnClick"}]),
        back=click("menuFromLose"))
    # The money bar sits over both end windows (drawn after them), shown when the level ends.
    objs += money_pill("moneyBar", "canvas", "MoneyBar", rect([0.5, 0.5], [0.5, 0.5], [0.5, 0.5], [420, 120], [0, 560]),
                       active=False, font=64)
    objs += pause_panel()
    objs.append({"id": "settings", "template": "Settings", "parent": "canvas"})
    return {"comment": "The user interface of a level: level label, pause, fill bar, points, countdown, "
                       "and the win, lose and pause windows. Set LevelNumberText.level from the scene.",
            "objects": objs}


def last_level_ending():
    """In the win window of the last level: the game is finished, and the endless button takes
    the next button's place in the row."""
    # Under the buttons: the multiplier offer may take the space above them.
    text = label("endingText", "winWindowCard", "You finished every level!", 46, ACCENT,
                 rt=rect([0.5, 0.5], [0.5, 0.5], [0.5, 0.5], [800, 60], [0, -362]))
    endless = button("endlessFromWin", "winButtons", "EndlessButton", "Endless", [0, 0], [340, 150], ENDLESS,
                     [], extra=[{"type": "LoadInfinityModeOnClick"}], text_color=WHITE)
    text["active"] = endless[0]["active"] = False
    return [
        {"id": "ending", "parent": "winWindowCard", "components": [
            fill(), {"type": "ShowIfCurrentLevelIsLast", "targets": ["endingText", "endlessFromWin"]}]},
        text] + endless


def ad_emitter():
    """Interstitial pacing: a run starts with a charge of 2 and every scene start but the menu's
    uses one; an empty charge shows an interstitial and draws 3 again; a win or a rewarded
    advertisement tops a charge of 1 or less up by 1."""
    return {"type": "DefaultAdEmitter", "adChargesFromOpenApp": 2, "minAdCharges": 3, "maxAdCharges": 3,
            "additionalChargeAfterWin": 1, "maxChargeBeforeWinToAdd": 1,
            "additionalChargeAfterRewardedAd": 1, "maxChargeBeforeRewardedAd": 1}


def suggestion_form(comment, title, body, next_level, attempts, buy_form=False):
    """A suggestion window as a template: the root is its controller (SuggestionWindowHandler,
    and BuyLevelForm for the buy-level form); its window, inactive until a qualifying loss,
    holds the money purchase with its cost, the advertisement purchase and a close control.
    A copy goes under the level UI's canvas ("parent": "ui/canvas"), after the end windows."""
    root = [fill(), {"type": "SuggestionWindowHandler", "attemptsToShow": attempts, "suggestionWindow": "window"}]
    if buy_form:
        root.append({"type": "BuyLevelForm"})
    objs = [
        {"id": "suggestion", "name": "Suggestion", "components": root},
        press_sound("suggestion"),
        {"id": "window", "name": "SuggestionWindow", "parent": "suggestion", "active": False, "components": [
            fill(), {"type": "Image", "color": DIM, "raycastTarget": True},
            {"type": "ModalWindow", "onBack": click("closeButton")}]},
        {"id": "card", "parent": "window", "components": [
            rect([0.5, 0.5], [0.5, 0.5], [0.5, 0.5], [880, 980], [0, 40]),
            {"type": "Image", "shape": "RoundedRect", "cornerRadius": 64, "color": PANEL, "shadow": True},
            {"type": "TweenList", "tweens": [
                {"id": "Pop", "kind": "Scale", "to": 0.6, "from": True, "duration": 0.35, "ease": "OutBack"}]}]},
        label("title", "card", title, 84, ACCENT, rt=rect([0, 1], [1, 1], [0.5, 1], [0, 140], [0, -70])),
        label("body", "card", body, 48, SOFT, bold=False, rt=rect([0.5, 0.5], [0.5, 0.5], [0.5, 0.5], [800, 200], [0, 170])),
    ]
    objs += button("payButton", "card", "SuggestionPayButton", "", [0, -20], [560, 140], ACCENT, [],
                   extra=[{"type": "MoneySuggestionPurchaseOnClick", "loadNextLevelAfterClick": next_level,
                           "costText": "payCost"}])
    objs[-1] = label("payCaption", "payButton", "Buy for", 56, "#2b2118",
                     rt=rect([0.5, 0.5], [0.5, 0.5], [1, 0.5], [300, 140], [40, 0]))
    objs += [
        {"id": "payCoin", "parent": "payButton", "components": [
            rect([0.5, 0.5], [0.5, 0.5], [0.5, 0.5], [70, 70], [90, 0]),
            {"type": "Image", "shape": "Circle", "color": "#ffe7a3", "outlineWidth": 6, "outlineColor": "#c98a1c",
             "raycastTarget": False}]},
        label("payCost", "payButton", "0", 60, "#2b2118", rt=rect([0.5, 0.5], [0.5, 0.5], [0, 0.5], [160, 140], [140, 0]),
              extra=[]),
    ]
    objs[-1]["components"][1]["alignment"] = "Left"
    objs += button("watchButton", "card", "SuggestionWatchButton", "Watch an ad", [0, -200], [560, 140], GREEN, [],
                   extra=[{"type": "AdSuggestionPurchaseOnClick", "loadNextLevelAfterClick": next_level}])
    objs += button("closeButton", "card", "SuggestionCloseButton", "No, thanks", [0, -370], [420, 110], "#e8ecf5",
                   [{"target": "suggestion", "call": "SuggestionWindowHandler.Close"}])
    return {"comment": comment, "objects": objs}


def level_systems():
    return {"comment": "The scene-wide components of a level (the Level itself is in each level scene), "
                       "with the camera and the win effects.",
            "objects": [
                {"id": "systems", "name": "LevelSystems", "components": [
                    {"type": "GameStateMachine"}, {"type": "LevelDB"}, {"type": "PlayerDB"}, {"type": "SceneLoader"},
                    {"type": "ShapeSpawnProvider"}, {"type": "FillAllCupsToWin", "checkDelay": 0.2},
                    {"type": "CupSquareCalculatorProvider", "checkDelay": 0.1}, {"type": "PausableManager"},
                    {"type": "AnalyticsSetuper"}, {"type": "GameRater"}, {"type": "Ad"}, ad_emitter(),
                    {"type": "GameStateVFX", "winParticles": "winFx"},
                    {"type": "DoActionOnGameState", "state": "Win",
                     "action": [{"target": "camera", "call": "CameraShake.ShakeWin"}]},
                    {"type": "AudioSource", "clip": "win", "volume": 0.8},
                    {"type": "DoActionOnGameState", "state": "Win",
                     "action": [{"target": "systems", "call": "AudioSource.Play"}]}]},
                {"id": "camera", "name": "MainCamera", "parent": "systems", "components": [
                    {"type": "Camera", "orthographicSize": 5, "backgroundColor": BG}, {"type": "CameraShake"}]},
                {"id": "winFx", "parent": "systems", "position": [0, 1.5], "active": False, "components": [
                    {"type": "ParticleSystem", "count": 90, "startSize": 0.16, "startSpeed": 5.5, "variation": 0.6,
                     "emissionRadius": 0.4, "lifetime": 1.6, "gravity": 4, "endSizeFactor": 0.6,
                     "particleShape": "Square", "startColor": ACCENT, "sortingOrder": 30}]},
                {"id": "loseSound", "parent": "systems", "components": [
                    {"type": "AudioSource", "clip": "lose", "volume": 0.8},
                    {"type": "DoActionOnGameState", "state": "Lose",
                     "action": [{"target": "loseSound", "call": "AudioSource.Play"},
                                {"target": "camera", "call": "CameraShake.ShakeDefault"}]}]},
                {"id": "music", "parent": "systems", "template": "Music"},
            ]}


# ------------------------------------------------------------------ level scenes

def bounds():
    """Floor, and walls on the sides so shapes stay in view."""
    return [
        {"id": "floor", "position": [0, -4.8], "components": [
            {"type": "BoxCollider2D", "size": [6.4, 0.5]},
            {"type": "SpriteRenderer", "shape": "Box", "size": [6.4, 0.5], "color": "#2a3148", "cornerRadius": 0}]},
        {"id": "wallL", "position": [r(-VIEW_HALF_W - 0.25), 1], "components": [
            {"type": "BoxCollider2D", "size": [0.5, 12]}]},
        {"id": "wallR", "position": [r(VIEW_HALF_W + 0.25), 1], "components": [
            {"type": "BoxCollider2D", "size": [0.5, 12]}]},
    ]


# Tints the background circles pick from at random: faint, cool and warm.
DECOR_TINTS = ["#ffffff07", "#7fd3ff0a", "#f2b33d08", "#f27b9b08", "#9be36b07"]


def decor(drift=False):
    """Soft background circles in random faint tints: a quiet backdrop. With `drift` they wander
    slowly about their places (Mover; its draws come from the game's random stream, which the
    shapes' spin direction also draws from, so levels whose scripts are timed without it keep
    their circles still) and two bubbles rise and pop."""
    spots = [(-2.0, 3.4, 1.6, "#ffffff07"), (2.2, 1.0, 2.2, "#ffffff05"), (-1.6, -1.0, 1.2, "#ffffff06"),
             (1.5, 4.2, 0.8, "#ffffff08")]
    objs = []
    for i, (x, y, d, c) in enumerate(spots):
        comps = [{"type": "SpriteRenderer", "shape": "Circle", "size": [d, d], "color": c, "sortingOrder": -10},
                 {"type": "RandomColorOnStart", "colors": DECOR_TINTS}]
        if drift:
            comps.append({"type": "Mover", "minX": r(x - 0.5), "maxX": r(x + 0.5), "minY": r(y - 0.4),
                          "maxY": r(y + 0.4), "swiftMinX": -0.2, "swiftMaxX": 0.2, "swiftMinY": -0.2,
                          "swiftMaxY": 0.2, "minSpeed": 0.06, "maxSpeed": 0.12})
        objs.append({"id": f"decor{i}", "position": [x, y], "components": comps})
    if drift:
        for i, (x, y) in enumerate([(-1.9, -3.2), (2.0, -0.8)]):
            objs.append({"id": f"bubble{i}", "template": "Bubble", "position": [x, y],
                         "overrides": {"Mover": {"minX": r(x - 0.6), "maxX": r(x + 0.6), "minY": r(y + 3),
                                                 "maxY": r(y + 4.5)}}})
    return objs


def cup(id_, kind, x, y, squareFactor, scale=1.0):
    """A cup; a scaled one carries the area of its inside at that scale."""
    o = {"id": id_, "template": kind, "position": [x, y],
         "overrides": {"CupSquareCalculator": {"squareFactor": squareFactor}}}
    if scale != 1.0:
        w, h = CUPS[kind]
        o["scale"] = scale
        o["overrides"]["CupSquareCalculator"]["precalculatedCupSquare"] = r(w * h * scale * scale)
    return o


def flash(to, duration=0.6, autoplay=True):
    """A tween that lights a sprite up and lets it fade back (id "Flash"); by default it also
    plays once when the level starts, to show where the thing is."""
    return {"id": "Flash", "kind": "Fade", "to": to, "from": True, "duration": duration, "ease": "OutQuad",
            "autoplay": autoplay}


FILL_LINE_H = 0.5
FREEZE_H = 0.2  # level 5's freezing strip over the large cup's floor  # the trigger's thickness: thicker than a falling shape moves in one step


def fill_line(y, width=5.8, check_time=3):
    """The fill line, drawn as what it is: a translucent band of the trigger's full extent. The
    shape it counts down for pulses red and carries the count."""
    return [
        {"id": "fillLine", "name": "FillLine", "position": [0, r(y)], "components": [
            {"type": "BoxCollider2D", "size": [width, FILL_LINE_H], "isTrigger": True},
            {"type": "CheckFullLine", "checkTime": check_time},
            {"type": "CheckFullLineTimeText", "textMesh": "ui/countdown", "checkFullLine": "fillLine"},
            {"type": "AudioSource", "clip": "tick", "volume": 0.7},
            {"type": "PlaySoundOnCountdownTick", "checkFullLine": "fillLine", "audioSource": "fillLine"},
            {"type": "FillLineShapeMarker", "checkFullLine": "fillLine", "countText": "fillLineCount"}]},
        {"id": "fillLineMark", "parent": "fillLine", "components": [
            {"type": "SpriteRenderer", "shape": "Box", "size": [width, FILL_LINE_H], "color": "#ff6b6b26",
             "cornerRadius": 0, "outlineWidth": 0.025, "outlineColor": "#ff6b6b99", "sortingOrder": 2},
            {"type": "TweenList", "tweens": [flash(0.55)]}]},
        {"id": "fillLineCount", "active": False, "components": [
            {"type": "TextMesh", "text": "", "fontSize": 0.42, "color": WHITE, "bold": True, "sortingOrder": 25}]},
    ]


SHAPES = ["ShapeSquare", "ShapeCircle", "ShapeTriangle"]
# The number of levels: the tool writes the game's level data for them (a completion reward
# each), and the menu's grid has a button for each.
LEVEL_COUNT = 30


def write_levels_data():
    path = os.path.join(ROOT, "assets", "data", "LevelsData.json")
    rows = ",\n".join(f'    {{"completionReward": {10 + 5 * i}}}' for i in range(LEVEL_COUNT))
    with open(path, "w") as f:
        f.write(f'{{\n  "levelsNumber": {LEVEL_COUNT},\n  "levelDatas": [\n{rows}\n  ]\n}}\n')


def spawner(id_, x, y, radius):
    return [{"id": id_, "name": id_[0].upper() + id_[1:], "position": [x, y], "components": [
        {"type": "RandomObjectSpawner", "templates": SHAPES},
        {"type": "ShapeSpawnStarter", "delayToNextSpawn": 0.25, "spawnerRadius": radius},
        {"type": "TouchPositionModifier"}]},
        {"id": id_ + "Zone", "parent": id_, "components": [
            {"type": "SpriteRenderer", "shape": "Circle", "size": [2 * radius, 2 * radius], "color": "#ffffff0f",
             "outlineWidth": 0.035, "outlineColor": "#ffffff4d", "sortingOrder": -5},
            {"type": "TweenList", "tweens": [flash(0.3)]}]}]


def press_feedback(world):
    """Answers a press that starts no shape where it was pressed: a ring at the press point, and
    a flash of the fill line or of the spawners' circles (see PressFeedback)."""
    circles = [o["id"] for o in world if o.get("id", "").startswith("spawner") and o["id"].endswith("Zone")]
    return [
        {"id": "pressFeedback", "components": [
            {"type": "PressFeedback", "marker": "pressMarker", "fillLine": "fillLineMark", "circles": circles}]},
        {"id": "pressMarker", "position": [0, -30], "components": [
            {"type": "SpriteRenderer", "shape": "Circle", "size": [0.7, 0.7], "color": "#ffffff00",
             "outlineWidth": 0.05, "outlineColor": "#ffffff00", "sortingOrder": 22},
            {"type": "TweenList", "tweens": [
                {"id": "Show", "kind": "Fade", "to": 0.5, "from": True, "duration": 0.45, "ease": "OutQuad",
                 "autoplay": False},
                {"id": "Show", "kind": "Scale", "to": 0.3, "from": True, "duration": 0.45, "ease": "OutQuad",
                 "autoplay": False}]}]},
    ]


def hint(text, y):
    return [
        {"id": "hint", "position": [0, y], "components": [
            {"type": "SpawnerHint", "hideAnim": "hintText", "hintText": "hintText"}]},
        {"id": "hintText", "parent": "hint", "components": [
            {"type": "TextMesh", "text": text, "fontSize": 0.36, "color": SOFT, "sortingOrder": 20},
            {"type": "TweenList", "tweens": [
                {"id": "Bob", "kind": "LocalMove", "to": [0, 0.12], "relative": True, "duration": 0.9,
                 "ease": "InOutSine", "loops": -1, "loopType": "BackAndForth"},
                {"id": "Hide", "kind": "Fade", "to": 0, "duration": 0.25, "autoplay": False}]}]},
    ]


def suggestion(component, attempts=2, title=None, body=None, next_level=True):
    """The level's one suggestion and its window (a SuggestionWindow copy under the level UI's
    canvas). A BuyLevel takes its window from the buy-level form instead (`cupful author
    buy-level`, run by write_level), so it gets none here."""
    objs = [{"id": "help", "name": "Help", "components": [component]}]
    if component["type"] == "BuyLevel":
        return objs
    return objs + [{"id": "helpWindow", "template": "SuggestionWindow", "parent": "ui/canvas", "overrides": {
        "SuggestionWindowHandler": {"attemptsToShow": attempts},
        "title/Text": {"text": title}, "body/Text": {"text": body},
        "payButton/MoneySuggestionPurchaseOnClick": {"loadNextLevelAfterClick": next_level},
        "watchButton/AdSuggestionPurchaseOnClick": {"loadNextLevelAfterClick": next_level}}}]


# What the play tests expect of each level: whether it opens behind its guide panel, and the area
# its cups require (the sum of each cup's area times its share), written to tests/levels/levels.json.
MANIFEST = {}


def required_area(doc):
    total = 0.0
    for o in doc["objects"]:
        kind = o.get("template", "")
        over = o.get("overrides", {}).get("CupSquareCalculator")
        if over is not None:
            w, h = CUPS[kind.replace("Moving", "").replace("Rocking", "")]
            s = o.get("scale", 1.0)
            total += over.get("precalculatedCupSquare", w * h * s * s) * over["squareFactor"]
        for c in o.get("components", []):
            if c["type"] == "CupExpandedSquareCalculator":
                total += c["precalculatedCupSquare"] * c["squareFactor"]
    return r(total)


def write_manifest():
    rows = ",\n".join("  " + json.dumps(dict(level=int(k[5:]), **v)) for k, v in
                      sorted(MANIFEST.items(), key=lambda kv: int(kv[0][5:])))
    with open(os.path.join(ROOT, "tests", "levels", "levels.json"), "w") as f:
        f.write("[\n" + rows + "\n]\n")


def write_level(name, doc):
    """Writes a level scene; a level with a BuyLevel suggestion then gets its buy-level form from
    the program's authoring command, which needs a built build/cupful."""
    path = os.path.join(SCENES, name + ".json")
    write(path, doc)
    MANIFEST[name] = {"guide": any(o.get("id") == "guide" for o in doc["objects"]), "required": required_area(doc)}
    buy = [c for o in doc["objects"] for c in o.get("components", []) if c["type"] == "BuyLevel"]
    if buy:
        cupful = os.path.join(ROOT, "build", "cupful")
        if not os.path.exists(cupful):
            sys.exit(f"{name} has a BuyLevel suggestion: build build/cupful first (scripts/test or cmake), then run again")
        subprocess.run([cupful, "author", "buy-level", "--scene", name, "--attempts", str(buy[0]["_attemptsToShow"]),
                        "--assets", os.path.join(ROOT, "assets")], check=True)


def level_scene(n, comment, world, start="RunGameOnStart", extra_ui=None, drift=False):
    objs = [
        {"id": "level", "name": "Level", "components": [{"type": "Level", "levelNumber": n}]},
        {"id": "systems", "template": "LevelSystems"},
        {"id": "ui", "template": "LevelUI", "overrides": {"levelLabel/LevelNumberText": {"level": "level"}}},
    ]
    if start == "RunGameOnStart":
        objs.append({"id": "start", "components": [{"type": "RunGameOnStart"}]})
    objs += decor(drift) + bounds() + world + press_feedback(world) + (extra_ui or [])
    return {"comment": comment, "objects": objs}


def guide_panel(text):
    """A start screen over the level: the level waits in Pregame until Play is pressed."""
    return [
        {"id": "guide", "name": "GuidePanel", "parent": "ui", "components": [
            fill(), {"type": "Image", "color": "#0b0e18d0", "raycastTarget": True},
            {"type": "ModalWindow", "onBack": click("playButton")}]},
        {"id": "guideCard", "parent": "guide", "components": [
            rect([0.5, 0.5], [0.5, 0.5], [0.5, 0.5], [900, 900], [0, 80]),
            {"type": "Image", "shape": "RoundedRect", "cornerRadius": 64, "color": PANEL, "shadow": True}]},
        label("guideTitle", "guideCard", "How to play", 80, ACCENT,
              rt=rect([0, 1], [1, 1], [0.5, 1], [0, 140], [0, -60])),
        label("guideText", "guideCard", text, 48, WHITE, bold=False,
              rt=rect([0.5, 0.5], [0.5, 0.5], [0.5, 0.5], [800, 420], [0, 40])),
    ] + button("playButton", "guide", "PlayButton", "Play", [0, -240], [420, 150], GREEN,
               [{"target": "guide", "call": "SceneObject.SetActive", "arg": False},
                {"target": "helpButton", "call": "SceneObject.SetActive", "arg": True}],
               extra=[{"type": "StartGameOnClick", "helpButton": "helpButton"}], sound="ui/press") + [
        {"id": "helpButton", "name": "HelpButton", "parent": "ui", "active": False, "components": [
            rect([1, 1], [1, 1], [1, 1], [132, 132], [-196, -38]),
            {"type": "Image", "shape": "RoundedRect", "cornerRadius": 38, "color": "#ffffff24"},
            {"type": "Button", "onClick": [{"target": "guide", "call": "SceneObject.SetActive", "arg": True}]},
            {"type": "PlaySoundOnPointerDown", "audioSource": "ui/press"}]},
        label("helpLabel", "helpButton", "?", 72),
    ]


# ------------------------------------------------------------------ levels 8 on: their pieces

OBSTACLE = "#8f9bc4"


def peg(id_, x, y, d=0.42):
    """A round static peg that shapes bounce off."""
    return {"id": id_, "name": "Peg", "position": rv(x, y), "components": [
        {"type": "CircleCollider2D", "radius": r(d / 2), "friction": 0.3},
        {"type": "SpriteRenderer", "shape": "Circle", "size": rv(d, d), "color": OBSTACLE, "outlineWidth": 0.03,
         "outlineColor": "#00000040", "sortingOrder": 6}]}


def bar(id_, x, y, w, h=0.2, rotation=0, color=OBSTACLE, body=None, extra=None, name="Bar"):
    """A bar: static, or kinematic (`body`) when something moves or turns it."""
    comps = ([{"type": "Rigidbody2D", "bodyType": "Kinematic"}] if body else []) + [
        {"type": "BoxCollider2D", "size": rv(w, h), "friction": 0.3},
        {"type": "SpriteRenderer", "shape": "RoundedBox", "size": rv(w, h), "cornerRadius": r(min(w, h) / 2),
         "color": color, "outlineWidth": 0.03, "outlineColor": "#00000040", "sortingOrder": 6}] + (extra or [])
    o = {"id": id_, "name": name, "position": rv(x, y), "components": comps}
    if rotation:
        o["rotation"] = rotation
    return o


def spinner(id_, x, y, length, speed):
    """A bar turned about its middle by a Rotator, through its kinematic body."""
    return [bar(id_, x, y, length, 0.22, color=ACCENT, body=True, name="Spinner",
                extra=[{"type": "Rotator", "minSpeed": speed, "maxSpeed": speed}]),
            {"id": id_ + "Hub", "parent": id_, "components": [
                {"type": "SpriteRenderer", "shape": "Circle", "size": [0.3, 0.3], "color": WALL, "sortingOrder": 7}]}]


def slider(id_, x0, x1, y, w, seconds):
    """A bar that slides from x0 to x1 and back (a position tween of its kinematic body)."""
    return [bar(id_, x0, y, w, 0.24, color=ACCENT, body=True, name="Slider", extra=[
        {"type": "TweenList", "tweens": [
            {"id": "Slide", "kind": "Move", "to": rv(x1, y), "duration": seconds, "ease": "InOutSine", "loops": -1,
             "loopType": "BackAndForth"}]}])]


def lava(id_, x, w, y=-4.35, h=0.4, text="lava!"):
    """A lava pool: a shape that touches it loses the level."""
    objs = [{"id": id_, "name": "Lava", "position": rv(x, y), "components": [
        {"type": "BoxCollider2D", "size": rv(w, h), "isTrigger": True},
        {"type": "Lava"},
        {"type": "SpriteRenderer", "shape": "RoundedBox", "size": rv(w, h), "color": "#ff7a3d",
         "cornerRadius": r(min(0.2, h / 2)), "sortingOrder": 3},
        {"type": "TweenList", "tweens": [
            {"id": "Glow", "kind": "Color", "to": "#ffb13d", "duration": 0.9, "ease": "InOutSine", "loops": -1,
             "loopType": "BackAndForth"}]}]}]
    if text:
        objs.append({"id": id_ + "Label", "position": rv(x, y + h / 2 + 0.3), "components": [
            {"type": "TextMesh", "text": text, "fontSize": 0.3, "color": "#ffb13d", "bold": True}]})
    return objs


def limiter(scale):
    return [{"id": "limiter", "components": [{"type": "ShapeScaleLimiter", "maxShapeScale": scale}]}]


def freeze_zone(x, kind, top):
    """The freezing strip over a cup's floor (see level 5)."""
    w, h = CUPS[kind]
    return [{"id": "freezeZone", "position": [x, r(top - h + FREEZE_H / 2)], "components": [
        {"type": "BoxCollider2D", "size": rv(w, FREEZE_H), "isTrigger": True},
        {"type": "ShapeKinematicZone"},
        {"type": "SpriteRenderer", "shape": "Box", "size": rv(w, FREEZE_H), "color": "#7fd3ff30",
         "cornerRadius": 0, "sortingOrder": 2}]}]


def lid(id_, x, top, w, seconds):
    """A glass lid over a cup's top: a static body with a health that a Lifetimer ends after
    `seconds`, leaving a puff. Until then what lands on it lies in the fill line."""
    return [{"id": id_, "name": "Lid", "position": rv(x, top + 0.06), "components": [
        {"type": "BoxCollider2D", "size": rv(w, 0.12), "friction": 0.4},
        {"type": "SpriteRenderer", "shape": "RoundedBox", "size": rv(w, 0.12), "cornerRadius": 0.06,
         "color": "#9fe0ffb0", "outlineWidth": 0.03, "outlineColor": "#ffffffa0", "sortingOrder": 6},
        {"type": "Health", "maxHP": 1},
        {"type": "Lifetimer", "minLifetime": seconds, "maxLifetime": seconds},
        {"type": "HealthVFX", "DestroyVFX": ["BubblePop"]},
        {"type": "TweenList", "tweens": [
            {"id": "Crack", "kind": "Fade", "to": 0.35, "delay": r(max(0, seconds - 1.2)), "duration": 0.2,
             "loops": 6, "loopType": "BackAndForth"}]}]}]


def table(id_, x, y, w, area, factor):
    """An open cup: a table top, and a cup that counts every shape at rest anywhere in the level
    (CupExpandedSquareCalculator); its area is the one chosen for the level, its object's place
    where the table is."""
    return [bar(id_ + "Top", x, y, w, 0.24, color=WALL, name="Table"),
            bar(id_ + "Leg", x, r(y - 0.75), 0.24, 1.3, color="#aab3cf", name="TableLeg"),
            {"id": id_, "name": "OpenCup", "position": rv(x, y + 0.5), "components": [
                {"type": "CupExpandedSquareCalculator", "precalculatedCupSquare": r(area), "squareFactor": factor}]}]


def ghost(x, bottom, size, text="grow one this big\nand drop it here"):
    """A Hint's outline (inactive until bought): a pulsing square of `size` standing at `bottom`."""
    return [
        {"id": "hintGhost", "name": "HintGhost", "position": rv(x, bottom + size / 2), "active": False, "components": [
            {"type": "SpriteRenderer", "shape": "RoundedBox", "size": rv(size, size), "cornerRadius": 0.1,
             "color": "#5ec8f230", "outlineWidth": 0.06, "outlineColor": "#ffffffc0", "sortingOrder": 3},
            {"type": "TweenList", "tweens": [
                {"id": "Pulse", "kind": "Fade", "to": 0.45, "duration": 0.8, "ease": "InOutSine", "loops": -1,
                 "loopType": "BackAndForth"}]}]},
        {"id": "hintGhostText", "parent": "hintGhost", "position": [0, r(size / 2 + 1.1)], "components": [
            {"type": "TextMesh", "text": text, "fontSize": 0.3, "color": WHITE, "bold": True, "sortingOrder": 20}]}]


def help_of(kind, n, cost, attempts=2, ghost_at=None):
    """Level n's one suggestion of `kind`: Hint (with a ghost at (x, bottom, size)), Purchase,
    Fuller or BuyLevel."""
    if kind == "Hint":
        x, bottom, size = ghost_at
        return ghost(x, bottom, size) + suggestion(
            {"type": "Hint", "cost": cost, "hintObject": "hintGhost"}, attempts=attempts, title="Need a hint?",
            body="See how big a shape to grow\nand where to drop it.", next_level=False)
    if kind == "Purchase":
        return suggestion({"type": "LevelPurchaser", "cost": cost}, attempts=attempts, title="Skip this level?",
                          body=f"Buy level {n} and go on\nto the next one." if n < LEVEL_COUNT else
                          f"Buy level {n}, the last one.")
    if kind == "Fuller":
        return suggestion({"type": "AtLeastFull", "cost": cost, "cupAndShapesProportionThreshold": 0.75},
                          attempts=attempts, title="So close!", body="Your cups were nearly full.\nCount this level as done?")
    return suggestion({"type": "BuyLevel", "cost": cost, "_attemptsToShow": attempts})


def write_later_levels(cup_at, line, top):
    """Levels 8 to 30: each idea met calmly first, then tested, with a breather after a hard one."""
    def cy(kind, scale=1.0):
        return r(top - CUPS[kind][1] * scale / 2)

    def level(n, comment, world, drift=True, **kw):
        write_level(f"Level{n}", level_scene(n, f"Level {n}: {comment}", world + line, drift=drift, **kw))

    lh = CUPS["CupLarge"][1]
    mh = CUPS["CupMedium"][1]
    sh = CUPS["CupSmall"][1]

    # Aiming between obstacles.
    level(8, "two pegs hang over the cup; drop through the wide gap between them.",
          [cup_at("cup", "CupLarge", 0, 0.45), peg("pegL", -0.95, 0.3, 0.5), peg("pegR", 0.95, 0.3, 0.5)]
          + spawner("spawner", 0, 2.5, 1.7) + hint("drop between the pegs", 1.3)
          + help_of("Hint", 8, 15, ghost_at=(0, top - lh, 1.5)))
    level(9, "three pegs over the cup: the middle one splits the way in, so aim for a gap.",
          [cup_at("cup", "CupMedium", 0, 0.4), peg("pegL", -1.35, 0.4, 0.36), peg("pegM", 0, 0.4, 0.36),
           peg("pegR", 1.35, 0.4, 0.36)]
          + spawner("spawner", 0, 2.5, 1.7) + help_of("Purchase", 9, 35))

    # Lava under the drop path.
    level(10, "lava lies under half of the spawner's circle: drop over the cup, not over the lava.",
          [cup_at("cup", "CupLarge", 1.05, 0.5)] + lava("lavaPool", -1.6, 2.3)
          + spawner("spawner", 0, 2.5, 2.0) + help_of("Fuller", 10, 25))
    level(11, "lava on both sides of the cup, and the spawner's circle reaches over both.",
          [cup_at("cup", "CupMedium", 0, 0.6)] + lava("lavaL", -2.15, 1.1) + lava("lavaR", 2.15, 1.1)
          + spawner("spawner", 0, 2.5, 1.9) + help_of("BuyLevel", 11, 45))

    # Cups of different sizes, two and three spawners.
    level(12, "a small and a large cup, each with its own spawner: size each shape for its cup.",
          [cup_at("cupSmall", "CupSmall", -1.6, 0.5), cup_at("cupLarge", "CupLarge", 1.2, 0.45)]
          + spawner("spawnerSmall", -1.6, 2.4, 0.95) + spawner("spawnerLarge", 1.2, 2.4, 1.15)
          + help_of("Hint", 12, 20, ghost_at=(1.2, top - lh, 1.5)))
    level(13, "three spawners over three small cups.",
          [cup("cup" + k, "CupSmall", x, cy("CupSmall", 0.85), 0.35, 0.85) for k, x in (("L", -1.9), ("M", 0), ("R", 1.9))]
          + spawner("spawnerL", -1.9, 2.4, 0.75) + spawner("spawnerM", 0, 2.4, 0.75) + spawner("spawnerR", 1.9, 2.4, 0.75)
          + help_of("Purchase", 13, 40))
    level(14, "three spawners, three cups to fill fuller, and pegs over the gaps between them.",
          [cup("cup" + k, "CupSmall", x, cy("CupSmall", 0.85), 0.4, 0.85) for k, x in (("L", -1.9), ("M", 0), ("R", 1.9))]
          + [peg("pegL", -0.95, -0.6, 0.36), peg("pegR", 0.95, -0.6, 0.36)]
          + spawner("spawnerL", -1.9, 2.4, 0.75) + spawner("spawnerM", 0, 2.4, 0.75) + spawner("spawnerR", 1.9, 2.4, 0.75)
          + help_of("Fuller", 14, 35))

    # The growth limit, again and harder.
    level(15, "shapes stop growing at a unit across: fill the large cup with several.",
          [cup_at("cup", "CupLarge", 0, 0.5)] + limiter(1.0) + spawner("spawner", 0, 2.5, 2.0)
          + hint("small shapes only", 0.3) + help_of("BuyLevel", 15, 45))
    level(16, "a narrow way in between two bars; only shapes kept small get through.",
          [cup_at("cup", "CupMedium", 0, 0.5), bar("barL", -1.75, 0, 2.1), bar("barR", 1.75, 0, 2.1)]
          + limiter(1.1) + spawner("spawner", 0, 2.5, 1.5) + help_of("Purchase", 16, 40))

    # The kinematic zone under a spinner.
    level(17, "a bar turns over the cup; what comes to rest on its floor freezes there.",
          [cup_at("cup", "CupLarge", 0, 0.5)] + freeze_zone(0, "CupLarge", top) + spinner("spinner", 0, -0.2, 1.7, 50)
          + spawner("spawner", 0, 2.7, 1.9) + help_of("Hint", 17, 25, ghost_at=(0, top - lh, 1.5)))

    # The open cup: a table over lava.
    floor_lava = lava("lavaFloor", 0, 5.6, text="")
    level(18, "no cup: every shape at rest counts. Pile them on the table over the lava.",
          table("table", 0, -3.0, 3.4, 2.4, 0.6) + floor_lava + spawner("spawner", 0, 2.5, 1.8)
          + hint("whatever rests counts", 0.3) + help_of("Fuller", 18, 30))
    level(19, "a narrow table over the lava, and more to pile on it.",
          table("table", 0, -3.0, 2.0, 2.4, 0.7) + floor_lava + spawner("spawner", 0, 2.5, 1.8)
          + help_of("BuyLevel", 19, 50))

    # Moving and rocking cups, moving obstacles.
    level(20, "a large cup drifts slowly from side to side.",
          [{"id": "cup", "template": "CupLargeMoving", "position": [-0.9, cy("CupLarge")],
            "overrides": {"CupSquareCalculator": {"squareFactor": 0.6},
                          "Mover": {"minX": 0.9, "maxX": 0.9, "minY": cy("CupLarge"), "maxY": cy("CupLarge"),
                                    "minSpeed": 0.22, "maxSpeed": 0.22}}}]
          + spawner("spawner", 0, 2.5, 2.2) + help_of("Purchase", 20, 45))
    level(21, "the medium cup wanders over a floor of lava: miss it and the level is lost.",
          [{"id": "cup", "template": "CupMediumMoving", "position": [-1.2, cy("CupMedium")],
            "overrides": {"CupSquareCalculator": {"squareFactor": 0.75},
                          "Mover": {"minX": 1.2, "maxX": 1.2, "minY": cy("CupMedium"), "maxY": cy("CupMedium"),
                                    "minSpeed": 0.35, "maxSpeed": 0.35}}}]
          + floor_lava + spawner("spawner", 0, 2.5, 2.3) + help_of("Fuller", 21, 35))
    level(22, "the cup rocks from side to side; drop when it is level.",
          [{"id": "cup", "template": "CupLargeRocking", "position": [0, cy("CupLarge")], "rotation": -ROCK,
            "overrides": {"CupSquareCalculator": {"squareFactor": 0.5}}}]
          + spawner("spawner", 0, 2.5, 1.9) + help_of("BuyLevel", 22, 50))
    level(23, "a bar slides back and forth between the spawner and the cup.",
          [cup_at("cup", "CupLarge", 0, 0.6)] + slider("slider", -1.3, 1.3, 0.0, 1.4, 2.2)
          + spawner("spawner", 0, 2.5, 1.9) + help_of("Hint", 23, 25, ghost_at=(0, top - lh, 1.5)))

    # Items with health: lids that break after a while.
    level(24, "a glass lid covers the cup and breaks after a few seconds.",
          [cup_at("cup", "CupMedium", 0, 0.55)] + lid("lid", 0, top, 2.6, 3.5)
          + spawner("spawner", 0, 2.5, 1.9) + hint("the lid won't last", 0.3) + help_of("Purchase", 24, 45))
    level(25, "two cups, two lids: one breaks soon, the other much later.",
          [cup_at("cupL", "CupMedium", -1.4, 0.55), cup_at("cupR", "CupMedium", 1.4, 0.55)]
          + lid("lidL", -1.4, top, 2.6, 2.5) + lid("lidR", 1.4, top, 2.6, 7)
          + spawner("spawnerL", -1.4, 2.4, 1.0) + spawner("spawnerR", 1.4, 2.4, 1.0) + help_of("Fuller", 25, 40))

    # A breather, then everything together.
    level(26, "a slow bar turns over a large cup.",
          [cup_at("cup", "CupLarge", 0, 0.45)] + spinner("spinner", 0, 0.2, 1.2, 30)
          + spawner("spawner", 0, 2.7, 1.9) + help_of("Hint", 26, 20, ghost_at=(0, top - lh, 1.5)))
    level(27, "the cup rocks over a floor of lava.",
          [{"id": "cup", "template": "CupMediumRocking", "position": [0, cy("CupMedium")], "rotation": -ROCK,
            "overrides": {"CupSquareCalculator": {"squareFactor": 0.65}}}]
          + floor_lava + spawner("spawner", 0, 2.5, 1.9) + help_of("Purchase", 27, 50))
    level(28, "three spawners over a small, a medium and a small cup, with shapes kept small.",
          [cup("cupL", "CupSmall", -1.93, cy("CupSmall", 0.85), 0.4, 0.85),
           cup("cupM", "CupMedium", 0, cy("CupMedium", 0.8), 0.4, 0.8),
           cup("cupR", "CupSmall", 1.93, cy("CupSmall", 0.85), 0.4, 0.85)] + limiter(1.1)
          + spawner("spawnerL", -1.93, 2.4, 0.75) + spawner("spawnerM", 0, 2.4, 0.85)
          + spawner("spawnerR", 1.93, 2.4, 0.75) + help_of("BuyLevel", 28, 55))
    level(29, "a table over the lava with a bar sliding above it.",
          table("table", 0, -3.0, 3.4, 2.4, 0.75) + floor_lava + slider("slider", -1.2, 1.2, 0.3, 1.6, 2.0)
          + spawner("spawner", 0, 2.5, 1.8) + help_of("Fuller", 29, 45))
    level(30, "the last level: a small and a large cup, a bar turning over the large one, lava between.",
          [cup_at("cupSmall", "CupSmall", -1.7, 0.4), cup_at("cupLarge", "CupLarge", 1.2, 0.4)]
          + spinner("spinner", 1.2, -0.1, 1.2, 30) + floor_lava + limiter(1.3)
          + spawner("spawnerSmall", -1.7, 2.4, 0.9) + spawner("spawnerLarge", 1.2, 2.4, 1.1)
          + help_of("Purchase", 30, 60))


def main():
    os.makedirs(SCENES, exist_ok=True)
    os.makedirs(TEMPLATES, exist_ok=True)
    h = math.sqrt(3) / 2
    tri = [rv(-0.5, -h / 3), rv(0.5, -h / 3), rv(0, 2 * h / 3)]
    write(os.path.join(TEMPLATES, "ShapeSquare.json"),
          shape_template("Square", {"type": "BoxCollider2D", "size": [1, 1]},
                         {"shape": "RoundedBox", "size": [1, 1], "cornerRadius": 0.1}, 1.0, "#5ec8f2"))
    write(os.path.join(TEMPLATES, "ShapeCircle.json"),
          shape_template("Circle", {"type": "CircleCollider2D", "radius": 0.5},
                         {"shape": "Circle", "size": [1, 1]}, math.pi / 4, "#f27b9b"))
    write(os.path.join(TEMPLATES, "ShapeTriangle.json"),
          shape_template("Triangle", {"type": "PolygonCollider2D", "points": tri},
                         {"shape": "Polygon", "points": tri, "size": [1, 1]}, h / 2, "#9be36b"))
    for name, (w, hh) in CUPS.items():
        write(os.path.join(TEMPLATES, name + ".json"), cup_template(name, w, hh))
    for moving, like, extra in MOVING_CUPS:
        how = ("It wanders: a kinematic body moved by its Mover" if "Moving" in moving else
               f"It rocks between -{ROCK} and +{ROCK} degrees (place it at -{ROCK}): a kinematic body turned by its tween")
        write(os.path.join(TEMPLATES, moving + ".json"),
              cup_template(moving, *CUPS[like], extra=extra, comment=f" {how}, carrying the shapes it takes in."))
    for name, t in effect_templates().items():
        write(os.path.join(TEMPLATES, name + ".json"), t)
    write(os.path.join(TEMPLATES, "LevelUI.json"), level_ui())
    write(os.path.join(TEMPLATES, "LevelSystems.json"), level_systems())
    write(os.path.join(TEMPLATES, "Settings.json"), settings())
    write(os.path.join(TEMPLATES, "Music.json"), music())
    write(os.path.join(TEMPLATES, "SuggestionWindow.json"), suggestion_form(
        "A suggestion window: opened in place of the lose window every few attempts. Set the texts, the "
        "purchases' loadNextLevelAfterClick and attemptsToShow per level.", "Need help?", "", False, 2))
    write(os.path.join(TEMPLATES, "BuyLevel.json"), suggestion_form(
        "The buy-level form (GameData.buyLevelTemplate): placed in a level with a BuyLevel suggestion by "
        "`cupful author buy-level`, which also writes its attemptsToShow.",
        "Skip this level?", "Stuck? Buy this level\nand play the next one.", True, 2, buy_form=True))

    # Every cup's top sits at the same height, so one fill line lies across all of them.
    top = -2.0

    def cup_at(id_, kind, x, factor):
        return cup(id_, kind, x, r(top - CUPS[kind][1] / 2), factor)

    line = fill_line(top + 0.65)

    write_level("Level1", level_scene(
        1, "Level 1: one cup and one spawner. Hold to grow a shape, let go to drop it.",
        [cup_at("cup", "CupLarge", 0, 0.6)] + line
        + spawner("spawner", 0, 2.5, 2.3) + hint("hold to grow, let go to drop", 0.2)))

    # Level 2's hint: a ghost of one shape big enough to fill the cup, where it should land.
    ghost = 1.6
    level2_hint = [
        {"id": "hintGhost", "name": "HintGhost", "position": [0.7, r(top - CUPS["CupMedium"][1] + ghost / 2)],
         "active": False, "components": [
             {"type": "SpriteRenderer", "shape": "RoundedBox", "size": [ghost, ghost], "cornerRadius": 0.1,
              "color": "#5ec8f230", "outlineWidth": 0.06, "outlineColor": "#ffffffc0", "sortingOrder": 3},
             {"type": "TweenList", "tweens": [
                 {"id": "Pulse", "kind": "Fade", "to": 0.45, "duration": 0.8, "ease": "InOutSine", "loops": -1,
                  "loopType": "BackAndForth"}]}]},
        {"id": "hintGhostText", "parent": "hintGhost", "position": [0, r(ghost / 2 + 1.3)], "components": [
            {"type": "TextMesh", "text": "grow one this big\nand drop it here", "fontSize": 0.3, "color": WHITE,
             "bold": True, "sortingOrder": 20}]},
    ]
    write_level("Level2", level_scene(
        2, "Level 2: the guide panel. The level waits until Play is pressed; the help button brings it back.",
        [cup_at("cup", "CupMedium", 0.7, 0.7)] + line + spawner("spawner", 0, 2.5, 2.3) + level2_hint
        + suggestion({"type": "Hint", "cost": 15, "hintObject": "hintGhost"}, attempts=3, title="Need a hint?",
                     body="See how big a shape to grow\nand where to drop it.", next_level=False),
        start="guide",
        extra_ui=guide_panel("Press and hold inside the circle\nat the top: a shape grows there.\n"
                             "Let go and it drops.\n\n"
                             "Fill the cup to win, but don't let\nanything stay on the red line.")))

    lava = [
        {"id": "lavaPool", "name": "Lava", "position": [-1.55, -4.25], "components": [
            {"type": "BoxCollider2D", "size": [2.6, 0.7], "isTrigger": True},
            {"type": "Lava"},
            {"type": "SpriteRenderer", "shape": "RoundedBox", "size": [2.6, 0.7], "color": "#ff7a3d",
             "cornerRadius": 0.2, "sortingOrder": 3},
            {"type": "TweenList", "tweens": [
                {"id": "Glow", "kind": "Color", "to": "#ffb13d", "duration": 0.9, "ease": "InOutSine", "loops": -1,
                 "loopType": "BackAndForth"}]}]},
        {"id": "lavaLabel", "position": [-1.55, -3.55], "components": [
            {"type": "TextMesh", "text": "lava!", "fontSize": 0.34, "color": "#ffb13d", "bold": True}]},
    ]
    write_level("Level3", level_scene(
        3, "Level 3: lava. A shape that misses the cup and falls into the lava loses the level.",
        [cup_at("cup", "CupMedium", 1.2, 0.5)] + line + lava + spawner("spawner", 0.3, 2.5, 2.3)
        + suggestion({"type": "LevelPurchaser", "cost": 30}, attempts=2, title="Skip this level?",
                     body="Buy level 3 and go on\nto level 4.")))

    write_level("Level4", level_scene(
        4, "Level 4: two spawners, each answering presses only inside its own circle, over two cups.",
        [cup_at("cupLeft", "CupMedium", -1.4, 0.45), cup_at("cupRight", "CupMedium", 1.4, 0.45)] + line
        + spawner("spawnerLeft", -1.4, 2.4, 1.05) + spawner("spawnerRight", 1.4, 2.4, 1.05)
        + suggestion({"type": "AtLeastFull", "cost": 20, "cupAndShapesProportionThreshold": 0.75}, attempts=1,
                     title="So close!", body="Your cups were nearly full.\nCount this level as done?")))

    large = CUPS["CupLarge"]
    write_level("Level5", level_scene(
        5, "Level 5: a small and a large cup. Shapes stop growing past a size, and shapes that come to rest "
           "on the bottom of the large cup freeze where they lie, so a careless drop can't knock them out.",
        [cup_at("cupSmall", "CupSmall", -1.73, 0.4), cup_at("cupLarge", "CupLarge", 1.13, 0.4),
         # Only a thin strip over the floor freezes: a shape there lies on the floor, flat. Higher
         # up, a shape still tumbling on the pile can pass a speed of 0 at the top of a wobble and
         # would freeze in a pose it could never rest in.
         {"id": "freezeZone", "position": [1.13, r(top - large[1] + FREEZE_H / 2)], "components": [
             {"type": "BoxCollider2D", "size": rv(large[0], FREEZE_H), "isTrigger": True},
             {"type": "ShapeKinematicZone"},
             {"type": "SpriteRenderer", "shape": "Box", "size": rv(large[0], FREEZE_H), "color": "#7fd3ff30",
              "cornerRadius": 0, "sortingOrder": 2}]},
         {"id": "limiter", "components": [{"type": "ShapeScaleLimiter", "maxShapeScale": 1.3}]}]
        + line + spawner("spawner", -0.3, 2.5, 2.5) + hint("shapes can only grow so big", 0.2)
        + suggestion({"type": "BuyLevel", "cost": 40, "_attemptsToShow": 2})))

    # The moving cup travels between x = -1.1 and 1.1 at its own height.
    cup_y = r(top - CUPS["CupMedium"][1] / 2)
    write_level("Level6", level_scene(
        6, "Level 6: the cup wanders from side to side. Drop shapes where it will be; what lands in it rides along.",
        [{"id": "cup", "template": "CupMediumMoving", "position": [-1.1, cup_y],
          "overrides": {"CupSquareCalculator": {"squareFactor": 0.6},
                        "Mover": {"minX": 1.1, "maxX": 1.1, "minY": cup_y, "maxY": cup_y}}}]
        + line + spawner("spawner", 0, 2.5, 2.3) + hint("the cup won't wait for you", 0.2)
        + suggestion({"type": "LevelPurchaser", "cost": 35}, attempts=2, title="Skip this level?",
                     body="Buy level 6 and go on\nto level 7."), drift=True))

    write_level("Level7", level_scene(
        7, "Level 7: a bar turns between the spawner and the cup and knocks shapes aside. Time the drops.",
        [cup_at("cup", "CupLarge", 0, 0.4),
         {"id": "spinner", "name": "Spinner", "position": [0, -0.05], "components": [
             {"type": "Rigidbody2D", "bodyType": "Kinematic"},
             {"type": "BoxCollider2D", "size": [2.0, 0.22], "friction": 0.3},
             {"type": "SpriteRenderer", "shape": "RoundedBox", "size": [2.0, 0.22], "cornerRadius": 0.11,
              "color": ACCENT, "outlineWidth": 0.03, "outlineColor": "#00000040", "sortingOrder": 6},
             {"type": "Rotator", "minSpeed": 35, "maxSpeed": 35}]},
         {"id": "spinnerHub", "parent": "spinner", "components": [
             {"type": "SpriteRenderer", "shape": "Circle", "size": [0.3, 0.3], "color": WALL, "sortingOrder": 7}]}]
        + line + spawner("spawner", 0, 2.7, 1.9)
        + suggestion({"type": "AtLeastFull", "cost": 25, "cupAndShapesProportionThreshold": 0.75}, attempts=2,
                     title="So close!", body="Your cup was nearly full.\nCount this level as done?"), drift=True))

    write_later_levels(cup_at, line, top)
    write_levels_data()
    write_manifest()
    write_menu_templates()
    write(os.path.join(SCENES, "MainMenu.json"), main_menu())
    write_endless()


# ------------------------------------------------------------------ main menu and level grid

GRID_CELL = 156
GRID_GAP = 24
GRID_COLUMNS = 5
GRID_ROWS = 4      # rows per page: 20 levels a page
LOCKED = "#3a4262"
ENDLESS = "#9b7bff"


def level_button(kind):
    """A button of the level grid. The grid lays the buttons out; the label takes its level number
    from the button's place among the grid's children."""
    look = {"completed": (GREEN, "#173321"), "current": (ACCENT, "#2b2118"), "closed": (LOCKED, "#8a93b4")}
    fill_color, text_color = look[kind]
    root = {"id": "button", "name": "LevelButton", "components": [
        rect([0.5, 1], [0.5, 1], [0.5, 0.5], [GRID_CELL, GRID_CELL], [0, 0]),
        {"type": "Image", "shape": "RoundedRect", "cornerRadius": 38, "color": fill_color, "shadow": kind != "closed"}]}
    number = label("number", "button", "", 64 if kind != "closed" else 40, text_color,
                   extra=[{"type": "LevelButtonText"}])
    objs = [root, number]
    # Open buttons click as every button does; the closed one plays the same clip lower.
    press = [{"type": "AudioSource", "clip": "press", "volume": 0.6}, {"type": "UpdateVolumeFromSettings"},
             {"type": "PlaySoundOnPointerDown", "audioSource": "button"}]
    if kind == "completed":
        root["components"] += [{"type": "Button"}, {"type": "LoadLevelBySiblingIndexOnClick"}] + press
        objs.append({"id": "check", "parent": "button", "components": [
            rect([1, 1], [1, 1], [0.5, 0.5], [52, 52], [-22, -22]),
            {"type": "Image", "shape": "Circle", "color": "#ffffff", "outlineWidth": 4, "outlineColor": GREEN}]})
        objs.append(label("checkMark", "check", "\u2713", 38, "#2f9c55"))
    elif kind == "current":
        root["components"] += [
            {"type": "Button"}, {"type": "LoadLevelBySiblingIndexOnClick"}] + press + [
            {"type": "TweenList", "tweens": [
                {"id": "Pulse", "kind": "Scale", "to": 1.07, "duration": 0.7, "ease": "InOutSine", "loops": -1,
                 "loopType": "BackAndForth"}]}]
    else:
        # A closed level loads nothing: a press shakes the lock and clicks.
        root["components"] += [
            {"type": "Button", "pressedTint": "#ffffff", "onClick": [
                {"target": "button", "call": "TweenList.Restart", "arg": "Locked"},
                {"target": "button", "call": "AudioSource.Play"}]},
            {"type": "AudioSource", "clip": "press", "volume": 0.5, "pitch": 0.6}, {"type": "UpdateVolumeFromSettings"},
            {"type": "TweenList", "tweens": [
                {"id": "Locked", "kind": "Shake", "to": [16, 0, 0], "duration": 0.35, "vibrato": 14,
                 "randomness": 0, "autoplay": False}]}]
        number["components"][0] = rect([0.5, 0], [0.5, 0], [0.5, 0], [GRID_CELL, 50], [0, 12])
        objs += [
            {"id": "shackle", "parent": "button", "components": [
                rect([0.5, 0.5], [0.5, 0.5], [0.5, 0.5], [44, 52], [0, 32]),
                {"type": "Image", "shape": "RoundedRect", "cornerRadius": 22, "color": "#8a93b4", "raycastTarget": False}]},
            {"id": "shackleHole", "parent": "shackle", "components": [
                rect([0.5, 0.5], [0.5, 0.5], [0.5, 0.5], [24, 36], [0, -4]),
                {"type": "Image", "shape": "RoundedRect", "cornerRadius": 12, "color": LOCKED, "raycastTarget": False}]},
            {"id": "lockBody", "parent": "button", "components": [
                rect([0.5, 0.5], [0.5, 0.5], [0.5, 0.5], [66, 50], [0, 8]),
                {"type": "Image", "shape": "RoundedRect", "cornerRadius": 10, "color": "#8a93b4", "raycastTarget": False}]}]
    title = {"completed": "A completed level: green with a check mark; loads its level.",
             "current": "A level that is open and not completed: gold and pulsing; loads its level.",
             "closed": "A level that is not open yet: a lock; a press shakes it and loads nothing."}[kind]
    return {"comment": title, "objects": objs}


def endless_button():
    return {"comment": "The endless-mode button of the level grid, after the last level.",
            "objects": [
                {"id": "button", "name": "EndlessButton", "components": [
                    rect([0.5, 1], [0.5, 1], [0.5, 0.5], [GRID_CELL, GRID_CELL], [0, 0]),
                    {"type": "Image", "shape": "RoundedRect", "cornerRadius": 38, "color": ENDLESS, "shadow": True},
                    {"type": "Button"}, {"type": "LoadInfinityModeOnClick"},
                    {"type": "AudioSource", "clip": "press", "volume": 0.6}, {"type": "UpdateVolumeFromSettings"},
                    {"type": "PlaySoundOnPointerDown", "audioSource": "button"}]},
                label("symbol", "button", "\u221e", 84, WHITE,
                      rt=rect([0, 0], [1, 1], [0.5, 0.5], [0, 0], [0, 14])),
                label("caption", "button", "endless", 30, "#efe9ff", bold=False,
                      rt=rect([0.5, 0], [0.5, 0], [0.5, 0], [GRID_CELL, 44], [0, 12]))]}


def write_menu_templates():
    for kind, name in (("completed", "LevelButtonCompleted"), ("current", "LevelButtonCurrent"),
                       ("closed", "LevelButtonClosed")):
        write(os.path.join(TEMPLATES, name + ".json"), level_button(kind))
    write(os.path.join(TEMPLATES, "EndlessButton.json"), endless_button())


def menu_top_bar():
    """The coins on the left, the settings button on the right."""
    return money_pill("money", "canvas", "MoneyLabel", rect([0, 1], [0, 1], [0, 0.5], [330, 104], [44, -92])) + [
        {"id": "settingsButton", "name": "SettingsButton", "parent": "canvas", "components": [
            rect([1, 1], [1, 1], [1, 1], [120, 120], [-44, -36]),
            {"type": "Image", "shape": "RoundedRect", "cornerRadius": 36, "color": "#ffffff24"},
            {"type": "Button", "onClick": open_settings()},
            {"type": "PlaySoundOnPointerDown", "audioSource": "press"}]},
        label("settingsIcon", "settingsButton", "\u2699", 76, WHITE, bold=False),
    ]


def menu_level_grid():
    """The level grid in pages of GRID_COLUMNS x GRID_ROWS, with arrows and a page label below."""
    rows_h = GRID_ROWS * GRID_CELL + (GRID_ROWS - 1) * GRID_GAP
    top = -760
    arrow = lambda id_, name, text, x, call: [
        {"id": id_, "name": name, "parent": "canvas", "components": [
            rect([0.5, 1], [0.5, 1], [0.5, 0.5], [130, 110], [x, top - rows_h - 90]),
            {"type": "Image", "shape": "RoundedRect", "cornerRadius": 40, "color": "#ffffff24"},
            {"type": "Button", "onClick": [{"target": "levelPages", "call": call}]},
            {"type": "PlaySoundOnPointerDown", "audioSource": "press"}]},
        label(id_ + "Label", id_, text, 56, WHITE)]
    return [
        label("levelsTitle", "canvas", "Levels", 60, SOFT, rt=rect([0, 1], [1, 1], [0.5, 1], [0, 90], [0, top + 110])),
        {"id": "levelPages", "name": "LevelPages", "parent": "canvas", "components": [
            rect([0, 1], [1, 1], [0.5, 1], [0, rows_h], [0, top]),
            {"type": "PageView", "content": "levelGrid", "previousButton": "pagePrevious", "nextButton": "pageNext",
             "pageLabel": "pageLabel", "slideTime": 0.3}]},
        {"id": "levelGrid", "name": "LevelGrid", "parent": "levelPages", "components": [
            fill(),
            {"type": "GridLayout", "cellSize": [GRID_CELL, GRID_CELL], "spacing": [GRID_GAP, GRID_GAP],
             "columns": GRID_COLUMNS, "rowsPerPage": GRID_ROWS, "pageStride": 1080},
            {"type": "LevelGrid", "closedTemplate": "LevelButtonClosed", "currentTemplate": "LevelButtonCurrent",
             "completedTemplate": "LevelButtonCompleted", "levelButtonNumber": LEVEL_COUNT, "SpawnInfinity": True,
             "InfinityTemplate": "EndlessButton"},
            {"type": "LevelGridFocus", "pageView": "levelPages"}]},
        label("pageLabel", "canvas", "1 / 1", 46, SOFT, bold=False,
              rt=rect([0.5, 1], [0.5, 1], [0.5, 0.5], [260, 90], [0, top - rows_h - 90])),
    ] + arrow("pagePrevious", "PreviousPageButton", "\u25c0", -300, "PageView.PreviousPage") \
      + arrow("pageNext", "NextPageButton", "\u25b6", 300, "PageView.NextPage")


def main_menu():
    objs = [
        {"id": "systems", "components": [
            {"type": "LevelDB"}, {"type": "PlayerDB"}, {"type": "SceneLoader"}, {"type": "AnalyticsSetuper", "_isMenu": True},
            {"type": "Ad"}, ad_emitter()]},
        {"id": "music", "template": "Music"},
        {"id": "camera", "components": [{"type": "Camera", "orthographicSize": 5, "backgroundColor": BG}]},
    ] + decor(drift=True)
    # Three shapes beside the title, and a still life of shapes in a cup under the grid.
    objs += [
        {"id": "menuCup", "template": "CupMedium", "position": [0, -4.05]},
        {"id": "cupShape1", "position": [-0.5, -4.3], "rotation": 12, "scale": 0.9, "components": [
            {"type": "SpriteRenderer", "shape": "RoundedBox", "size": [1, 1], "cornerRadius": 0.1, "color": "#5ec8f2",
             "outlineWidth": 0.05, "outlineColor": "#00000040", "sortingOrder": 10}]},
        {"id": "cupShape2", "position": [0.55, -4.35], "scale": 0.8, "components": [
            {"type": "SpriteRenderer", "shape": "Circle", "size": [1, 1], "color": "#f27b9b",
             "outlineWidth": 0.05, "outlineColor": "#00000040", "sortingOrder": 10}]},
        {"id": "still1", "position": [-2.05, 3.05], "rotation": 12, "scale": 0.55, "components": [
            {"type": "SpriteRenderer", "shape": "RoundedBox", "size": [1, 1], "cornerRadius": 0.1, "color": "#5ec8f2",
             "outlineWidth": 0.05, "outlineColor": "#00000040", "sortingOrder": 10}]},
        {"id": "still2", "position": [2.1, 3.2], "scale": 0.5, "components": [
            {"type": "SpriteRenderer", "shape": "Circle", "size": [1, 1], "color": "#f27b9b",
             "outlineWidth": 0.05, "outlineColor": "#00000040", "sortingOrder": 10}]},
        {"id": "still3", "position": [1.75, 4.05], "rotation": -20, "scale": 0.45, "components": [
            {"type": "SpriteRenderer", "shape": "Triangle", "size": [1, 1], "color": "#9be36b",
             "outlineWidth": 0.05, "outlineColor": "#00000040", "sortingOrder": 10},
            {"type": "TweenList", "tweens": [
                {"id": "Bob", "kind": "Move", "to": [0, 0.12], "relative": True, "duration": 1.1, "ease": "InOutSine",
                 "loops": -1, "loopType": "BackAndForth"}]}]},
        {"id": "canvas", "components": [{"type": "Canvas"}, {"type": "MainCanvas"},
                                        {"type": "BackAction", "onBack": [{"target": "canvas", "call": "BackAction.Quit"}]}]},
        label("title", "canvas", "cupful", 170, WHITE, rt=rect([0, 1], [1, 1], [0.5, 1], [0, 220], [0, -170])),
        label("subtitle", "canvas", "grow a shape, fill the cup", 50, SOFT, bold=False,
              rt=rect([0, 1], [1, 1], [0.5, 1], [0, 80], [0, -380])),
        press_sound("canvas"),
    ]
    objs += menu_top_bar()
    objs += button("playButton", "canvas", "PlayButton", "Play", [0, 960 - 560], [520, 170], ACCENT, [],
                   extra=[{"type": "LoadLastLevelOnClick"}])
    objs += menu_level_grid()
    objs.append({"id": "settings", "template": "Settings", "parent": "canvas"})
    return {"comment": "The main menu: coins, settings, the play button (the level entered last, level 1 at first), "
                       "and the level grid in pages with the endless button after the last level.",
            "objects": objs}


# ------------------------------------------------------------------ endless mode

ENDLESS_CUPS = ["CupLarge", "CupMedium", "CupSmall"]   # largest first, as the stage builder wants


def endless_spawner():
    return {"comment": "A spawner of the endless mode; the stage builder sets its radius and sizes the zone.",
            "objects": spawner("spawner", 0, 0, 1)}


def endless_ui():
    """The user interface of an endless stage: the run's score and bests, the play controls, and
    the end windows that chain the stages."""
    def text(id_, value, size, color, pos, width, bold=True):
        return {"id": id_, "parent": "canvas", "components": [
            rect([0, 1], [0, 1], [0, 1], [width, 80], pos),
            {"type": "Text", "text": value, "fontSize": size, "bold": bold, "color": color, "alignment": "Left"}]}
    objs = [
        play_canvas(),
        press_sound("canvas"),
        text("score", "Score: 0", 64, WHITE, [56, -52], 620),
        text("maxScore", "Max score: 0", 38, SOFT, [58, -128], 420, bold=False),
        text("maxStage", "Max stage: 1", 38, SOFT, [480, -128], 420, bold=False),
    ] + play_controls()
    objs += window("winWindow", "Stage cleared!", GREEN, [
        label("winStage", "winWindowCard", "Stage: 1", 100, ACCENT,
              rt=rect([0.5, 0.5], [0.5, 0.5], [0.5, 0.5], [700, 140], [0, 90])),
        label("winText", "winWindowCard", "Your score carries on to the next stage.", 44, SOFT, bold=False,
              rt=rect([0.5, 0.5], [0.5, 0.5], [0.5, 0.5], [800, 80], [0, -30])),
    ] + button_row("winButtons", "winWindowCard")
      + button("menuFromWin", "winButtons", "WinMenuButton", "Menu", [0, 0], [340, 150], "#e8ecf5",
               [], extra=[{"type": "LoadMenuOnClick"}])
      + button("nextStage", "winButtons", "NextButton", "Next", [0, 0], [340, 150], ACCENT,
               [], extra=[{"type": "LoadInfinityModeActualOnClick"}]),
        back=click("menuFromWin"))
    objs += window("loseWindow", "Run over", RED, [
        label("loseText", "loseWindowCard", "The next run starts again at stage 1.\nYour bests are kept.", 46, SOFT,
              bold=False, rt=rect([0.5, 0.5], [0.5, 0.5], [0.5, 0.5], [800, 200], [0, 60])),
    ] + button_row("loseButtons", "loseWindowCard")
      + button("menuFromLose", "loseButtons", "LoseMenuButton", "Menu", [0, 0], [340, 150], "#e8ecf5",
               [], extra=[{"type": "LoadMenuOnClick"}])
      + button("newRun", "loseButtons", "RetryButton", "New run", [0, 0], [340, 150], ACCENT,
               [], extra=[{"type": "LoadInfinityModeActualOnClick"}]),
        back=click("menuFromLose"))
    objs += money_pill("moneyBar", "canvas", "MoneyBar", rect([0.5, 0.5], [0.5, 0.5], [0.5, 0.5], [420, 120], [0, 560]),
                       active=False, font=64)
    objs += pause_panel()
    objs.append({"id": "settings", "template": "Settings", "parent": "canvas"})
    return {"comment": "The user interface of an endless stage: score, bests, pause, fill bar, points, countdown, "
                       "and the win (next stage), lose (new run) and pause windows.",
            "objects": objs}


def endless_intro():
    """The entry scene's card over its first stage: the level waits in Pregame until Play."""
    return [
        {"id": "intro", "name": "EndlessIntro", "parent": "ui", "components": [
            fill(), {"type": "Image", "color": "#0b0e18c0", "raycastTarget": True},
            {"type": "ModalWindow", "onBack": click("introMenu")}]},
        {"id": "introCard", "parent": "intro", "components": [
            rect([0.5, 0.5], [0.5, 0.5], [0.5, 0.5], [900, 820], [0, 40]),
            {"type": "Image", "shape": "RoundedRect", "cornerRadius": 64, "color": PANEL, "shadow": True}]},
        label("introSymbol", "introCard", "\u221e", 150, ENDLESS, rt=rect([0, 1], [1, 1], [0.5, 1], [0, 170], [0, -40])),
        label("introTitle", "introCard", "Endless mode", 76, WHITE, rt=rect([0, 1], [1, 1], [0.5, 1], [0, 110], [0, -200])),
        label("introText", "introCard", "Every win is a new stage, and your\nscore carries on. One loss ends the run.",
              44, SOFT, bold=False, rt=rect([0.5, 0.5], [0.5, 0.5], [0.5, 0.5], [820, 160], [0, -20])),
    ] + button("introMenu", "introCard", "IntroMenuButton", "Menu", [-200, -270], [340, 150], "#e8ecf5",
               [], extra=[{"type": "LoadMenuOnClick"}], sound="ui/press") \
      + button("introPlay", "introCard", "PlayButton", "Play", [200, -270], [340, 150], GREEN,
               [{"target": "intro", "call": "SceneObject.SetActive", "arg": False}], extra=[{"type": "RunGameOnClick"}],
               sound="ui/press")


def endless_scene(entry):
    """An endless stage. The entry scene (from the menu) opens under the intro card; the play
    scene (every next stage and new run) starts at once. The builder lays out the saved run's stage."""
    top = -2.0
    # The builder comes first: its cups and spawners must exist when the systems wake and look
    # for them (the spawn provider lists the spawners on creation).
    objs = [
        {"id": "stage", "name": "Stage", "components": [
            {"type": "InfinityStageBuilder", "cupTemplates": ENDLESS_CUPS,
             "cupInsides": [rv(*CUPS[k]) for k in ENDLESS_CUPS], "cupWallThickness": WALL_T, "halfWidth": 2.65,
             "cupTop": top, "spawnerTemplate": "EndlessSpawner"}]},
        {"id": "systems", "template": "LevelSystems"},
        {"id": "ui", "template": "EndlessUI"},
        {"id": "endless", "name": "Endless", "components": [
            {"type": "InfinityModeView", "winWindowScoreLabel": "ui/score", "winWindowStageLabel": "ui/winStage",
             "spawnerStageLabel": "stageLabel", "maxScoreLabel": "ui/maxScore", "maxStageLabel": "ui/maxStage"},
            {"type": "InfinityModeManager"}]},
    ]
    if not entry:
        objs.append({"id": "start", "components": [{"type": "RunGameOnStart"}]})
    objs += decor() + bounds() + fill_line(top + 0.65) + [
        {"id": "stageLabel", "position": [0, 0.55], "components": [
            {"type": "TextMesh", "text": "Stage 1", "fontSize": 0.5, "color": "#c8cde0a0", "bold": True,
             "sortingOrder": -4}]},
    ]
    if entry:
        objs += endless_intro()
    what = ("The endless mode's entry scene: the saved run's stage under the intro card." if entry else
            "The endless mode's play scene: the saved run's stage, started at once.")
    return {"comment": what + " Cups and spawners are laid out from the stage number by InfinityStageBuilder.",
            "objects": objs}


def write_endless():
    write(os.path.join(TEMPLATES, "EndlessSpawner.json"), endless_spawner())
    write(os.path.join(TEMPLATES, "EndlessUI.json"), endless_ui())
    write(os.path.join(SCENES, "InfinityMode.json"), endless_scene(entry=True))
    write(os.path.join(SCENES, "InfinityModeActual.json"), endless_scene(entry=False))


if __name__ == "__main__":
    main()
