// The first state: registers the game's other states and hands over to loading.
#include "game/initializingstate.h"

#include "engine/system.h"
#include "game/loadingstate.h"
#include "game/runningstate.h"
#include "game/unloadingstate.h"

InitializingState::InitializingState(Veltrane::System* system)
    : Veltrane::State(system, "InitializingState")
{
}

void InitializingState::Update(float)
{
    // The state manager owns each state from its registration on.
    GetSystem()->RegisterState(new LoadingState(GetSystem()));
    GetSystem()->RegisterState(new RunningState(GetSystem()));
    GetSystem()->RegisterState(new UnloadingState(GetSystem()));
    GetSystem()->SwitchState("LoadingState");
}
