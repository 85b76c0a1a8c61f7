// The text helper: lines of text in a font's face, size and weight, drawn into the current frame
// with SDL2_ttf, the face found through fontconfig.
#include "platform/dxut/dxut.h"

#include "platform/dxut/dxutinternal.h"

#include <GL/gl.h>
#include <SDL.h>
#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <cstring>
#include <string>

namespace
{

// Fonts stay open for the whole run: the helper is made anew every frame, and looking a face up
// costs far more than drawing a line. Plain data, closed by the framework's shutdown.
struct OpenFont
{
    char face[32];
    int height;
    unsigned weight;
    TTF_Font* font;
};

const int maxOpenFonts = 8;
OpenFont openFonts[maxOpenFonts];
int openFontCount;
bool ttfStarted;

// The file of the installed face nearest to the description, through fontconfig.
std::string FindFace(const char* face, unsigned weight, int* index, bool* bold)
{
    std::string file;
    *index = 0;
    *bold = false;
    FcPattern* pattern = FcPatternCreate();
    if (pattern == nullptr)
    {
        return file;
    }
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(face));
    FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(static_cast<int>(weight)));
    FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    if (match != nullptr)
    {
        FcChar8* path = nullptr;
        if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path != nullptr)
        {
            file = reinterpret_cast<const char*>(path);
        }
        int faceIndex = 0;
        if (FcPatternGetInteger(match, FC_INDEX, 0, &faceIndex) == FcResultMatch)
        {
            *index = faceIndex;
        }
        int matchedWeight = 0;
        if (FcPatternGetInteger(match, FC_WEIGHT, 0, &matchedWeight) == FcResultMatch)
        {
            // A bold request met by a regular face is emboldened instead.
            *bold = weight >= 600 && matchedWeight < FC_WEIGHT_DEMIBOLD;
        }
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return file;
}

// The open font for a description, opened on first use. The height is the character cell, ascent
// plus descent, in pixels, as the font's description gives it.
TTF_Font* GetFont(ID3DXFont* font)
{
    D3DXFONT_DESCA description = {};
    if (font == nullptr || FAILED(font->GetDescA(&description)))
    {
        return nullptr;
    }
    description.FaceName[sizeof(description.FaceName) - 1] = '\0';
    int height = description.Height < 0 ? -description.Height : description.Height;
    if (height == 0)
    {
        height = 16;
    }
    for (int i = 0; i < openFontCount; ++i)
    {
        if (openFonts[i].height == height && openFonts[i].weight == description.Weight &&
            std::strcmp(openFonts[i].face, description.FaceName) == 0)
        {
            return openFonts[i].font;
        }
    }
    if (openFontCount == maxOpenFonts)
    {
        return nullptr;
    }
    if (!ttfStarted)
    {
        if (TTF_Init() != 0)
        {
            DXUTTrace(__FILE__, __LINE__, E_FAIL, L"DXUT: the font library did not start", false);
            return nullptr;
        }
        ttfStarted = true;
    }
    int index = 0;
    bool bold = false;
    std::string file = FindFace(description.FaceName, description.Weight, &index, &bold);
    TTF_Font* opened = file.empty() ? nullptr : TTF_OpenFontIndex(file.c_str(), height, index);
    if (opened == nullptr)
    {
        DXUTTrace(__FILE__, __LINE__, E_FAIL, L"DXUT: no face for the font", false);
        return nullptr;
    }
    // A negative height asks for the em size; a positive one for the cell, so scale to fit it.
    if (description.Height > 0 && TTF_FontHeight(opened) > height)
    {
        int size = height * height / TTF_FontHeight(opened);
        while (size > 1 && TTF_SetFontSize(opened, size) == 0 && TTF_FontHeight(opened) > height)
        {
            --size;
        }
    }
    if (bold)
    {
        TTF_SetFontStyle(opened, TTF_STYLE_BOLD);
    }
    OpenFont& entry = openFonts[openFontCount++];
    std::memcpy(entry.face, description.FaceName, sizeof(entry.face));
    entry.height = height;
    entry.weight = description.Weight;
    entry.font = opened;
    return opened;
}

// Draws an RGBA image with its top left at (x, y) pixels from the window's top left, blended over
// the frame, leaving every GL state as it was.
void DrawImage(const SDL_Surface* image, int x, int y)
{
    int width = 0;
    int height = 0;
    dxut::GetDrawableSize(&width, &height);
    if (height == 0)
    {
        return;
    }
    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_PIXEL_MODE_BIT | GL_CURRENT_BIT |
                 GL_DEPTH_BUFFER_BIT);
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_FOG);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_SCISSOR_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, image->pitch / 4);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    // GL counts rows from the bottom: start at the top row and draw downwards.
    glPixelZoom(1.0f, -1.0f);
    // Window coordinates, unclipped: the raster position stays valid even off the viewport.
    typedef void (*WindowPos2i)(GLint, GLint);
    WindowPos2i windowPos = reinterpret_cast<WindowPos2i>(SDL_GL_GetProcAddress("glWindowPos2i"));
    if (windowPos == nullptr)
    {
        glPopClientAttrib();
        glPopAttrib();
        return;
    }
    windowPos(x, height - y);
    glDrawPixels(image->w, image->h, GL_RGBA, GL_UNSIGNED_BYTE, image->pixels);
    glPopClientAttrib();
    glPopAttrib();
}

} // namespace

namespace dxut
{

void CloseFonts()
{
    for (int i = 0; i < openFontCount; ++i)
    {
        TTF_CloseFont(openFonts[i].font);
        openFonts[i] = OpenFont();
    }
    openFontCount = 0;
    if (ttfStarted)
    {
        TTF_Quit();
        // Nothing else here uses fontconfig: its configuration goes with the fonts.
        FcFini();
        ttfStarted = false;
    }
}

} // namespace dxut

CDXUTTextHelper::CDXUTTextHelper(ID3DXFont* font, ID3DXSprite* sprite, int lineHeight)
    : font(font), sprite(sprite), lineHeight(lineHeight), x(0), y(0), colour{1.0f, 1.0f, 1.0f, 1.0f}
{
}

CDXUTTextHelper::~CDXUTTextHelper() {}

void CDXUTTextHelper::Begin()
{
    if (sprite != nullptr)
    {
        sprite->Begin(D3DXSPRITE_ALPHABLEND);
    }
}

void CDXUTTextHelper::End()
{
    if (sprite != nullptr)
    {
        sprite->End();
    }
}

void CDXUTTextHelper::SetInsertionPos(int newX, int newY)
{
    x = newX;
    y = newY;
}

void CDXUTTextHelper::SetForegroundColor(D3DXCOLOR newColour)
{
    colour[0] = newColour.r;
    colour[1] = newColour.g;
    colour[2] = newColour.b;
    colour[3] = newColour.a;
}

HRESULT CDXUTTextHelper::DrawTextLine(const wchar_t* text)
{
    TTF_Font* ttf = GetFont(font);
    std::string line = dxut::ToUtf8(text);
    HRESULT hr = ttf != nullptr && text != nullptr ? S_OK : E_FAIL;
    if (SUCCEEDED(hr) && !line.empty())
    {
        const D3DCOLOR packed = D3DXCOLOR(colour[0], colour[1], colour[2], colour[3]);
        const SDL_Color foreground = {static_cast<Uint8>(packed >> 16),
                                      static_cast<Uint8>(packed >> 8), static_cast<Uint8>(packed),
                                      static_cast<Uint8>(packed >> 24)};
        SDL_Surface* rendered = TTF_RenderUTF8_Blended(ttf, line.c_str(), foreground);
        SDL_Surface* image = rendered == nullptr
                                 ? nullptr
                                 : SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_RGBA32, 0);
        if (image != nullptr)
        {
            DrawImage(image, x, y);
        }
        else
        {
            hr = E_FAIL;
        }
        SDL_FreeSurface(image);
        SDL_FreeSurface(rendered);
    }
    y += lineHeight;
    return hr;
}
