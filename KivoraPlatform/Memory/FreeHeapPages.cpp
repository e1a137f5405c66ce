#include "KivoraPlatform/Memory/FreeHeapPages.h"

#include <malloc.h>

namespace kivora::FreeHeapPages {

void release()
{
    // glibc: with no padding to keep, every arena's free pages are returned, not only the
    // top of the main heap.
    malloc_trim(0);
}

} // namespace kivora::FreeHeapPages
