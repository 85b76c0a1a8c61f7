// Test helper: a state that journals every call it gets and can run a scripted action on any call.
#pragma once

#include "engine/state.h"

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

using Journal = std::vector<std::string>;

// Stands in for a game state: each callback appends "label.call(argument)" to a shared journal,
// then runs the action that On set for that call, if any. A test can read the exact order of calls
// and queue commands from inside them. Names are journalled as given, floats through Number, and
// mouse motion as three comma-joined values. The journal is not owned and must outlive the state,
// because the destructor still writes "label.~" to it.
class RecordingState : public Veltrane::State
{
public:
    RecordingState(Journal* journal, const std::string& name, Veltrane::System* system = nullptr)
        : State(system, name), journal(journal), label(name)
    {
    }
    ~RecordingState() override { Note("~"); }

    // Runs action whenever the named call ("OnEnter", "Update", "OnKeyDown", ...) arrives, after
    // it has been journalled.
    void On(const std::string& call, std::function<void()> action) { actions[call] = action; }

    void OnEnter(const std::string& previous) override { Note("OnEnter", previous); }
    void Update(float dt) override { Note("Update", Number(dt)); }
    void OnExit(const std::string& next) override { Note("OnExit", next); }
    void OnPause(const std::string& pushed) override { Note("OnPause", pushed); }
    void OnResume(const std::string& popped) override { Note("OnResume", popped); }
    void OnKeyDown(const std::string& key) override { Note("OnKeyDown", key); }
    void OnKeyUp(const std::string& key) override { Note("OnKeyUp", key); }
    void OnMouseButtonDown(const std::string& button) override
    {
        Note("OnMouseButtonDown", button);
    }
    void OnMouseButtonUp(const std::string& button) override { Note("OnMouseButtonUp", button); }
    void OnMouseMove(const float* motion) override
    {
        // Reads three floats, so motion must point at no fewer than three.
        Note("OnMouseMove", Number(motion[0]) + "," + Number(motion[1]) + "," + Number(motion[2]));
    }
    bool OnCollision(const std::string& first, const std::string& second) override
    {
        Note("OnCollision", first + "," + second);
        return collisionAnswer;
    }

    bool collisionAnswer = true;

    // %g keeps six significant digits and drops trailing zeros: 0.5 gives "0.5", 20000 gives
    // "20000", 0.001 gives "0.001" and NaN gives "nan".
    static std::string Number(float value)
    {
        char text[32];
        std::snprintf(text, sizeof text, "%g", value);
        return text;
    }

private:
    void Note(const std::string& call, const std::string& argument = std::string())
    {
        journal->push_back(label + "." + call + (call == "~" ? "" : "(" + argument + ")"));
        // The action runs only after the entry is written, so any calls it causes are journalled
        // after it.
        const auto action = actions.find(call);
        if (action != actions.end())
        {
            action->second();
        }
    }

    Journal* journal;
    const std::string label;
    std::map<std::string, std::function<void()>> actions;
};
