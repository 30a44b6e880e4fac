// The authored levels as a player meets them: pause and the end of a level, windows that take
// every press, the back key, the lose window's reason, the fill bar after a loss. Each runs
// the real level scenes on the real platform (headless), with input queued by the test.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <filesystem>

#include "app/run.h"
#include "core/game_state_machine.h"
#include "cups/win_rules.h"
#include "platform/physics/collider.h"
#include "platform/render/sprite_renderer.h"
#include "platform/render/text_mesh.h"
#include "shapes/shape.h"
#include "shapes/spawn_starter.h"
#include "levels/game_data.h"
#include "platform/data/data_assets.h"
#include "platform/input/input.h"
#include "platform/platform.h"
#include "platform/scene/engine.h"
#include "platform/storage/pref_store.h"
#include "platform/ui/button.h"
#include "platform/ui/graphic.h"
#include "platform/ui/modal.h"
#include "platform/ui/ui_system.h"

namespace fs = std::filesystem;
using cupful::GameState;
using engine::SceneObject;

namespace {

// The game's components and data, and the platform (headless, or a window) on `eng`.
void installGame(engine::Engine& eng, bool headless) {
  cupful::app::registerAllComponents();
  engine::DataAssets::setDirectory(fs::path(CUPFUL_ASSET_DIR) / "data");
  cupful::LevelsData::ResetInstance();
  engine::PlatformConfig config;
  config.headless = headless;
  std::string error;
  EXPECT_TRUE(engine::installPlatform(eng, config, error)) << error;
}

struct GameFeelTest : ::testing::Test {
  engine::Engine eng{std::make_unique<engine::FixedClock>(1.0 / 60)};
  engine::PrefStore& prefs = eng.add(engine::PrefStore::openInMemory());
  engine::QueuedInputBackend* queue = nullptr;

  GameFeelTest() {
    installGame(eng, true);
    auto q = std::make_unique<engine::QueuedInputBackend>();
    queue = q.get();
    eng.get<engine::Input>()->setBackend(std::move(q));
  }

  double sceneStart = 0;

  void enter(const std::string& scene) {
    std::string error;
    ASSERT_TRUE(eng.loadSceneNow(scene, &error)) << error;
    sceneStart = eng.time().time();
    eng.frame();
  }
  // Runs frames until `seconds` of game clock have passed since the scene began.
  void until(double seconds) {
    while (eng.time().time() + 1e-9 < sceneStart + seconds) eng.frame();
  }
  void runFor(double seconds) {
    const double end = eng.time().time() + seconds;
    while (eng.time().time() + 1e-9 < end) eng.frame();
  }
  // Window pixels of a point given as fractions of the view from its top-left corner.
  static glm::vec2 at(float x, float y) { return {x * 540, y * 960}; }
  void hold(glm::vec2 where, double from, double to) {
    until(from);
    queue->press(where);
    until(to);
    queue->release(where);
    eng.frame();
  }
  void key(engine::Key k) {
    queue->key(k);
    eng.frame();
  }
  // Presses and releases at the centre of the UI object named `name`, wherever it is.
  void tapOn(const char* name) {
    const std::optional<glm::vec2> c = eng.get<engine::UISystem>()->centerOf(name);
    ASSERT_TRUE(c) << name << " is not on screen";
    queue->press(*c);
    eng.frame();
    queue->release(*c);
    eng.frame();
  }
  // The shape held at the top of level 1 from 0.5 s to 3.6 s, too big for the cup, lands across
  // its rims up into the fill line and loses the level there three seconds later.
  void putAShapeOnTheLine() { hold(at(0.5f, 0.35f), 0.5, 3.6); }

  GameState state() { return eng.scene().find<cupful::GameStateMachine>()->CurrentState(); }
  SceneObject& object(const char* name) {
    SceneObject* o = eng.scene().findObject(name);
    if (!o) ADD_FAILURE() << "no object " << name;
    return *o;
  }
  bool open(const char* name) { return object(name).activeInHierarchy(); }
  const SceneObject* topWindow() {
    const engine::ModalWindow* w = engine::ModalWindow::top(eng.scene());
    return w ? &w->gameObject() : nullptr;
  }
  GameState loseOnTheLineWithin(double seconds) {
    const double end = eng.time().time() + seconds;
    while (state() != GameState::Lose && eng.time().time() < end) eng.frame();
    return state();
  }
};

}  // namespace

TEST_F(GameFeelTest, ALevelThatEndsWhilePausedShowsItsEndWindowAndNoControlRevivesIt) {
  enter("Level1");
  putAShapeOnTheLine();
  key(engine::Key::Escape);
  ASSERT_EQ(state(), GameState::Pause);
  EXPECT_TRUE(open("PausePanel"));
  ASSERT_EQ(loseOnTheLineWithin(6), GameState::Lose);  // pause doesn't stop the fill line
  EXPECT_FALSE(open("PausePanel"));
  runFor(1.5);
  EXPECT_TRUE(open("LoseWindow"));
  EXPECT_EQ(topWindow(), &object("LoseWindow"));
  // Neither resume (as a click would run it) nor pause takes the lost level anywhere.
  object("ResumeButton").getComponent<engine::Button>()->click();
  object("PauseButton").getComponent<engine::Button>()->click();
  tapOn("PauseButton");
  eng.frame();
  EXPECT_EQ(state(), GameState::Lose);
  EXPECT_FALSE(open("PausePanel"));
}

TEST_F(GameFeelTest, AnEndedLevelTakesEveryPressAndItsGuideCannotRestartIt) {
  prefs.setInt("GuideRead2", 1);  // a second visit: the level runs at once and shows the help button
  enter("Level2");
  eng.frame();
  ASSERT_EQ(state(), GameState::Running);
  ASSERT_TRUE(open("HelpButton"));
  eng.scene().find<cupful::GameStateMachine>()->CurrentState(GameState::Win);
  for (double wait : {0.2, 1.5}) {  // during the win moment, and with the win window open
    SCOPED_TRACE(wait);
    runFor(wait);
    EXPECT_EQ(open("WinWindow"), wait > 1.2);  // the win plays first, undimmed, then the window comes
    tapOn("HelpButton");
    EXPECT_FALSE(open("GuidePanel"));
    tapOn("PauseButton");
    EXPECT_FALSE(open("PausePanel"));
  }
  EXPECT_TRUE(open("WinWindow"));
  // The guide's Play, as an old help press would have reached it, leaves the level won.
  object("PlayButton").getComponent<engine::Button>()->click();
  EXPECT_EQ(state(), GameState::Win);
}

TEST_F(GameFeelTest, TheBackKeyPausesClosesTheTopWindowAndLeavesFromTheEnd) {
  enter("Level2");  // first visit: the guide is open and waits
  eng.frame();
  ASSERT_TRUE(open("GuidePanel"));
  key(engine::Key::Escape);  // the guide's back is its Play
  EXPECT_EQ(state(), GameState::Running);
  EXPECT_FALSE(open("GuidePanel"));
  key(engine::Key::Escape);
  EXPECT_EQ(state(), GameState::Pause);
  EXPECT_TRUE(open("PausePanel"));
  key(engine::Key::Escape);
  EXPECT_EQ(state(), GameState::Running);
  EXPECT_FALSE(open("PausePanel"));
  eng.scene().find<cupful::GameStateMachine>()->CurrentState(GameState::Lose);
  key(engine::Key::Escape);  // while the loss plays, the key is swallowed
  EXPECT_EQ(state(), GameState::Lose);
  runFor(1.5);
  key(engine::Key::Escape);  // the lose window's back is its Menu
  eng.frame();
  EXPECT_EQ(eng.activeSceneName(), "MainMenu");
}

TEST_F(GameFeelTest, TheLoseWindowSaysWhyAndTheFillBarStaysOnItsTrack) {
  struct Case {
    const char* level;
    glm::vec2 press;
    double from, to;
    const char* reason;
  };
  const Case cases[] = {{"Level1", at(0.5f, 0.35f), 0.5, 3.6, "red band"},
                        {"Level3", at(0.22f, 0.35f), 0.5, 1.2, "lava"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    prefs.setInt("AdCharge", 100);  // no interstitial over the presses
    enter(c.level);
    hold(c.press, c.from, c.to);
    ASSERT_EQ(loseOnTheLineWithin(8), GameState::Lose);
    float least = 1;
    for (int i = 0; i < 90; ++i) {
      eng.frame();
      least = std::min(least, object("barFill").transform().localScale().x);
    }
    EXPECT_GE(least, 0.0f);
    ASSERT_TRUE(open("LoseWindow"));
    EXPECT_THAT(object("loseText").getComponent<engine::Text>()->text, testing::HasSubstr(c.reason));
  }
}

TEST_F(GameFeelTest, TheFillLineIsDrawnAsItsTriggerAndMarksTheShapeItCountsFor) {
  enter("Level1");
  const auto* box = object("FillLine").getComponent<engine::BoxCollider2D>();
  const auto* band = object("fillLineMark").getComponent<engine::SpriteRenderer>();
  ASSERT_TRUE(box && band);
  EXPECT_EQ(band->size.get(), box->size());
  EXPECT_EQ(object("fillLineMark").transform().position(), object("FillLine").transform().position());
  putAShapeOnTheLine();
  const auto* line = eng.scene().find<cupful::CheckFullLine>();
  while (line->ShapeTimeLeft() <= 0 || line->ShapeTimeLeft() > 2) eng.frame();  // the countdown shows
  const cupful::Shape* counted = line->ShapeWithLeastTime();
  ASSERT_NE(counted, nullptr);
  const std::vector<engine::Color> colours = {engine::Color::hex(0x5ec8f2), engine::Color::hex(0xf27b9b),
                                              engine::Color::hex(0x9be36b)};  // the shapes' own, as authored
  const engine::Color tint = counted->getComponent<engine::SpriteRenderer>()->tintColor();
  bool authored = false;
  for (const engine::Color& c : colours) authored = authored || (tint.r == c.r && tint.g == c.g && tint.b == c.b);
  EXPECT_FALSE(authored) << "the counted shape keeps its own colour";
  const SceneObject& count = object("fillLineCount");
  EXPECT_TRUE(count.activeSelf());
  EXPECT_NEAR(count.transform().position().x, counted->transform().position().x, 1e-4);
  EXPECT_EQ(count.getComponent<engine::TextMesh>()->text.substr(0, 2), "1.");
}

TEST_F(GameFeelTest, APressThatStartsNothingWherePressedIsAnswered) {
  struct Case {
    const char* level;
    glm::vec2 press;
    bool shapeOnTheLine;
    cupful::PressAnswer answer;  // what every starter answers
  };
  const Case cases[] = {{"Level4", at(0.5f, 0.35f), false, cupful::PressAnswer::OutsideCircle},   // between the circles
                        {"Level1", at(0.05f, 0.2f), false, cupful::PressAnswer::SpawnedAtCentre},  // beside the lone circle
                        {"Level1", at(0.5f, 0.35f), true, cupful::PressAnswer::FillLineBusy}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    enter(c.level);
    if (c.shapeOnTheLine) {
      putAShapeOnTheLine();
      while (eng.scene().find<cupful::CheckFullLine>()->ShapesNumber() == 0) eng.frame();
    }
    std::vector<cupful::PressAnswer> answers;
    for (cupful::ShapeSpawnStarter* s : eng.scene().findAll<cupful::ShapeSpawnStarter>())
      s->PressAnswered.subscribe([&answers](cupful::PressAnswer a) { answers.push_back(a); });
    runFor(0.3);
    hold(c.press, 0, 0);
    EXPECT_EQ(answers, std::vector<cupful::PressAnswer>(answers.size(), c.answer));
    EXPECT_FALSE(answers.empty());
    // The ring went to the press point.
    const glm::vec3 ring = object("pressMarker").transform().position();
    const glm::vec3 pressed = eng.scene().findAll<cupful::ShapeSpawnStarter>().front()->PressPoint().value();
    EXPECT_NEAR(ring.x, pressed.x, 1e-3);
    EXPECT_NEAR(ring.y, pressed.y, 1e-3);
  }
}

TEST_F(GameFeelTest, TheWinWindowsButtonsStayCentredWhenNextIsGone) {
  const int last = cupful::LevelsData::Instance()->levelsNumber;  // the endless button instead of Next
  for (int level : {4, last}) {
    SCOPED_TRACE(level);
    enter("Level" + std::to_string(level));
    eng.scene().find<cupful::GameStateMachine>()->CurrentState(GameState::Win);
    runFor(1.5);
    const auto* ui = eng.get<engine::UISystem>();
    const std::optional<glm::vec2> menu = ui->centerOf("WinMenuButton");
    ASSERT_TRUE(menu);
    const std::optional<glm::vec2> next = ui->centerOf("NextButton");
    const std::optional<glm::vec2> endless = ui->centerOf("EndlessButton");
    EXPECT_EQ(next.has_value(), level == 4);
    EXPECT_EQ(endless.has_value(), level == last);
    const std::optional<glm::vec2> other = next ? next : endless;
    ASSERT_TRUE(other);
    EXPECT_NEAR((menu->x + other->x) / 2, 270, 1);
  }
}

// The same through a real window (the offscreen video driver stands in for a display): SDL's
// Escape key pauses, and a click on the pause button under the open pause panel does nothing.
TEST(GameFeelWindowTest, EscapeAndAModalPanelInAWindow) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
#if defined(__SANITIZE_ADDRESS__)
  __lsan::ScopedDisabler notOurs;  // the offscreen GL stack keeps memory until it unloads
#endif
  engine::Engine eng{std::make_unique<engine::FixedClock>(1.0 / 60)};
  eng.add(engine::PrefStore::openInMemory());
  installGame(eng, false);
  std::string error;
  ASSERT_TRUE(eng.loadSceneNow("Level1", &error)) << error;
  auto machine = [&] { return eng.scene().find<cupful::GameStateMachine>(); };
  auto frames = [&](int n) {
    for (int i = 0; i < n; ++i) eng.frame(true);
  };
  auto push = [](SDL_Event e) { SDL_PushEvent(&e); };
  auto key = [&](SDL_Keycode k) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = k;
    push(e);
  };
  auto clickAt = [&](glm::vec2 at) {
    for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
      SDL_Event e{};
      e.type = type;
      e.button.button = SDL_BUTTON_LEFT;
      e.button.x = static_cast<int>(at.x);
      e.button.y = static_cast<int>(at.y);
      push(e);
      frames(1);
    }
  };
  frames(3);
  ASSERT_EQ(machine()->CurrentState(), GameState::Running);
  const std::optional<glm::vec2> pauseButton = eng.get<engine::UISystem>()->centerOf("PauseButton");
  ASSERT_TRUE(pauseButton);
  key(SDLK_ESCAPE);
  frames(1);
  EXPECT_EQ(machine()->CurrentState(), GameState::Pause);
  EXPECT_TRUE(eng.scene().findObject("PausePanel")->activeSelf());
  key(SDLK_AC_BACK);  // a phone's back button: the panel's back is Resume
  frames(1);
  EXPECT_EQ(machine()->CurrentState(), GameState::Running);
  clickAt(*pauseButton);
  EXPECT_EQ(machine()->CurrentState(), GameState::Pause);
  clickAt(*pauseButton);  // under the open panel: taken by the panel
  frames(1);
  EXPECT_EQ(machine()->CurrentState(), GameState::Pause);
  EXPECT_TRUE(eng.scene().findObject("PausePanel")->activeSelf());
  clickAt(*eng.get<engine::UISystem>()->centerOf("ResumeButton"));
  EXPECT_EQ(machine()->CurrentState(), GameState::Running);
  eng.shutdown();
}
