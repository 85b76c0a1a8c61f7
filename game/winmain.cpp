// The program entry: wires the engine together, runs the frame loop and takes it all down again.
#include "audio/fmodaudio.h"
#include "engine/log.h"
#include "engine/system.h"
#include "game/initializingstate.h"
#include "graphics/d3dgraphics.h"
#include "input/diinput.h"
#include "physics/odephysics.h"
#include "platform/dxut/dxut.h"
#include "platform/win32/crtdbg.h"
#include "platform/win32/windows.h"

namespace
{

// The log's last two lines and its close, however the program ends.
void EndLog()
{
    Log("Application Exiting", Message);
    Log("", Message);
    CloseLog();
}

// The display is gone: nothing that needs it can be taken down, so only the log is given its end
// before the framework ends the process.
void CALLBACK OnDisplayLost(void*)
{
    Log("DXUT - the display connection was lost", Error);
    EndLog();
}

} // namespace

// Tests no result: every service reports its own failures in the log and is handed over as it is.
int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    _CrtSetDbgFlag(_CRTDBG_ALLOC_MEM_DF | _CRTDBG_LEAK_CHECK_DF);

    OpenLog("Log.txt");
    Log("Application Started", Message);
    Log("", Message);
    DXUTSetCallbackDisplayLost(OnDisplayLost);

    Veltrane::System* system = new Veltrane::System();
    // Graphics comes first: it makes the window whose handles the input needs.
    system->SetGraphics(new Veltrane::D3DGraphics(system));
    system->SetAudio(new Veltrane::FMODAudio(system));
    Veltrane::DIInput* input = new Veltrane::DIInput(system);
    input->SetHInstance(DXUTGetHINSTANCE());
    input->SetHWnd(DXUTGetHWND());
    system->SetInput(input);
    system->SetPhysics(new Veltrane::ODEPhysics(system));
    // The first state registered is current at once; its OnEnter comes with the first frame.
    system->RegisterState(new InitializingState(system));

    // Returns at once when the window or the device could not be made.
    DXUTMainLoop(nullptr);

    delete system;
    EndLog();
    return DXUTGetExitCode();
}
