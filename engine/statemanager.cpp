// The state machine's registry, stack and command queue.
#include "engine/statemanager.h"

#include "engine/log.h"

#include <cstddef>

// The other state's name in the first OnEnter, which has no previous state, and in Terminate's
// OnExit calls, which have no next state.
const std::string InvalidStateName = "invalid state";

StateManager::StateManager()
{
    // Sets the flags and clock, which have no initializers of their own; states and commands are
    // still empty here, so nothing is deleted.
    Reset();
}

StateManager::~StateManager()
{
    // Before Initialize nothing can be registered, so Terminate's early return on an uninitialized
    // manager leaves nothing undeleted.
    Terminate();
}

void StateManager::Initialize()
{
    initialized = true;
    enterPending = true;
}

void StateManager::Reset()
{
    stateStack.clear();
    for (auto& entry : states)
    {
        delete entry.second;
    }
    states.clear();
    commands.clear();
    enterPending = false;
    initialized = false;
    time = 0.0;
}

void StateManager::Terminate()
{
    if (!initialized)
    {
        Log("StateManager - Can't terminate before initialized", Warning);
        return;
    }
    // A state that never had its OnEnter has taken nothing to give back. While the first enter is
    // pending, the stack holds at most the one state waiting for it.
    const std::size_t neverEntered = enterPending ? 1 : 0;
    // Walks from the top down, stopping above the never-entered state: a stack of three with no
    // pending enter exits indices 2, 1, 0, while a pending enter with one stacked state exits
    // none.
    for (std::size_t i = stateStack.size(); i > neverEntered; --i)
    {
        if (IBaseState* state = GetState(stateStack[i - 1]))
        {
            state->OnExit(InvalidStateName);
        }
    }
    Reset();
}

bool StateManager::RegisterState(const std::string& name, IBaseState* state)
{
    if (!initialized)
    {
        Log("StateManager - Can't register state before initialized", Warning);
        return false;
    }
    if (IsRegistered(name))
    {
        Log("StateManager - Can't register state, state name is already used", Error);
        return false;
    }
    states[name] = state;
    // Only the first registration is stacked; later states wait in the registry until a push or
    // switch names them, and the stacked one gets its OnEnter at the next Update.
    if (states.size() == 1)
    {
        stateStack.push_back(name);
    }
    return true;
}

bool StateManager::HasPendingCommands()
{
    return !commands.empty();
}

std::string StateManager::GetCurrentStateName()
{
    if (stateStack.empty())
    {
        Log("StateManager - Can't get state as there is no current state", Error);
        return std::string();
    }
    return stateStack.back();
}

unsigned int StateManager::GetStateCount()
{
    return static_cast<unsigned int>(stateStack.size());
}

IBaseState* StateManager::GetState(const std::string& name)
{
    const auto entry = states.find(name);
    return entry == states.end() ? nullptr : entry->second;
}

IBaseState* StateManager::GetCurrentState()
{
    if (stateStack.empty())
    {
        Log("StateManager - Can't get current state class as there is no current state", Error);
        return nullptr;
    }
    return GetState(stateStack.back());
}

void StateManager::PushState(const std::string& name, float delay, bool clearQueue)
{
    if (clearQueue)
    {
        commands.clear();
    }
    // The due time is absolute: a delay of 0.5 at clock 2.0 is due at 2.5, and a zero or negative
    // delay is due at the next Update.
    commands.push_back({Push, name, delay + Clock()});
}

void StateManager::SwitchState(const std::string& name, float delay, bool clearQueue)
{
    if (clearQueue)
    {
        commands.clear();
    }
    commands.push_back({Switch, name, delay + Clock()});
}

void StateManager::PopState(int count, float delay, bool clearQueue)
{
    if (clearQueue)
    {
        commands.clear();
    }
    for (int i = 0; i < count; ++i)
    {
        // PopState(3, 1.0f, false) at clock 5 queues due times 6, 0, 0, so all three pop in the
        // same Update once the first is due; a count of zero or less queues nothing.
        commands.push_back({Pop, std::string(), i == 0 ? delay + Clock() : 0.0f});
    }
}

void StateManager::PopAllStates(float delay, bool clearQueue)
{
    if (clearQueue)
    {
        commands.clear();
    }
    commands.push_back({PopAll, std::string(), delay + Clock()});
}

bool StateManager::IsRegistered(const std::string& name) const
{
    return states.count(name) != 0;
}

void StateManager::ApplyEnter(const GSCommand& command)
{
    const bool push = command.type == Push;
    const std::string cur = GetCurrentStateName(); // logs the missing current state
    if (stateStack.empty())
    {
        Log(push ? "StateManager - cannot push without a current state"
                 : "StateManager - cannot switch without a current state",
            Error);
        return;
    }
    // Only the top is compared, so a name already stacked lower down can still be pushed.
    if (cur == command.name)
    {
        Log(push ? "StateManager - cannot push duplicate state"
                 : "StateManager - cannot switch to duplicate state",
            Error);
        return;
    }
    if (!IsRegistered(command.name))
    {
        Log(push ? "StateManager - cannot push unregistered state"
                 : "StateManager - cannot switch to unregistered state",
            Error);
        return;
    }
    IBaseState* current = GetState(cur);
    if (push)
    {
        if (current != nullptr)
        {
            current->OnPause(command.name);
        }
    }
    else
    {
        if (current != nullptr)
        {
            current->OnExit(command.name);
        }
        stateStack.pop_back();
    }
    // A switch keeps the stack's depth and a push grows it by one; the entered state sees itself
    // already on top during OnEnter.
    stateStack.push_back(command.name);
    if (IBaseState* entered = GetCurrentState())
    {
        entered->OnEnter(cur);
    }
}

bool StateManager::PopOnce()
{
    const std::string cur = GetCurrentStateName();
    if (stateStack.size() < 2)
    {
        return false;
    }
    // Both names are copies, since pop_back destroys the top string that OnResume(cur) still
    // needs.
    const std::string below = stateStack[stateStack.size() - 2];
    if (IBaseState* top = GetState(cur))
    {
        top->OnExit(below);
    }
    stateStack.pop_back();
    if (IBaseState* current = GetCurrentState())
    {
        current->OnResume(cur);
    }
    return true;
}

void StateManager::Apply(const GSCommand& command)
{
    switch (command.type)
    {
    case Push:
    case Switch:
        ApplyEnter(command);
        break;
    case Pop:
        if (!PopOnce())
        {
            Log("StateManager - cannot pop the last state", Error);
        }
        break;
    case PopAll:
        // Each step exits the top and resumes the one below, so A, B, C gives C's exit, B's
        // resume, B's exit, A's resume; the bottom state stays.
        while (stateStack.size() >= 2)
        {
            PopOnce();
        }
        break;
    }
}

void StateManager::Update(float dt)
{
    time += dt;

    // With nothing registered yet the first enter waits for the first state, so that no state
    // hears from the manager before its OnEnter.
    if (enterPending && !stateStack.empty())
    {
        enterPending = false;
        if (IBaseState* current = GetCurrentState())
        {
            current->OnEnter(InvalidStateName);
        }
    }

    // The front command leaves the queue before it is applied, so a handler that clears the
    // queue keeps only what it queues after. NaN on either side is never due.
    while (!commands.empty() && Clock() >= commands.front().time)
    {
        // A copy, because pop_front destroys the front while Apply and the handlers it calls run.
        const GSCommand command = commands.front();
        commands.pop_front();
        Apply(command);
    }

    // Commands queued from a state's Update only wait in the queue, so the stack stays put through
    // this loop; a zero-delay one applies at the next Update, whose clock has reached its due
    // time.
    const std::size_t count = stateStack.size();
    for (std::size_t i = 0; i < count; ++i)
    {
        // Paused states below the top are updated too, the bottom one last.
        if (IBaseState* state = GetState(stateStack[count - 1 - i]))
        {
            state->Update(dt);
        }
    }
}
