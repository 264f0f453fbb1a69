#include "Platform/FreeHeap.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

bool platform::returnFreeHeap()
{
#if defined(__GLIBC__)
    return malloc_trim(0) != 0;
#else
    return false;
#endif
}
