// The game wired as the program entry wires it, with do-nothing audio and input: the real system,
// states, graphics object and physics service, for benchmarks to run and draw.
#pragma once

#include "engine/system.h"
#include "game/initializingstate.h"
#include "graphics/d3dgraphics.h"
#include "physics/odephysics.h"
#include "tests/support/nullservices.h"

// The caller owns the system and deletes it, and with it everything else. Its first three updates
// go through the initializing and loading states into the running state.
inline Veltrane::System* MakeGame(Veltrane::D3DGraphics** graphics)
{
    auto* system = new Veltrane::System();
    *graphics = new Veltrane::D3DGraphics(system);
    system->SetGraphics(*graphics);
    system->SetAudio(new NullAudio);
    system->SetInput(new NullInput);
    system->SetPhysics(new Veltrane::ODEPhysics(system));
    system->RegisterState(new InitializingState(system));
    return system;
}
