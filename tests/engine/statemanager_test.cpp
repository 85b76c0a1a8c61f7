// The state manager's scenarios: first entry, queued commands, due times, stack operations and
// termination, each checked against the journal of every state call and the log.
#include "recordingstate.h"
#include "tests/support/logcapture.h"

#include "engine/statemanager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace
{

// One manager, its states and the journal they share. Update() leaves a marker in the journal so
// each frame's calls read as one block.
struct Harness
{
    // Shared by every registered state and by the harness's own markers, so its order is the order
    // of all calls.
    Journal journal;
    // Declared after journal so it is destroyed first: the states it deletes still write their "~"
    // entries into a live journal.
    std::unique_ptr<StateManager> manager = std::make_unique<StateManager>();
    // Lookup only; the expected journals show the manager deleting every state it took.
    std::map<std::string, RecordingState*> states;

    // Every scenario starts from an initialized manager, since a terminated one refuses
    // registration.
    Harness() { manager->Initialize(); }

    // Returns the new state so a scenario can attach an action with On in the same expression.
    RecordingState* Register(const std::string& name)
    {
        auto* state = new RecordingState(&journal, name);
        states[name] = state;
        manager->RegisterState(name, state);
        return state;
    }
    // at throws on a name never registered, so a misspelt name fails the scenario instead of
    // journalling nothing.
    RecordingState* operator[](const std::string& name) { return states.at(name); }
    void Update(float dt)
    {
        // The marker goes in before the manager runs, so the frame's calls follow it.
        journal.push_back("-- update " + RecordingState::Number(dt));
        manager->Update(dt);
    }
    // Ends the manager now, so its calls land in the journal before the check.
    void End()
    {
        journal.push_back("-- end");
        // Runs the manager's destructor now; its OnExit and "~" entries land after the "-- end"
        // marker.
        manager.reset();
    }
};

// One row: name labels failures, script drives a fresh harness, calls is the whole expected
// journal, log the expected log lines without line ends.
struct Scenario
{
    const char* name;
    std::function<void(Harness&)> script;
    Journal calls;
    std::vector<std::string> log;
};

// Pushes C over B over A with three updates, leaving A, B, C stacked.
void StackThree(Harness& h)
{
    h.Register("A");
    h.Register("B");
    h.Register("C");
    // The first update enters A and puts the clock at 0; both pushes then apply in the second
    // update, top last.
    h.Update(0);
    h.manager->PushState("B", 0, false);
    h.manager->PushState("C", 0, false);
    h.Update(0);
    // Cleared so the scenario checks only what follows the setup.
    h.journal.clear();
}

// A switch to B with a 0.5 s delay queued at a clock of 20 000 s, then frames of the given length:
// the switch must wait until the last of them, which is journalled alone.
void HalfSecondLate(Harness& h, float frame, int frames)
{
    h.Register("A");
    h.Register("B");
    // The clock stands at 20000 and the switch is due at 20000.5.
    h.Update(20000);
    h.manager->SwitchState("B", 0.5f, false);
    // Runs frames - 1 unmarked frames; at 20000 a float steps by 1/512, so a float clock adding
    // 0.001 each frame would gain 0.001953125 per frame and be due after 256 frames, not 500.
    for (int i = 1; i < frames; ++i)
    {
        h.manager->Update(frame);
    }
    EXPECT_EQ(h.manager->GetCurrentStateName(), "A") << "due before frame " << frames;
    // Only the last frame is journalled, so the switch must land in exactly that one.
    h.journal.clear();
    h.Update(frame);
}

// Each row runs on a new harness and log file, so no state or clock carries over.
const Scenario scenarios[] = {
    {"first update enters the first state once",
     [](Harness& h)
     {
         h.Register("A");
         // The first update enters A with "invalid state" as its previous name; the second does
         // not enter it again.
         h.Update(0.5f);
         h.Update(0.25f);
     },
     {"-- update 0.5", "A.OnEnter(invalid state)", "A.Update(0.5)", "-- update 0.25",
      "A.Update(0.25)"},
     {}},

    {"registering a second state keeps the first current",
     [](Harness& h)
     {
         h.Register("A");
         h.Register("B");
         h.Update(1);
         EXPECT_EQ(h.manager->GetCurrentStateName(), "A");
     },
     {"-- update 1", "A.OnEnter(invalid state)", "A.Update(1)"},
     {}},

    {"switch queued before the first update applies after the first entry",
     [](Harness& h)
     {
         h.Register("A");
         h.Register("B");
         // The switch waits in the queue until A has been entered, so A exits at once and only B
         // is updated.
         h.manager->SwitchState("B", 0, false);
         h.Update(0.1f);
     },
     {"-- update 0.1", "A.OnEnter(invalid state)", "A.OnExit(B)", "B.OnEnter(A)", "B.Update(0.1)"},
     {}},

    {"switch from an update applies next frame, also with dt 0",
     [](Harness& h)
     {
         // A's Update queues the switch mid-frame; it applies at the start of the next frame even
         // when that frame adds no time.
         h.Register("A")->On("Update", [&h] { h.manager->SwitchState("B", 0, false); });
         h.Register("B");
         h.Update(0.1f);
         // Replaces A's action so it queues nothing more.
         h["A"]->On("Update", [] {});
         h.Update(0);
         h.Update(0.1f);
     },
     {"-- update 0.1", "A.OnEnter(invalid state)", "A.Update(0.1)", "-- update 0", "A.OnExit(B)",
      "B.OnEnter(A)", "B.Update(0)", "-- update 0.1", "B.Update(0.1)"},
     {}},

    {"delay 2 at clock 10 applies once the clock reaches 12",
     [](Harness& h)
     {
         h.Register("A");
         h.Register("B");
         h.Update(10);
         // Due at clock 12: after 1.5 the clock is 11.5, not due; after 0.5 it is exactly 12, and
         // a command exactly due applies.
         h.manager->SwitchState("B", 2, false);
         h.Update(1.5f);
         h.Update(0.5f);
     },
     {"-- update 10", "A.OnEnter(invalid state)", "A.Update(10)", "-- update 1.5", "A.Update(1.5)",
      "-- update 0.5", "A.OnExit(B)", "B.OnEnter(A)", "B.Update(0.5)"},
     {}},

    {"head of the line holds a due command behind one not due",
     [](Harness& h)
     {
         h.Register("A");
         h.Register("B");
         h.Register("C");
         h.Update(0);
         // The switch to B is due at 5 and the one to C at 0, but C waits behind B: nothing
         // applies at clock 4, and both apply in order at clock 5.
         h.manager->SwitchState("B", 5, false);
         h.manager->SwitchState("C", 0, false);
         h.Update(4);
         h.Update(1);
     },
     {"-- update 0", "A.OnEnter(invalid state)", "A.Update(0)", "-- update 4", "A.Update(4)",
      "-- update 1", "A.OnExit(B)", "B.OnEnter(A)", "B.OnExit(C)", "C.OnEnter(B)", "C.Update(1)"},
     {}},

    {"clearQueue drops due and waiting commands before queueing its own",
     [](Harness& h)
     {
         h.Register("A");
         h.Register("B");
         h.Register("C");
         h.manager->SwitchState("B", 0, false);
         h.manager->PushState("B", 9, false);
         // clearQueue drops the due switch to B and the push waiting 9 s, leaving only the switch
         // to C.
         h.manager->SwitchState("C", 0, true);
         h.Update(0);
         EXPECT_FALSE(h.manager->HasPendingCommands());
     },
     {"-- update 0", "A.OnEnter(invalid state)", "A.OnExit(C)", "C.OnEnter(A)", "C.Update(0)"},
     {}},

    {"push pauses the covered state and both update, top first; pop resumes",
     [](Harness& h)
     {
         h.Register("A");
         h.Register("B");
         h.Update(0);
         h.manager->PushState("B", 0, false);
         h.Update(1);
         EXPECT_EQ(h.manager->GetStateCount(), 2u);
         // Pops one state; B stays registered, as the GetState check after the update shows.
         h.manager->PopState(1, 0, false);
         h.Update(2);
         EXPECT_NE(h.manager->GetState("B"), nullptr);
     },
     {"-- update 0", "A.OnEnter(invalid state)", "A.Update(0)", "-- update 1", "A.OnPause(B)",
      "B.OnEnter(A)", "B.Update(1)", "A.Update(1)", "-- update 2", "B.OnExit(A)", "A.OnResume(B)",
      "A.Update(2)"},
     {}},

    {"pop-all unwinds to the bottom state in one update",
     [](Harness& h)
     {
         StackThree(h);
         // The first pop-all unwinds C and B in one update; the second, with only A left, is
         // dropped with no log line.
         h.manager->PopAllStates(0, false);
         h.Update(1);
         h.manager->PopAllStates(0, false);
         h.Update(1);
     },
     {"-- update 1", "C.OnExit(B)", "B.OnResume(C)", "B.OnExit(A)", "A.OnResume(B)", "A.Update(1)",
      "-- update 1", "A.Update(1)"},
     {}},

    {"PopState(3, 1) at clock 4 pops three at clock 5",
     [](Harness& h)
     {
         StackThree(h);
         // D is registered after A has already been entered, then pushed over C; the update of 4
         // puts the clock at 4.
         h.Register("D");
         h.manager->PushState("D", 0, false);
         h.Update(4);
         h.journal.clear();
         // Due at 5: at 4.5 all four states update top first; at 5 D, C and B are popped in turn.
         h.manager->PopState(3, 1, false);
         h.Update(0.5f);
         h.Update(0.5f);
     },
     {"-- update 0.5", "D.Update(0.5)", "C.Update(0.5)", "B.Update(0.5)", "A.Update(0.5)",
      "-- update 0.5", "D.OnExit(C)", "C.OnResume(D)", "C.OnExit(B)", "B.OnResume(C)",
      "B.OnExit(A)", "A.OnResume(B)", "A.Update(0.5)"},
     {}},

    {"refused pushes, switches and last pops are dropped from the queue",
     [](Harness& h)
     {
         h.Register("A");
         // Every command here is refused when applied, after A has been entered: pushing or
         // switching to the state on top, and popping the last state. A pop-all with one state is
         // dropped without a log line, so three errors are expected.
         h.manager->PushState("A", 0, false);
         h.manager->SwitchState("A", 0, false);
         h.manager->PopState(1, 0, false);
         h.manager->PopAllStates(0, false);
         h.Update(0);
         EXPECT_FALSE(h.manager->HasPendingCommands());
         EXPECT_EQ(h.manager->GetStateCount(), 1u);
     },
     {"-- update 0", "A.OnEnter(invalid state)", "A.Update(0)"},
     {"!!Error: StateManager - cannot push duplicate state",
      "!!Error: StateManager - cannot switch to duplicate state",
      "!!Error: StateManager - cannot pop the last state"}},

    {"a duplicate name is refused and the first state stays",
     [](Harness& h)
     {
         h.Register("A");
         Journal spare;
         // Journals into a separate journal, so its destructor at the end of the script leaves the
         // harness journal untouched.
         RecordingState duplicate(&spare, "A");
         EXPECT_FALSE(h.manager->RegisterState("A", &duplicate));
         h.Update(0);
     },
     {"-- update 0", "A.OnEnter(invalid state)", "A.Update(0)"},
     {"!!Error: StateManager - Can't register state, state name is already used"}},

    {"a name lower in the stack may be pushed again",
     [](Harness& h)
     {
         h.Register("A");
         h.Register("B");
         h.Update(0);
         // The stack becomes A, B, A; the update reaches every entry top first, so A is updated
         // twice.
         h.manager->PushState("B", 0, false);
         h.manager->PushState("A", 0, false);
         h.Update(1);
     },
     {"-- update 0", "A.OnEnter(invalid state)", "A.Update(0)", "-- update 1", "A.OnPause(B)",
      "B.OnEnter(A)", "B.OnPause(A)", "A.OnEnter(B)", "A.Update(1)", "B.Update(1)", "A.Update(1)"},
     {}},

    {"a command queued by a handler applies in the same update, after those before it",
     [](Harness& h)
     {
         h.Register("A");
         // B's entry queues a switch to C behind the pending push of A, so A is pushed over B
         // first and then replaced by C; B stays paused beneath and is updated after C.
         h.Register("B")->On("OnEnter", [&h] { h.manager->SwitchState("C", 0, false); });
         h.Register("C");
         h.manager->SwitchState("B", 0, false);
         h.manager->PushState("A", 0, false);
         h.Update(0);
     },
     {"-- update 0", "A.OnEnter(invalid state)", "A.OnExit(B)", "B.OnEnter(A)", "B.OnPause(A)",
      "A.OnEnter(B)", "A.OnExit(C)", "C.OnEnter(A)", "C.Update(0)", "B.Update(0)"},
     {}},

    {"clearQueue from a handler keeps what it queues and stops nothing else",
     [](Harness& h)
     {
         h.Register("A");
         // With clearQueue, B's entry drops the pending switch to A but keeps its own switch to C,
         // which still applies in this update.
         h.Register("B")->On("OnEnter", [&h] { h.manager->SwitchState("C", 0, true); });
         h.Register("C");
         h.manager->SwitchState("B", 0, false);
         h.manager->SwitchState("A", 0, false);
         h.Update(0);
         EXPECT_FALSE(h.manager->HasPendingCommands());
     },
     {"-- update 0", "A.OnEnter(invalid state)", "A.OnExit(B)", "B.OnEnter(A)", "B.OnExit(C)",
      "C.OnEnter(B)", "C.Update(0)"},
     {}},

    {"NaN never makes a command due; a negative dt moves the clock back",
     [](Harness& h)
     {
         h.Register("A");
         h.Register("B");
         h.Update(1);
         // Due at clock 1; -0.5 moves the clock to 0.5, short of 1. NaN then makes the clock NaN,
         // and NaN + 0.5 stays NaN, so no comparison makes the switch due.
         h.manager->SwitchState("B", 0, false);
         h.Update(-0.5f);
         h.Update(NAN);
         h.Update(0.5f);
     },
     {"-- update 1", "A.OnEnter(invalid state)", "A.Update(1)", "-- update -0.5", "A.Update(-0.5)",
      "-- update nan", "A.Update(nan)", "-- update 0.5", "A.Update(0.5)"},
     {}},

    {"a 0.5 s delay at a clock of 20000 s with 1 ms frames is due after 500 frames",
     [](Harness& h) { HalfSecondLate(h, 0.001f, 500); },
     {"-- update 0.001", "A.OnExit(B)", "B.OnEnter(A)", "B.Update(0.001)"},
     {}},

    {"looking up an unknown name leaves the registry as it was",
     [](Harness& h)
     {
         // The lookup returns null and writes no log line; that Typo can be registered later shows
         // it added no entry.
         EXPECT_EQ(h.manager->GetState("Typo"), nullptr);
         h.Register("A");
         h.Update(0);
         h.Register("Typo");
         EXPECT_NE(h.manager->GetState("Typo"), nullptr);
     },
     {"-- update 0", "A.OnEnter(invalid state)", "A.Update(0)"},
     {}},

    {"terminate before the first update exits nobody",
     [](Harness& h)
     {
         h.Register("A");
         h.Register("B");
         // Nothing was entered, so no state gets OnExit; both are only deleted.
         h.End();
     },
     {"-- end", "A.~", "B.~"},
     {}},

    {"a first state registered after an empty first update is entered before any other call",
     [](Harness& h)
     {
         // The first update, with nothing registered, enters nobody; A is entered by the next
         // update instead.
         h.Update(0.1f);
         h.Register("A");
         h.Register("B");
         h.Update(0.1f);
         h.manager->PushState("B", 0, false);
         h.Update(0.1f);
         h.manager->PopState(1, 0, false);
         h.Update(0.1f);
         // Termination exits only A, the one state still stacked, with "invalid state" as the next
         // name.
         h.End();
     },
     {"-- update 0.1", "-- update 0.1", "A.OnEnter(invalid state)", "A.Update(0.1)",
      "-- update 0.1", "A.OnPause(B)", "B.OnEnter(A)", "B.Update(0.1)", "A.Update(0.1)",
      "-- update 0.1", "B.OnExit(A)", "A.OnResume(B)", "A.Update(0.1)", "-- end",
      "A.OnExit(invalid state)", "A.~", "B.~"},
     {}},

    {"a switch queued after an empty first update follows the first state's entry",
     [](Harness& h)
     {
         h.Update(0);
         h.Register("A");
         h.Register("B");
         // Queued before A's entry, the switch applies right after it in the same update.
         h.manager->SwitchState("B", 0, false);
         h.Update(0);
         h.End();
     },
     {"-- update 0", "-- update 0", "A.OnEnter(invalid state)", "A.OnExit(B)", "B.OnEnter(A)",
      "B.Update(0)", "-- end", "B.OnExit(invalid state)", "A.~", "B.~"},
     {}},

    {"terminate exits the stack top down, then deletes every state by name",
     [](Harness& h)
     {
         // Registered as C, A, B, deleted as A, B, C, which is name order; the stack B over C is
         // exited top down first.
         h.Register("C");
         h.Register("A");
         h.Register("B");
         h.Update(0);
         h.manager->PushState("B", 0, false);
         h.Update(0);
         h.journal.clear();
         h.End();
     },
     {"-- end", "B.OnExit(invalid state)", "C.OnExit(invalid state)", "A.~", "B.~", "C.~"},
     {}},
};

TEST(StateManager, Scenarios)
{
    for (const Scenario& scenario : scenarios)
    {
        // Labels every failure below with the scenario's name.
        SCOPED_TRACE(scenario.name);
        // Declared before the harness so the log stays open while the manager is destroyed.
        LogCapture capture;
        Harness harness;
        scenario.script(harness);
        EXPECT_EQ(harness.journal, scenario.calls);
        EXPECT_EQ(capture.Lines(), scenario.log);
        // Drops the non-owning pointers before the harness and its manager go.
        harness.states.clear();
    }
}

TEST(StateManager, TerminatedManagerRefusesUntilInitializedAgain)
{
    LogCapture capture;
    Journal journal;
    StateManager manager;
    manager.Initialize();
    // Terminate leaves the manager refusing registration with a warning; the state is not taken.
    manager.Terminate();
    auto* state = new RecordingState(&journal, "A");
    EXPECT_FALSE(manager.RegisterState("A", state));
    // A second Terminate warns as if never initialized.
    manager.Terminate();
    manager.Initialize();
    // After Initialize again, registration succeeds and the first state registered is current at
    // once, before any update.
    EXPECT_TRUE(manager.RegisterState("A", state));
    EXPECT_EQ(manager.GetCurrentStateName(), "A");
    EXPECT_EQ(capture.Lines(),
              (std::vector<std::string>{
                  "Warning: StateManager - Can't register state before initialized",
                  "Warning: StateManager - Can't terminate before initialized",
              }));
}

TEST(StateManager, EmptyStackQueriesAnswerNothing)
{
    LogCapture capture;
    StateManager manager;
    manager.Initialize();
    // An empty stack answers an empty name and a null state, each with its own error line.
    EXPECT_EQ(manager.GetCurrentStateName(), "");
    EXPECT_EQ(manager.GetCurrentState(), nullptr);
    EXPECT_EQ(capture.Lines(),
              (std::vector<std::string>{
                  "!!Error: StateManager - Can't get state as there is no current state",
                  "!!Error: StateManager - Can't get current state class as there is no current "
                  "state",
              }));
}

// Limits the program never reaches: the manager refuses and calls no missing state.
TEST(StateManager, CommandsThatNeedAMissingStateAreRefused)
{
    LogCapture capture;
    Journal journal;
    StateManager manager;
    manager.Initialize();
    manager.PushState("A", 0, false);
    // With nothing to enter, this update logs the first two lines and drops the push.
    manager.Update(0); // first update with nothing registered
    manager.RegisterState("A", new RecordingState(&journal, "A"));
    manager.SwitchState("nobody", 0, false);
    manager.PushState("nobody", 0, false);
    manager.PopState(1, 0, false);
    // Switch and push to an unregistered name and popping the only state are each refused with one
    // line, while A is entered and updated.
    manager.Update(0);
    EXPECT_EQ(manager.GetCurrentStateName(), "A");
    EXPECT_EQ(journal, (Journal{"A.OnEnter(invalid state)", "A.Update(0)"}));
    EXPECT_EQ(capture.Lines(),
              (std::vector<std::string>{
                  "!!Error: StateManager - Can't get state as there is no current state",
                  "!!Error: StateManager - cannot push without a current state",
                  "!!Error: StateManager - cannot switch to unregistered state",
                  "!!Error: StateManager - cannot push unregistered state",
                  "!!Error: StateManager - cannot pop the last state",
              }));
}

} // namespace
