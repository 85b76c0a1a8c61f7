// The few Windows types, constants and macros the system's code is written against.
#pragma once

#include <cstdint>

typedef std::int32_t HRESULT;
typedef std::int32_t LONG;
typedef std::uint32_t DWORD;
typedef std::uint32_t UINT;
typedef std::uint16_t WORD;
typedef std::uint8_t BYTE;
typedef int BOOL;
typedef std::uintptr_t WPARAM;
typedef std::intptr_t LPARAM;
typedef std::intptr_t LRESULT;
typedef char* LPSTR;
typedef const char* LPCSTR;
typedef const wchar_t* LPCWSTR;

// Opaque handles. A window handle carries the platform window's id (never 0 for a real window);
// an instance handle only needs to be non-null.
typedef struct HINSTANCE__* HINSTANCE;
typedef struct HWND__* HWND;
typedef struct HICON__* HICON;
typedef struct HMENU__* HMENU;
typedef struct HACCEL__* HACCEL;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

#define S_OK ((HRESULT)0)
#define S_FALSE ((HRESULT)1)
#define E_FAIL ((HRESULT)0x80004005)
#define E_INVALIDARG ((HRESULT)0x80070057)
#define E_OUTOFMEMORY ((HRESULT)0x8007000E)
#define SUCCEEDED(hr) (((HRESULT)(hr)) >= 0)
#define FAILED(hr) (((HRESULT)(hr)) < 0)

#define LOWORD(l) ((WORD)(((std::uintptr_t)(l)) & 0xffff))
#define HIWORD(l) ((WORD)((((std::uintptr_t)(l)) >> 16) & 0xffff))
#define MAKEWPARAM(l, h) ((WPARAM)(((DWORD)(WORD)(l)) | (((DWORD)(WORD)(h)) << 16)))

#define CW_USEDEFAULT ((int)0x80000000)

// Window messages the window layer delivers. WM_ACTIVATE: wParam holds the activation state in its
// low word and a non-zero high word while the window is minimised. WM_SIZE: wParam a SIZE_ value,
// lParam the new client width (low word) and height (high word).
#define WM_ACTIVATE 0x0006
#define WM_SIZE 0x0005
#define WM_PAINT 0x000F
#define WM_CLOSE 0x0010
#define WM_SYSKEYDOWN 0x0104
#define WA_INACTIVE 0
#define WA_ACTIVE 1
#define WA_CLICKACTIVE 2
#define SIZE_RESTORED 0
#define SIZE_MINIMIZED 1
#define SIZE_MAXIMIZED 2
#define VK_RETURN 0x0D
#define MAKELPARAM(l, h) ((LPARAM)(DWORD)(((DWORD)(WORD)(l)) | (((DWORD)(WORD)(h)) << 16)))

// Show commands the process entry may pass on.
#define SW_SHOWNORMAL 1
#define SW_SHOWDEFAULT 10

#define WINAPI
#define CALLBACK

struct RECT
{
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};

// This process's instance handle: one non-null value, the same wherever it is asked for.
inline HINSTANCE GetModuleHandleW(LPCWSTR)
{
    static char module;
    return reinterpret_cast<HINSTANCE>(&module);
}

// The program's entry, written by the program and called by the process entry of platform/win32
// with this process's instance, no previous instance, the command line after the program's name and
// a show command. Its result is the process's exit code.
int WINAPI WinMain(HINSTANCE instance, HINSTANCE previousInstance, LPSTR commandLine,
                   int showCommand);
