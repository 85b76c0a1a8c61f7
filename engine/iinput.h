// The input service: the keyboard and mouse, polled once per frame into named events.
#pragma once

#include "engine/iinputeventhandler.h"

namespace Veltrane
{

class IInput
{
public:
    virtual ~IInput() {}
    // Creates the keyboard and mouse devices.
    virtual void Initialize() = 0;
    virtual bool IsInitialized() = 0;
    // Gives up and releases the devices; safe to call again.
    virtual void Shutdown() = 0;
    // The receiver of the events that Poll raises; not owned.
    virtual void SetEventHandler(IInputEventHandler* handler) = 0;
    // Takes the devices; does nothing before Initialize has succeeded. The first poll after it
    // records the devices' state and raises only the releases of keys and buttons that were held
    // at the poll before and are up now.
    virtual void Acquire() = 0;
    virtual bool IsAcquired() = 0;
    virtual void Unacquire() = 0;
    // Reads both devices and, before returning, raises the events of what changed since the
    // previous poll: keys in ascending code, at most one mouse move, buttons in ascending number.
    virtual void Poll() = 0;
};

} // namespace Veltrane
