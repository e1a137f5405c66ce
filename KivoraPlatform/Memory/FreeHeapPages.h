#pragma once

namespace kivora::FreeHeapPages {

/// Hands the whole free pages of every heap arena back to the system. The allocator keeps
/// freed memory for reuse, so a page that was left shows as resident until this runs; it
/// costs a walk over the free lists, a few milliseconds, and changes nothing the program sees.
void release();

} // namespace kivora::FreeHeapPages
