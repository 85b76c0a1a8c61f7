// The state that builds the arena, the thrown box and its sounds in one frame.
#pragma once

#include "engine/state.h"

namespace Veltrane
{
class System;
}

class LoadingState : public Veltrane::State
{
public:
    // system is not owned.
    explicit LoadingState(Veltrane::System* system);
    ~LoadingState() override {}

    // Creates the materials, the box "Object" with its body and tone, the floor and walls and the
    // light, then queues the switch to "RunningState". Every service must be set. dt is not read.
    void Update(float dt) override;
};
