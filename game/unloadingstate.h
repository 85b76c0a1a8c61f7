// A state that is registered but never entered.
#pragma once

#include "engine/state.h"

namespace Veltrane
{
class System;
}

class UnloadingState : public Veltrane::State
{
public:
    // system is not owned.
    explicit UnloadingState(Veltrane::System* system);
    ~UnloadingState() override {}

    void Update(float dt) override;
};
