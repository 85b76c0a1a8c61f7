// Receiver of collision queries, raised only inside IPhysics::Step.
#pragma once

#include <cstdint>
#include <string>

class IPhysicsEventHandler
{
public:
    virtual ~IPhysicsEventHandler() {}
    // Asked for every candidate pair of bodies in a step, while the physics space is locked: the
    // handler may read poses and velocities but must not create, destroy or move bodies. True
    // lets the pair get contacts in this step only.
    virtual bool OnCollision(const std::string& first, const std::string& second) = 0;
    // Raised by nothing; the arguments carry no agreed meaning.
    virtual void OnPhysicsEvent(std::uintptr_t first, std::uintptr_t second) = 0;
};
