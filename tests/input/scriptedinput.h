// Test helper: a scripted input object and devices that stand in for the real layer behind
// DirectInput8Create while a ScriptedInput lives, and write down every call made on them.
#pragma once

#include "platform/dinput/dinput.h"
#include "platform/dinput/dinputoverride.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

// A device whose answers come from its public fields. It records every call, prefixed with its
// name, into a list shared with the ScriptedInput that owns it, so the order of calls across
// keyboard and mouse can be checked.
class ScriptedDevice : public IDirectInputDevice8
{
public:
    // state is sized by the caller: 256 bytes for the keyboard and sizeof(DIMOUSESTATE2) for the
    // mouse. GetDeviceState tells a mouse from a keyboard by that size.
    ScriptedDevice(const std::string& name, std::vector<std::string>* calls, std::size_t size)
        : state(size, 0), name(name), calls(calls)
    {
    }
    ~ScriptedDevice() override {}

    // Only counts releases and returns 0; nothing is freed, since the devices are members of
    // ScriptedInput and live as long as it does.
    DWORD Release() override
    {
        Call("Release");
        ++releases;
        return 0;
    }
    // Keeps the pointer so a test can check which format was passed.
    HRESULT SetDataFormat(LPCDIDATAFORMAT newFormat) override
    {
        Call("SetDataFormat");
        format = newFormat;
        return formatResult;
    }
    // The window and flags are kept so a test can check them.
    HRESULT SetCooperativeLevel(HWND newWindow, DWORD flags) override
    {
        Call("SetCooperativeLevel");
        window = newWindow;
        level = flags;
        return levelResult;
    }
    // A test sets acquireResult to make acquiring fail.
    HRESULT Acquire() override
    {
        Call("Acquire");
        return acquireResult;
    }
    // Always succeeds, so only the call record shows that it happened.
    HRESULT Unacquire() override
    {
        Call("Unacquire");
        return DI_OK;
    }
    // Answers the next scripted result (DI_OK once they run out); a good read delivers state,
    // and a mouse's motion counts start again from 0 after it, as the real ones do.
    HRESULT GetDeviceState(DWORD size, void* data) override
    {
        // The requested size goes into the call record, so a test sees which size the caller asked
        // for.
        Call("GetDeviceState " + std::to_string(size));
        // With no scripted results left, every read succeeds.
        HRESULT result = DI_OK;
        if (!readResults.empty())
        {
            result = readResults.front();
            readResults.pop_front();
        }
        if (SUCCEEDED(result))
        {
            // Copies the smaller of the two sizes; when the caller asks for more than state holds,
            // the rest of its buffer is left unwritten.
            std::memcpy(data, state.data(), size < state.size() ? size : state.size());
            // Only the mouse's state has this size, so the motion reset below never touches the
            // keyboard.
            if (state.size() == sizeof(DIMOUSESTATE2))
            {
                // The first three LONGs of DIMOUSESTATE2 are the x, y and wheel counts; the
                // buttons stay as they were. After MoveMouse(4, 0, 0, {0}), two reads give motion
                // 4 and then 0, with button 0 held both times.
                std::memset(state.data(), 0, 3 * sizeof(LONG));
            }
        }
        return result;
    }

    // The keyboard's state: exactly these codes held.
    void HoldKeys(const std::vector<int>& codes)
    {
        // Clears all codes first, so keys held by an earlier call are let go. Codes must be below
        // the state's size.
        std::fill(state.begin(), state.end(), 0);
        for (int code : codes)
        {
            // 0x80 marks a code as held, as the real keyboard state does.
            state[code] = 0x80;
        }
    }
    // The mouse's state: counts moved since the last read and exactly these buttons held.
    void MoveMouse(LONG x, LONG y, LONG z, const std::vector<int>& buttons = {})
    {
        // Buttons index rgbButtons, which has eight entries, so they must be 0 to 7.
        DIMOUSESTATE2 mouse = {x, y, z, {0}};
        for (int button : buttons)
        {
            mouse.rgbButtons[button] = 0x80;
        }
        std::memcpy(state.data(), &mouse, sizeof(mouse));
    }

    HRESULT formatResult = DI_OK;
    HRESULT levelResult = DI_OK;
    HRESULT acquireResult = DI_OK;
    // Results for the coming GetDeviceState calls, used front first.
    std::deque<HRESULT> readResults;
    std::vector<BYTE> state;
    int releases = 0;
    LPCDIDATAFORMAT format = nullptr;
    HWND window = nullptr;
    DWORD level = 0;

private:
    void Call(const std::string& what) { calls->push_back(name + " " + what); }

    const std::string name;
    std::vector<std::string>* calls;
};

// While it lives, it is what DirectInput8Create returns, and its two devices are what CreateDevice
// hands out.
class ScriptedInput : public IDirectInput8
{
public:
    // Saves the override and the script that were active before, then takes their place. Because
    // the destructor restores both, scripts must end in the reverse order of their creation, as
    // locals on the stack do.
    ScriptedInput()
        : previous(SetDirectInput8CreateOverride(&ScriptedInput::Create)), outerScript(current)
    {
        current = this;
    }
    ~ScriptedInput() override
    {
        SetDirectInput8CreateOverride(previous);
        current = outerScript;
    }
    ScriptedInput(const ScriptedInput&) = delete;
    ScriptedInput& operator=(const ScriptedInput&) = delete;

    // Counts releases without freeing anything, like the devices.
    DWORD Release() override
    {
        calls.push_back("input Release");
        ++releases;
        return 0;
    }
    // Any device other than the system keyboard is recorded as "mouse", even one that is then
    // refused.
    HRESULT CreateDevice(REFGUID device, IDirectInputDevice8** created, void* outer) override
    {
        const bool isKeyboard = device == GUID_SysKeyboard;
        calls.push_back(std::string("input CreateDevice ") + (isKeyboard ? "keyboard" : "mouse"));
        // Refused before any result is looked at: an aggregation pointer, or a device that is
        // neither keyboard nor mouse.
        if (outer || (!isKeyboard && device != GUID_SysMouse))
        {
            return DIERR_INVALIDPARAM;
        }
        // Each device has its own scripted result. On failure the out pointer is set to null
        // rather than left as it was.
        const HRESULT result = isKeyboard ? createKeyboardResult : createMouseResult;
        *created = SUCCEEDED(result) ? (isKeyboard ? &keyboard : &mouse) : nullptr;
        return result;
    }

    // The calls since the last Take, joined by ", "; forgets them.
    std::string Take()
    {
        // Call records are joined with ", ", and an empty list gives an empty string.
        std::string joined;
        for (const std::string& call : calls)
        {
            joined += (joined.empty() ? "" : ", ") + call;
        }
        calls.clear();
        return joined;
    }

    std::vector<std::string> calls;
    // The result Create hands back; on failure the out pointer gets null.
    HRESULT createResult = DI_OK;
    HRESULT createKeyboardResult = DI_OK;
    HRESULT createMouseResult = DI_OK;
    // Both devices write into calls, so the joined record interleaves device calls with the input
    // object's own.
    ScriptedDevice keyboard{"keyboard", &calls, 256};
    ScriptedDevice mouse{"mouse", &calls, sizeof(DIMOUSESTATE2)};
    int releases = 0;
    // The arguments of the last DirectInput8Create.
    HINSTANCE instance = nullptr;
    DWORD version = 0;
    bool rightInterface = false;
    // Starts non-null, so finding null here after Create shows that the caller's null outer was
    // actually stored.
    void* outer = &releases;

private:
    // Static, so that it can be installed as a plain function override. It reaches the object
    // through current, which means it may only be called while a ScriptedInput lives.
    static HRESULT Create(HINSTANCE instance, DWORD version, REFIID iid, void** created,
                          void* outer)
    {
        ScriptedInput& self = *current;
        self.calls.push_back("create");
        self.instance = instance;
        self.version = version;
        // True only for the wide-character DirectInput8 interface id.
        self.rightInterface = iid == IID_IDirectInput8W;
        self.outer = outer;
        *created = SUCCEEDED(self.createResult) ? static_cast<IDirectInput8*>(&self) : nullptr;
        return self.createResult;
    }

    // The innermost live script; the destructor puts back the outer one.
    static inline ScriptedInput* current = nullptr;
    DirectInput8CreateFunction previous;
    ScriptedInput* outerScript;
};
