// The engine's state machine: registered states by name, a stack of active ones, and a queue of
// state changes that take effect when due on the manager's own clock.
#pragma once

#include "engine/ibasestate.h"

#include <deque>
#include <map>
#include <string>
#include <vector>

// Passed as the other state's name where there is none.
extern const std::string InvalidStateName;

// One thread. Nothing changes when asked for: the queueing operations only append commands, and
// Update applies the due ones at its start, then updates every stacked state from the top down.
class StateManager
{
public:
    enum GSCommandType
    {
        Push = 0,
        Switch = 1,
        Pop = 2,
        PopAll = 3
    };

    struct GSCommand
    {
        GSCommandType type = Push;
        std::string name;
        float time = 0.0f; // absolute due time on the manager's clock
    };

    // Empty, not initialized, clock 0.
    StateManager();
    // Terminates, which ends the stacked states and deletes every registered one.
    ~StateManager();
    // Owns its states: a copy would delete them twice.
    StateManager(const StateManager&) = delete;
    StateManager& operator=(const StateManager&) = delete;

    // Allows registration; the next Update that finds a state stacked first gives it its OnEnter.
    void Initialize();
    // Empties the stack, deletes every registered state in ascending name order, drops every
    // command, clears both flags and the clock.
    void Reset();
    // OnExit("invalid state") to every stacked state that was entered, from the top down, then
    // Reset.
    void Terminate();

    // Takes ownership of state when it answers true; the first state registered becomes current.
    bool RegisterState(const std::string& name, IBaseState* state);
    bool HasPendingCommands();
    // An empty name, with an Error, when the stack is empty.
    std::string GetCurrentStateName();
    unsigned int GetStateCount();
    // The state registered under name, or null; the registry is left as it was.
    IBaseState* GetState(const std::string& name);
    // Null, with an Error, when the stack is empty.
    IBaseState* GetCurrentState();

    // Each queues its command(s) due at delay plus the clock now, after dropping every queued
    // command when clearQueue is set. Targets are not looked up until applied.
    void PushState(const std::string& name, float delay, bool clearQueue);
    void SwitchState(const std::string& name, float delay, bool clearQueue);
    // count Pop commands; all but the first are due as soon as they reach the front.
    void PopState(int count, float delay, bool clearQueue);
    void PopAllStates(float delay, bool clearQueue);

    // Once per frame with the frame's elapsed seconds.
    void Update(float dt);

private:
    // The clock as due times are kept and compared.
    float Clock() const { return static_cast<float>(time); }
    void Apply(const GSCommand& command);
    // Push and Switch: the current state is paused under the target or exited and replaced by it.
    void ApplyEnter(const GSCommand& command);
    // One pop step; answers false when fewer than two states are stacked.
    bool PopOnce();
    bool IsRegistered(const std::string& name) const;

    std::vector<std::string> stateStack;
    std::map<std::string, IBaseState*> states;
    std::deque<GSCommand> commands;
    bool enterPending;
    bool initialized;
    // Summed in double so that small steps still move it after hours of frames.
    double time;
};
