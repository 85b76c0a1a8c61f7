// What the framework's own files share and nobody else uses.
#pragma once

#include <string>

namespace dxut
{

// UTF-8 of a wide string (UTF-32 here); characters that are not code points become U+FFFD.
std::string ToUtf8(const wchar_t* text);

// The text helper's open fonts, closed at shutdown with the rest of the framework.
void CloseFonts();

// The back buffer's size in pixels, for drawing text in window coordinates; 0 without a window.
void GetDrawableSize(int* width, int* height);

} // namespace dxut
