// The C run time's debug-heap switch. This platform has no debug heap, so setting its flags does
// nothing; the sanitizer build's leak check at exit does the heap's job instead.
#pragma once

#define _CRTDBG_ALLOC_MEM_DF 0x01
#define _CRTDBG_LEAK_CHECK_DF 0x20

// Answers the flags held before, which are always none.
inline int _CrtSetDbgFlag(int)
{
    return 0;
}
