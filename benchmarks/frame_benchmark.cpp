// One frame of the game's arena on the real GL device under X (clear, the graphics object's
// Render, present) next to the same arena drawn by plain fixed-function GL calls in the same
// window and context. Real time per frame gives the frame rate, process CPU time (the GL
// driver's threads included) the cost.
#include "benchmarks/game.h"
#include "benchmarks/ratio.h"
#include "platform/dxut/dxut.h"

#include <SDL.h>
#define GL_GLEXT_PROTOTYPES
#include <SDL_opengl.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{

const int width = 800;
const int height = 600;

// GL clips depth from -1 to 1, D3D from 0 to 1.
const D3DXMATRIX depthFixUp(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 2, 0, 0, 0, -1, 1);

// The scene store's arena, light and camera, drawn as a plain GL program would: state set once,
// then per frame the clear, the camera, the light's position, each colour once and each box.
class BareArena
{
public:
    explicit BareArena(const Veltrane::D3DGraphics& scene) : scene(scene)
    {
        ID3DXMesh* cube = scene.meshes.at("cube");
        void* vertices = nullptr;
        void* indices = nullptr;
        cube->LockVertexBuffer(0, &vertices);
        cube->LockIndexBuffer(0, &indices);
        indexCount = static_cast<GLsizei>(cube->GetNumFaces() * 3);
        glGenBuffers(1, &vertexBuffer);
        glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
        glBufferData(GL_ARRAY_BUFFER, cube->GetNumVertices() * sizeof(D3DMESHVERTEX), vertices,
                     GL_STATIC_DRAW);
        glGenBuffers(1, &indexBuffer);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, indexCount * sizeof(WORD), indices, GL_STATIC_DRAW);
        cube->UnlockIndexBuffer();
        cube->UnlockVertexBuffer();
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }

    ~BareArena()
    {
        glDeleteBuffers(1, &vertexBuffer);
        glDeleteBuffers(1, &indexBuffer);
    }

    // What the program sets once; again before each run, as the device works in between.
    void SetUp()
    {
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        glClearDepth(1.0);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glDepthMask(GL_TRUE);
        glEnable(GL_CULL_FACE);
        glFrontFace(GL_CW);
        glCullFace(GL_BACK);
        glDisable(GL_NORMALIZE);
        glEnable(GL_LIGHTING);
        const GLfloat ambient[4] = {0x60 / 255.0f, 0x60 / 255.0f, 0x60 / 255.0f, 0.0f};
        glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
        glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, GL_TRUE);
        for (GLenum light = GL_LIGHT1; light <= GL_LIGHT7; ++light)
        {
            glDisable(light);
        }
        glEnable(GL_LIGHT0);
        const GLfloat none[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        const D3DCOLORVALUE& d = scene.light.Diffuse;
        const GLfloat diffuse[4] = {d.r, d.g, d.b, d.a};
        glLightfv(GL_LIGHT0, GL_AMBIENT, none);
        glLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
        glLightfv(GL_LIGHT0, GL_SPECULAR, none);
        glLightf(GL_LIGHT0, GL_SPOT_CUTOFF, 180.0f);
        glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, none);
        glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, none);
        glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 0.0f);
        glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_NORMAL_ARRAY);
        glVertexPointer(3, GL_FLOAT, sizeof(D3DMESHVERTEX), nullptr);
        glNormalPointer(GL_FLOAT, sizeof(D3DMESHVERTEX),
                        reinterpret_cast<const void*>(offsetof(D3DMESHVERTEX, nx)));
    }

    // Leaves the device's GL state as it found it before SetUp.
    void TearDown()
    {
        glDisableClientState(GL_NORMAL_ARRAY);
        glDisableClientState(GL_VERTEX_ARRAY);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }

    void Draw()
    {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        D3DXMATRIX projection;
        D3DXMatrixPerspectiveFovLH(&projection, 0.7853982f, scene.aspectRatio, 0.5f, 1000.0f);
        const D3DXMATRIX glProjection = projection * depthFixUp;
        glMatrixMode(GL_PROJECTION);
        glLoadMatrixf(&glProjection.m[0][0]);
        glMatrixMode(GL_MODELVIEW);
        D3DXMATRIX view;
        D3DXMatrixLookAtLH(&view, &scene.eye, &scene.lookAt, &scene.up);
        glLoadMatrixf(&view.m[0][0]);
        const D3DVECTOR& to = scene.light.Direction;
        const GLfloat towards[4] = {-to.x, -to.y, -to.z, 0.0f};
        glLightfv(GL_LIGHT0, GL_POSITION, towards);
        for (const auto& entry : scene.materials)
        {
            const D3DMATERIAL9& colour = entry.second->material;
            glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, &colour.Diffuse.r);
            glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, &colour.Ambient.r);
            for (const std::string& name : entry.second->objects)
            {
                const Veltrane::D3DGraphics::ObjectDescription& object = *scene.objects.at(name);
                D3DXMATRIX rotation;
                D3DXMatrixRotationQuaternion(&rotation, &object.orientation);
                const D3DXMATRIX scale(object.scale.x, 0, 0, 0, 0, object.scale.y, 0, 0, 0, 0,
                                       object.scale.z, 0, 0, 0, 0, 1);
                const D3DXVECTOR3& p = object.position;
                const D3DXMATRIX move(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, p.x, p.y, p.z, 1);
                const D3DXMATRIX worldView = scale * rotation * move * view;
                glLoadMatrixf(&worldView.m[0][0]);
                glDrawElements(GL_TRIANGLES, indexCount, GL_UNSIGNED_SHORT, nullptr);
            }
        }
    }

private:
    const Veltrane::D3DGraphics& scene;
    GLuint vertexBuffer = 0;
    GLuint indexBuffer = 0;
    GLsizei indexCount = 0;
};

std::vector<unsigned char> ReadFrame()
{
    std::vector<unsigned char> pixels(width * height * 4);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

// Pixels whose colour differs by more than rounding between the two pictures.
int CountDiffering(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b)
{
    int count = 0;
    for (std::size_t i = 0; i < a.size(); i += 4)
    {
        for (std::size_t c = 0; c < 3; ++c)
        {
            if (std::abs(int(a[i + c]) - int(b[i + c])) > 2)
            {
                ++count;
                break;
            }
        }
    }
    return count;
}

} // namespace

int main(int argc, char** argv)
{
    // Video stays up to the end, past the framework's shutdown, as in the pixel tests.
    SDL_InitSubSystem(SDL_INIT_VIDEO);
    Veltrane::D3DGraphics* graphics = nullptr;
    Veltrane::System* system = MakeGame(&graphics);
    IDirect3DDevice9* device = DXUTGetD3D9Device();
    SDL_Window* window = SDL_GL_GetCurrentWindow();
    if (device == nullptr || window == nullptr)
    {
        std::fprintf(stderr, "frame_benchmark: no window or device on this display\n");
        delete system;
        DXUTShutdown();
        return 1;
    }
    system->Update(0.0f); // registers the states
    system->Update(0.0f); // builds the arena
    system->Update(0.0f); // the running state sets the camera

    // Presents unthrottled on both sides: at the device's interval of 1 both would wait for the
    // display's refresh, and the ratio would read 1 whatever either costs.
    const bool intervalSet = SDL_GL_SetSwapInterval(0) == 0;
    const std::string refusal = intervalSet ? "" : std::string(", not settable: ") + SDL_GetError();
    std::printf("swap interval: %d (0 asked%s)\n", SDL_GL_GetSwapInterval(), refusal.c_str());

    GLint depthBits = 0;
    GLint stencilBits = 0;
    glGetIntegerv(GL_DEPTH_BITS, &depthBits);
    glGetIntegerv(GL_STENCIL_BITS, &stencilBits);
    std::printf("GL context: %s, depth %d bits, stencil %d bits\n",
                reinterpret_cast<const char*>(glGetString(GL_RENDERER)), depthBits, stencilBits);

    auto* bare = new BareArena(*graphics);
    Veltrane::OnFrameRender(device, 0.0, 0.0f, nullptr);
    const std::vector<unsigned char> ours = ReadFrame();
    bare->SetUp();
    bare->Draw();
    const std::vector<unsigned char> plain = ReadFrame();
    bare->TearDown();
    std::printf("pixels that differ between the two pictures: %d\n", CountDiffering(ours, plain));

    benchmark::RegisterBenchmark("frame/ours",
                                 [device, window](benchmark::State& state)
                                 {
                                     for (auto _ : state)
                                     {
                                         Veltrane::OnFrameRender(device, 0.0, 0.0f, nullptr);
                                         SDL_GL_SwapWindow(window);
                                     }
                                     state.counters["swap_interval"] = SDL_GL_GetSwapInterval();
                                 })
        ->UseRealTime()
        ->MeasureProcessCPUTime();
    benchmark::RegisterBenchmark("frame/bare",
                                 [bare, window](benchmark::State& state)
                                 {
                                     bare->SetUp();
                                     for (auto _ : state)
                                     {
                                         bare->Draw();
                                         SDL_GL_SwapWindow(window);
                                     }
                                     bare->TearDown();
                                     state.counters["swap_interval"] = SDL_GL_GetSwapInterval();
                                 })
        ->UseRealTime()
        ->MeasureProcessCPUTime();
    const int result = RunBenchmarksWithRatios(argc, argv);
    delete bare;
    delete system;
    DXUTShutdown();
    return result;
}
