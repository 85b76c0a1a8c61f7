// Receiver of keyboard and mouse events, raised only inside IInput::Poll.
#pragma once

#include <string>

class IInputEventHandler
{
public:
    virtual ~IInputEventHandler() {}
    // Key names are the key constants' names ("W", "SPACE") or "Key " and the code plus one.
    virtual void OnKeyDown(const std::string& keyName) = 0;
    virtual void OnKeyUp(const std::string& keyName) = 0;
    // Button names are "Mouse Button 1" to "Mouse Button 8".
    virtual void OnMouseButtonDown(const std::string& buttonName) = 0;
    virtual void OnMouseButtonUp(const std::string& buttonName) = 0;
    // Three floats, x, y and wheel movement of one poll in device counts; valid during the call.
    virtual void OnMouseMove(const float* motion) = 0;
};
