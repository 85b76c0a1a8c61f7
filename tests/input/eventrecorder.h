// Test helper: an input event handler that writes down every event as one short line.
#pragma once

#include "engine/iinputeventhandler.h"

#include <sstream>
#include <string>
#include <vector>

class EventRecorder : public IInputEventHandler
{
public:
    void OnKeyDown(const std::string& keyName) override { events.push_back("down " + keyName); }
    void OnKeyUp(const std::string& keyName) override { events.push_back("up " + keyName); }
    void OnMouseButtonDown(const std::string& buttonName) override
    {
        events.push_back("down " + buttonName);
    }
    void OnMouseButtonUp(const std::string& buttonName) override
    {
        events.push_back("up " + buttonName);
    }
    void OnMouseMove(const float* motion) override
    {
        std::ostringstream line;
        line << "move " << motion[0] << " " << motion[1] << " " << motion[2];
        events.push_back(line.str());
    }

    // The events since the last Take; forgets them.
    std::vector<std::string> Take()
    {
        std::vector<std::string> taken;
        taken.swap(events);
        return taken;
    }

private:
    std::vector<std::string> events;
};
