// The input service on the DirectInput 8 layer: polls the keyboard and the mouse once per call and
// raises named events for what changed since the previous poll.
#pragma once

#include "engine/iinput.h"
#include "platform/dinput/dinput.h"

#include <string>

namespace Veltrane
{

class System;

// One per process, owned by the System. Every failure is logged at level Error and survived.
// The devices exist from a successful Initialize to Shutdown; they are read only while acquired.
// The first poll after each Acquire records their state and raises only OnKeyUp and
// OnMouseButtonUp, for what was held at the last read before it and is let go now.
class DIInput : public IInput
{
public:
    // Events go to system (not owned); a null system leaves no receiver, and Poll then raises
    // nothing. Creates no device.
    explicit DIInput(System* system);
    ~DIInput() override;

    // Needs both handles set; does nothing without them.
    void Initialize() override;
    bool IsInitialized() override;
    // Unacquires and releases what Initialize made, even after a failed Initialize.
    void Shutdown() override;
    void SetEventHandler(IInputEventHandler* handler) override;
    void Acquire() override;
    bool IsAcquired() override;
    void Unacquire() override;
    void Poll() override;

    void SetHInstance(HINSTANCE instance);
    // The window both devices serve.
    void SetHWnd(HWND window);

    // The name of a key code: the key constant's name without "DIK_", or "Key " and code + 1.
    static std::string GetKeyName(int code);
    // "Mouse Button " and index + 1.
    static std::string GetMouseButtonName(int index);

private:
    System* system;
    IInputEventHandler* eventHandler;
    HINSTANCE hInstance;
    HWND hWnd;
    bool ready;
    bool acquired;
    IDirectInput8* directInput;
    IDirectInputDevice8* keyboard;
    IDirectInputDevice8* mouse;
    bool mousePrimed;
    DIMOUSESTATE2 mouseState;
    DIMOUSESTATE2 previousMouseState;
    bool keyboardPrimed;
    BYTE keyboardState[256];
    BYTE previousKeyboardState[256];
};

} // namespace Veltrane
