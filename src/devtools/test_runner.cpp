/*
 * Runs small tests inside a live scene and shows their tally. A test component finds the scene's
 * TestManager in awake, asks it for a Test and reports through IsSuccess. The Completed event
 * carries the result back to the manager, which logs it, counts it and raises NumbersChanged, and
 * the logger redraws its texts on that. A test component that found no manager only warns and runs
 * no tests.
 */
#include "devtools/test_runner.h"

#include "core/game_state_machine.h"
#include "levels/game_data.h"
#include "platform/log/log.h"
#include "platform/scene/scene.h"
#include "platform/scene/scene_object.h"
#include "platform/ui/graphic.h"
#include "util/math_utils.h"

namespace cupful {

namespace {

// The scene's TestManager; a test component without one says so (its tests are not run).
TestManager* findManager(engine::Component& c, const char* who) {
  TestManager* m = c.scene().find<TestManager>();
  if (!m) engine::Log::warning(std::string(who) + " on '" + c.gameObject().name() + "': the scene has no TestManager");
  return m;
}

}  // namespace

std::shared_ptr<Test> TestManager::CreateTest(const std::string& description) {
  // Counted at creation, so a test that has not reported yet is in the total but in neither result
  // count.
  ++testNumber_;
  NumbersChanged.raise();
  auto test = std::make_shared<Test>();
  test->Completed.subscribe(this, [this, description](bool result) { Report(result, description); });
  return test;
}

void TestManager::Report(bool result, const std::string& description) {
  if (result) {
    engine::Log::info("<color=green> Passed: " + description + "</color>");
    ++passed_;
  } else {
    engine::Log::info("<color=red> Failed: " + description + "</color>");
    ++failed_;
  }
  NumbersChanged.raise();
}

void TestManager::onDisable() { engine::Log::info("<color=darkblue>SCENE FINISH</color>"); }

void TestManagerLogger::onEnable() {
  testManager = scene().find<TestManager>();
  if (!testManager) {
    engine::Log::warning("TestManagerLogger on '" + gameObject().name() + "': the scene has no TestManager");
    return;
  }
  token_ = testManager->NumbersChanged.subscribe(this, [this] { Log(); });
  // Changes raised before this subscription were missed, so the texts are filled once from the
  // current counts.
  Log();
}

void TestManagerLogger::onDisable() {
  if (testManager) testManager->NumbersChanged.unsubscribe(token_);
  token_ = 0;
}

void TestManagerLogger::Log() {
  if (!testManager) return;
  const std::string total = std::to_string(testManager->TestNumber());
  if (passedText) passedText->text = "Passed: " + std::to_string(testManager->Passed()) + " / " + total;
  if (!failedText) return;
  const bool anyFailed = testManager->Failed() > 0;
  failedText->gameObject().setActive(anyFailed);
  if (anyFailed) failedText->text = "Failed: " + std::to_string(testManager->Failed()) + " / " + total;
}

void CoreTests::awake() { testManager = findManager(*this, "CoreTests"); }

void CoreTests::start() {
  if (!testManager) return;
  const GameData* data = GameData::Instance();
  testManager->CreateTest("GameData exists")->IsSuccess(data && data->defaultFixedDeltaTime > -1);

  // The handler below copies this pointer, which keeps the test alive after start has returned.
  auto machineTest = testManager->CreateTest("GameStateMachine works");
  GameStateMachine* machine = scene().find<GameStateMachine>();
  if (!machine) {
    engine::Log::warning("CoreTests on '" + gameObject().name() + "': the scene has no GameStateMachine");
    machineTest->IsSuccess(false);
    return;
  }
  // Only the first change settles the test; the handler stays subscribed and ignores the rest.
  machine->StateChanged.subscribe(this, [this, machineTest](GameState state) {
    if (sawStateChange_) return;
    sawStateChange_ = true;
    machineTest->IsSuccess(state == GameState::Win);
  });
  // The order decides the result: the change to Win reaches the handler first and passes the test,
  // and the change to Running then stops at the sawStateChange_ check. The other way round,
  // Running would settle the test as failed.
  machine->CurrentState(GameState::Win);
  machine->CurrentState(GameState::Running);
}

void RandomTests::awake() { testManager = findManager(*this, "RandomTests"); }

void RandomTests::start() {
  if (!testManager) return;
  Assertion(true);
  for (int i = 0; i < 10; ++i) engine::Log::info(std::to_string(MathUtils::Random(0, 5)));
}

void RandomTests::Assertion(bool value) {
  if (testManager) testManager->CreateTest()->IsSuccess(value);
}

void AwakeTest::awake() {
  testManager = findManager(*this, "AwakeTest");
  if (!testManager) return;
  awakeTest = testManager->CreateTest("The creation step runs at every scene load");
  isInited = true;
}

void AwakeTest::start() {
  // No test exists when awake found no manager, and then nothing is reported.
  if (awakeTest) awakeTest->IsSuccess(isInited);
}

}  // namespace cupful
