// A state that is registered but never entered.
#include "game/unloadingstate.h"

UnloadingState::UnloadingState(Veltrane::System* system) : Veltrane::State(system, "UnloadingState")
{
}

void UnloadingState::Update(float) {}
