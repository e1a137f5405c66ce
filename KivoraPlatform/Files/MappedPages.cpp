#include "KivoraPlatform/Files/MappedPages.h"

#include "KivoraPlatform/Logging/LoggingCategory.h"

#include <cerrno>
#include <cstring>

#include <sys/mman.h>
#include <unistd.h>

namespace kivora::MappedPages {

namespace {

KIVORA_LOGGING_CATEGORY(lcMappedPages, "Files")

} // namespace

void release(const void *data, qsizetype size)
{
    if (!data || size <= 0)
        return;
    const auto page = quintptr(::sysconf(_SC_PAGESIZE));
    const auto start = quintptr(data);
    const quintptr first = (start + page - 1) & ~(page - 1);
    const quintptr end = (start + quintptr(size)) & ~(page - 1);
    if (end <= first)
        return;
    // For a private mapping of a file whose pages were never written, dropping them only
    // unmaps them: the next touch maps the file's unchanged contents again.
    if (::madvise(reinterpret_cast<void *>(first), end - first, MADV_DONTNEED) != 0)
        qCWarning(lcMappedPages) << "Cannot release mapped pages:" << std::strerror(errno);
}

} // namespace kivora::MappedPages
