#pragma once
/// @file
/// A small test harness that runs inside a scene: TestManager counts created, passed and failed
/// tests and logs each result; TestManagerLogger shows the counts; CoreTests, RandomTests and
/// AwakeTest create and settle their tests within the scene's first frame.

#include <memory>
#include <string>

#include "platform/scene/component.h"
#include "platform/scene/event.h"
#include "platform/scene/handle.h"

namespace engine {
class Text;
}

namespace cupful {

/// One test: reports its result through IsSuccess. Made by TestManager::CreateTest.
class Test {
 public:
  /// Raised with the result at each report.
  engine::Event<bool> Completed;
  /// Reports a result; every assignment is one report (a test reported twice counts twice).
  void IsSuccess(bool value) { Completed.raise(value); }
};

/// The scene's test counter. Results are logged as coloured lines of the log console's markup.
class TestManager : public engine::Component {
 public:
  int Passed() const { return passed_; }
  int Failed() const { return failed_; }
  int TestNumber() const { return testNumber_; }
  /// Raised after any of the three counts changes.
  engine::Event<> NumbersChanged;

  /// Counts a new test and returns it; its results are logged under `description`. The test
  /// counts as created even when it never reports. The manager keeps listening only while it
  /// lives: a result reported after it is gone is not counted.
  std::shared_ptr<Test> CreateTest(const std::string& description = "");

  /// Logs "SCENE FINISH" (at the latest when the scene is left).
  void onDisable() override;

 private:
  void Report(bool result, const std::string& description);
  int passed_ = 0;
  int failed_ = 0;
  int testNumber_ = 0;
};

/// Shows the scene's counts in two texts: "Passed: p / n" always, "Failed: f / n" only when
/// something failed (its object is hidden otherwise).
class TestManagerLogger : public engine::Component {
 public:
  /// The text of the passed count (authored).
  engine::Ref<engine::Text> passedText;
  /// The text of the failed count (authored); its object is hidden while nothing failed.
  engine::Ref<engine::Text> failedText;

  void onEnable() override;
  void onDisable() override;
  /// Refreshes both texts from the counts.
  void Log();

 private:
  engine::Ref<TestManager> testManager;
  engine::SubscriptionToken token_ = 0;
};

/// On its first frame: checks that GameData is there, and that the scene's state machine
/// announces a change to Win (it drives the machine to Win, then to Running).
class CoreTests : public engine::Component {
 public:
  void awake() override;
  void start() override;

 private:
  engine::Ref<TestManager> testManager;
  bool sawStateChange_ = false;
};

/// On its first frame: one passing assertion, then ten random integers 0..5 in the log.
class RandomTests : public engine::Component {
 public:
  void awake() override;
  void start() override;
  /// Creates one test and reports `value` for it.
  void Assertion(bool value);

 private:
  engine::Ref<TestManager> testManager;
};

/// Checks that the creation step runs before the first frame, at every scene load.
class AwakeTest : public engine::Component {
 public:
  void awake() override;
  void start() override;

 private:
  engine::Ref<TestManager> testManager;
  std::shared_ptr<Test> awakeTest;
  bool isInited = false;
};

}  // namespace cupful
