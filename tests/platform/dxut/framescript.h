// A script for the framework's frame loop, run from the frame-move callback: each step's action
// runs once, and the next step begins once the step's done() answers true. What the callbacks saw
// is kept in one list of events; a step that takes longer than stepSeconds fails the test.
#pragma once

#include "platform/dxut/dxut.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace framescript
{

// Long enough for the slowest step on a loaded machine under the sanitizers, frames into the
// largest window the device draws among them; a step that works ends as soon as its condition
// holds.
const double stepSeconds = 90.0;

struct Step
{
    std::function<void()> action;
    std::function<bool()> done;
};

// What the callbacks recorded, in order; "step N" marks where each step began.
inline std::vector<std::string> events;
inline std::vector<Step> steps;
inline size_t stepIndex;
inline bool stepStarted;
inline double stepStart;
inline size_t stepFirstEvent;
inline bool closing;

inline void Reset()
{
    events.clear();
    steps.clear();
    stepIndex = 0;
    stepStarted = false;
    stepFirstEvent = 0;
    closing = false;
}

inline double Seconds()
{
    return static_cast<double>(SDL_GetPerformanceCounter()) /
           static_cast<double>(SDL_GetPerformanceFrequency());
}

// True when the event was recorded since the current step began.
inline bool SeenInStep(const std::string& event)
{
    return std::find(events.begin() + static_cast<long>(stepFirstEvent), events.end(), event) !=
           events.end();
}

inline long CountInStep(const std::string& event)
{
    return std::count(events.begin() + static_cast<long>(stepFirstEvent), events.end(), event);
}

// The events from the first one equal to first, to the end.
inline std::vector<std::string> From(const std::string& first)
{
    return std::vector<std::string>(std::find(events.begin(), events.end(), first), events.end());
}

inline std::vector<std::string> Between(const std::string& first, const std::string& last)
{
    auto begin = std::find(events.begin(), events.end(), first);
    return std::vector<std::string>(begin, std::find(begin, events.end(), last));
}

inline void Close()
{
    if (!closing)
    {
        closing = true;
        DXUTCloseWindow();
    }
}

// Call once per frame move. After the last step the window is closed.
inline void Run()
{
    if (closing)
    {
        return;
    }
    if (stepIndex >= steps.size())
    {
        Close();
        return;
    }
    Step& step = steps[stepIndex];
    if (!stepStarted)
    {
        stepStarted = true;
        stepStart = Seconds();
        events.push_back("step " + std::to_string(stepIndex + 1));
        stepFirstEvent = events.size();
        if (step.action)
        {
            step.action();
        }
    }
    if (!step.done || step.done())
    {
        ++stepIndex;
        stepStarted = false;
        return;
    }
    if (Seconds() - stepStart > stepSeconds)
    {
        std::string seen;
        for (size_t i = stepFirstEvent; i < events.size() && seen.size() < 400; ++i)
        {
            seen += events[i] + "; ";
        }
        ADD_FAILURE() << "step " << stepIndex + 1 << " did not finish; seen: " << seen;
        Close();
    }
}

} // namespace framescript
