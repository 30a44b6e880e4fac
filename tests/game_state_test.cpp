/*
 * Checks the rules of the game state machine: which writes it accepts, in what order it tells its
 * listeners, and what it logs on a refusal. The fixture puts a machine and a listener in one
 * engine, and both the listener's handlers and the machine's events append to a shared journal. A
 * test writes states through CurrentState and compares the journal with an exact sequence, so a
 * missing, doubled or swapped call fails it. Refusals are looked up in the engine's log, which is
 * shared by the whole process and so is cleared before use.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/game_state_machine.h"
#include "platform/log/log.h"
#include "platform/scene/engine.h"

using cupful::GameState;
using cupful::GameStateMachine;
using testing::ElementsAre;

namespace {

// Writes every handler call into a journal.
struct Probe : cupful::GameStateListener {
  // Borrowed from the test, so it must outlive any state change the probe hears.
  std::vector<std::string>* journal;
  explicit Probe(std::vector<std::string>* j) : journal(j) {}
  void OnGameRun() override { journal->push_back("run"); }
  void OnGamePause() override { journal->push_back("pause"); }
  void OnGameWin() override { journal->push_back("win"); }
  void OnGameLose() override { journal->push_back("lose"); }
  void OnPostgame() override { journal->push_back("post"); }
  void OnStateChange() override {
    // Reads the state back from the machine, so the entry also proves the new state was stored
    // before listeners were told.
    journal->push_back(std::string("change:") + cupful::gameStateName(gameStateMachine()->CurrentState()));
  }
};

struct StateTest : ::testing::Test {
  engine::Engine eng;
  std::vector<std::string> journal;
  // Members initialise in declaration order, so the engine must stay above the two pointers made
  // from it.
  GameStateMachine* machine = &eng.scene().createObject("machine").addComponent<GameStateMachine>();
  Probe* probe = &eng.scene().createObject("probe").addComponent<Probe>(&journal);
  StateTest() {
    machine->Win.subscribe([this] { journal.push_back("event:Win"); });
    machine->Lose.subscribe([this] { journal.push_back("event:Lose"); });
    machine->Postgame.subscribe([this] { journal.push_back("event:Postgame"); });
    engine::Log::clear();
  }
  bool logged(const std::string& text) {
    // The whole line must match; a longer message containing the text doesn't count.
    for (auto& l : engine::Log::lines())
      if (l.text == text) return true;
    return false;
  }
};

}  // namespace

TEST_F(StateTest, TransitionsRaiseStateChangedBeforeTheirOwnEvent) {
  EXPECT_EQ(machine->CurrentState(), GameState::Pregame);
  machine->CurrentState(GameState::Running);
  machine->CurrentState(GameState::Pause);
  machine->CurrentState(GameState::Win);
  machine->CurrentState(GameState::Postgame);
  machine->CurrentState(GameState::Lose);  // allowed after Postgame
  EXPECT_THAT(journal, ElementsAre("run", "change:Running", "pause", "change:Pause", "win", "change:Win", "event:Win",
                                   "post", "change:Postgame", "event:Postgame", "lose", "change:Lose", "event:Lose"));
}

TEST_F(StateTest, RefusedWritesChangeNothingAndLogWhy) {
  struct Case {
    GameState first, refused;
    const char* line;
  };
  const Case cases[] = {
      {GameState::Win, GameState::Lose, "We can`t lose after the win"},
      {GameState::Lose, GameState::Win, "We can`t lose after the win"},
      {GameState::Running, GameState::Running, "The same state was set up: Running"},
  };
  for (const Case& c : cases) {
    // A fresh machine per case, since a won or lost one would refuse the next case's first write.
    engine::Engine local;
    auto& m = local.scene().createObject("m").addComponent<GameStateMachine>();
    int changes = 0;
    m.StateChanged.subscribe([&](GameState) { ++changes; });
    m.CurrentState(c.first);
    engine::Log::clear();
    m.CurrentState(c.refused);
    EXPECT_EQ(m.CurrentState(), c.first);
    // The accepted first write raised the one change; a refused write that still notified would
    // make it 2.
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(logged(c.line)) << c.line;
  }
}

TEST_F(StateTest, NestedWriteRunsWholeBeforeTheOuterRaiseGoesOn) {
  std::vector<std::string> order;
  machine->StateChanged.subscribe([&](GameState s) {
    order.push_back(std::string("first:") + cupful::gameStateName(s));
    // Writes from inside the raise of Win: both subscribers hear Postgame before the second hears
    // Win, by when the machine already reads Postgame.
    if (s == GameState::Win) machine->CurrentState(GameState::Postgame);
  });
  machine->StateChanged.subscribe([&](GameState s) {
    order.push_back(std::string("second:") + cupful::gameStateName(s) + "/now:" +
                    cupful::gameStateName(machine->CurrentState()));
  });
  machine->CurrentState(GameState::Win);
  EXPECT_THAT(order, ElementsAre("first:Win", "first:Postgame", "second:Postgame/now:Postgame",
                                 "second:Win/now:Postgame"));
}

TEST_F(StateTest, ListenerIsSubscribedOnceWhileEnabledAndDeafWhileDisabled) {
  probe->setEnabled(false);
  machine->CurrentState(GameState::Running);
  probe->setEnabled(true);
  probe->setEnabled(false);
  // Enabling twice must not subscribe twice, or Pause would be journaled double; the Running
  // missed while disabled isn't replayed.
  probe->setEnabled(true);
  machine->CurrentState(GameState::Pause);
  EXPECT_THAT(journal, ElementsAre("pause", "change:Pause"));
}

TEST_F(StateTest, ListenerWithoutMachineIsInert) {
  engine::Engine empty;
  std::vector<std::string> j;
  auto& p = empty.scene().createObject("p").addComponent<Probe>(&j);
  p.setEnabled(false);
  p.setEnabled(true);
  empty.frame();
  EXPECT_TRUE(j.empty());
}
