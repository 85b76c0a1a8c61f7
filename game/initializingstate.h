// The first state: registers the game's other states and hands over to loading.
#pragma once

#include "engine/state.h"

namespace Veltrane
{
class System;
}

// Current from start-up; updated in the first frame only.
class InitializingState : public Veltrane::State
{
public:
    // system is not owned.
    explicit InitializingState(Veltrane::System* system);
    ~InitializingState() override {}

    // Registers "LoadingState", "RunningState" and "UnloadingState", then queues the switch to
    // "LoadingState". dt is not read.
    void Update(float dt) override;
};
