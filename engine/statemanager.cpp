// The state machine's registry, stack and command queue.
#include "engine/statemanager.h"

#include "engine/log.h"

#include <cmath>

const std::string InvalidStateName = "invalid state";

StateManager::StateManager()
{
    Reset();
}

StateManager::~StateManager()
{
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
    ClearCommands();
    enterPending = false;
    initialized = false;
    time = 0.0f;
}

void StateManager::Terminate()
{
    if (!initialized)
    {
        Log("StateManager - Can't terminate before initialized", Warning);
        return;
    }
    for (auto entry = stateStack.rbegin(); entry != stateStack.rend(); ++entry)
    {
        IBaseState* state = GetState(*entry);
        if (state != nullptr)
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
    if (states.count(name) != 0)
    {
        Log("StateManager - Can't register state, state name is already used", Error);
        return false;
    }
    states[name] = state;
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
    // The index operator leaves an empty entry for an unknown name; that entry then counts as a
    // used name, which callers of the registry rely on.
    return states[name];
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
        ClearCommands();
    }
    commands.push_back({Push, name, delay + time});
}

void StateManager::SwitchState(const std::string& name, float delay, bool clearQueue)
{
    if (clearQueue)
    {
        ClearCommands();
    }
    commands.push_back({Switch, name, delay + time});
}

void StateManager::PopState(int count, float delay, bool clearQueue)
{
    if (clearQueue)
    {
        ClearCommands();
    }
    for (int i = 0; i < count; ++i)
    {
        commands.push_back({Pop, std::string(), i == 0 ? delay + time : 0.0f});
    }
}

void StateManager::PopAllStates(float delay, bool clearQueue)
{
    if (clearQueue)
    {
        ClearCommands();
    }
    commands.push_back({PopAll, std::string(), delay + time});
}

void StateManager::ApplyPush(const GSCommand& command)
{
    if (stateStack.empty())
    {
        GetCurrentStateName(); // logs the missing current state
        Log("StateManager - cannot push without a current state", Error);
        return;
    }
    const std::string cur = GetCurrentStateName();
    if (cur == command.name)
    {
        Log("StateManager - cannot push duplicate state", Error);
        return;
    }
    if (!IsRegistered(command.name))
    {
        Log("StateManager - cannot push unregistered state", Error);
        return;
    }
    if (IBaseState* current = GetState(cur))
    {
        current->OnPause(command.name);
    }
    stateStack.push_back(command.name);
    GetCurrentState()->OnEnter(cur);
}

void StateManager::ApplySwitch(const GSCommand& command)
{
    if (stateStack.empty())
    {
        GetCurrentStateName();
        Log("StateManager - cannot switch without a current state", Error);
        return;
    }
    const std::string cur = GetCurrentStateName();
    if (cur == command.name)
    {
        Log("StateManager - cannot switch to duplicate state", Error);
        return;
    }
    if (!IsRegistered(command.name))
    {
        Log("StateManager - cannot switch to unregistered state", Error);
        return;
    }
    if (IBaseState* current = GetState(cur))
    {
        current->OnExit(command.name);
    }
    stateStack.pop_back();
    stateStack.push_back(command.name);
    GetCurrentState()->OnEnter(cur);
}

bool StateManager::IsRegistered(const std::string& name) const
{
    const auto entry = states.find(name);
    return entry != states.end() && entry->second != nullptr;
}

void StateManager::ClearCommands()
{
    commands.clear();
    ++clearings;
}

bool StateManager::PopOnce()
{
    const std::string cur = GetCurrentStateName();
    if (stateStack.size() < 2)
    {
        return false;
    }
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

void StateManager::Update(float dt)
{
    time = time + dt;

    if (enterPending)
    {
        enterPending = false;
        if (stateStack.empty())
        {
            GetCurrentState(); // logs the missing current state
        }
        else if (IBaseState* current = GetCurrentState())
        {
            current->OnEnter(InvalidStateName);
        }
    }

    while (!commands.empty())
    {
        // NaN on either side compares false, so it never becomes due.
        if (!(time >= commands.front().time))
        {
            break;
        }
        const GSCommand command = commands.front();
        const unsigned int clearingsBefore = clearings;
        switch (command.type)
        {
        case Push:
            ApplyPush(command);
            break;
        case Switch:
            ApplySwitch(command);
            break;
        case Pop:
            if (!PopOnce())
            {
                Log("StateManager - cannot pop the last state", Error);
            }
            break;
        case PopAll:
            while (stateStack.size() >= 2)
            {
                PopOnce();
            }
            break;
        }
        // A handler that cleared the queue has removed this command already, and what it queued
        // afterwards stays.
        if (clearings == clearingsBefore && !commands.empty())
        {
            commands.pop_front();
        }
    }

    const std::size_t count = stateStack.size();
    for (std::size_t i = 0; i < count; ++i)
    {
        if (IBaseState* state = GetState(stateStack[count - 1 - i]))
        {
            state->Update(dt);
        }
    }
}
