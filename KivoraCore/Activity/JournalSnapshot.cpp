/*
 * Maps the whole journal read-only and keeps the locked descriptor beside the mapping for the
 * snapshot's life.
 */
#include "KivoraCore/Activity/JournalSnapshot.h"

#include "KivoraPlatform/Files/FileError.h"

#include <cerrno>

#include <sys/mman.h>
#include <sys/stat.h>

namespace kivora {

JournalSnapshot::JournalSnapshot(FileDescriptor lockedFile, const QString &path)
    : m_file(std::move(lockedFile))
{
    struct stat status {};
    if (::fstat(m_file.get(), &status) != 0)
        throw FileError::fromErrno(QStringLiteral("Cannot inspect"), path, errno);
    if (status.st_size == 0)
        return; // mmap refuses an empty range
    void *mapped = ::mmap(nullptr, size_t(status.st_size), PROT_READ, MAP_SHARED, m_file.get(), 0);
    if (mapped == MAP_FAILED)
        throw FileError::fromErrno(QStringLiteral("Cannot map"), path, errno);
    // Set only once the mapping succeeded: a non-null m_data is what tells the destructor to
    // unmap.
    m_data = static_cast<const char *>(mapped);
    m_size = qsizetype(status.st_size);
}

JournalSnapshot::~JournalSnapshot()
{
    // Null after an empty journal. This body runs before the members are destroyed, so the mapping
    // goes before m_file does.
    if (m_data)
        ::munmap(const_cast<char *>(m_data), size_t(m_size));
}

} // namespace kivora
