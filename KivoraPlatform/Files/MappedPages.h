#pragma once

#include <QtGlobal>

namespace kivora::MappedPages {

/// Lets the system take back the resident pages that lie wholly inside `size` bytes at
/// `data`, which must be read-only bytes of a mapped file that nothing writes (such as the
/// program's own resources): the bytes stay valid and unchanged, and a page is read back
/// from the file when it is touched again. Pages shared with bytes outside the range are
/// kept. Best effort: a failure is only logged. Safe while other threads read the bytes.
void release(const void *data, qsizetype size);

} // namespace kivora::MappedPages
