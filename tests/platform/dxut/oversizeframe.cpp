// A probe of the GL driver alone, run by the driver test as a program of its own: another program
// makes the window WIDTH by HEIGHT, and one frame of triangles with depth is drawn into it, as the
// game draws its scene. Exits with 0 when the frame shows at the window's top left corner and 3
// when nothing shows there; the driver may end the process instead.
#include <SDL.h>
#include <SDL_opengl.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: oversizeframe WIDTH HEIGHT\n");
        return 2;
    }
    const unsigned width = static_cast<unsigned>(std::atoi(argv[1]));
    const unsigned height = static_cast<unsigned>(std::atoi(argv[2]));
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    if (SDL_Init(SDL_INIT_VIDEO) != 0)
    {
        std::fprintf(stderr, "no display: %s\n", SDL_GetError());
        return 2;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_Window* window = SDL_CreateWindow("oversize", 0, 0, 800, 600, SDL_WINDOW_OPENGL);
    SDL_GLContext context = window != nullptr ? SDL_GL_CreateContext(window) : nullptr;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    Display* other = XOpenDisplay(nullptr);
    if (context == nullptr || !SDL_GetWindowWMInfo(window, &info) || other == nullptr)
    {
        std::fprintf(stderr, "no window: %s\n", SDL_GetError());
        return 2;
    }
    const Window xWindow = info.info.x11.window;
    auto frame = [&]
    {
        glViewport(0, 0, 800, 600);
        glEnable(GL_DEPTH_TEST);
        glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glColor3f(1.0f, 0.0f, 0.0f);
        glBegin(GL_TRIANGLES);
        glVertex2f(-1.0f, -1.0f);
        glVertex2f(3.0f, -1.0f);
        glVertex2f(-1.0f, 3.0f);
        glEnd();
        const GLenum error = glGetError();
        SDL_GL_SwapWindow(window);
        glFinish();
        XSync(info.info.x11.display, False);
        return error;
    };
    // The driver reads the window's size again at the first drawing after each frame.
    frame();
    XResizeWindow(other, xWindow, width, height);
    XSync(other, False);
    const GLenum error = frame();

    XImage* corner = XGetImage(other, xWindow, 0, 0, 1, 1, AllPlanes, ZPixmap);
    const unsigned long pixel = corner != nullptr ? XGetPixel(corner, 0, 0) & 0xffffff : 0;
    std::printf("frame: GL error 0x%x, top left 0x%06lx\n", error, pixel);
    std::fflush(stdout);
    // The clear's blue, or the triangle's red where the window is small. The driver's and SDL's
    // leftovers are not this probe's concern.
    std::_Exit(pixel == 0x0000ff || pixel == 0xff0000 ? 0 : 3);
}
