// The catalogue's revision: raised with each change of the library's videos or tags and
// kept beside the library key (CatalogueRevisionRecord), so that a catalogue put back from
// an older copy, with the vault files of videos removed since, is refused.
#include "KivoraCore/Video/VideoLibrary.h"

#include "KivoraPlatform/Logging/LoggingCategory.h"

#include <QDir>
#include <QFileInfo>

namespace kivora {

KIVORA_LOGGING_CATEGORY(lcLibraryRevision, "VideoLibrary")

namespace {

const QString olderCatalogueRefusal = QStringLiteral(
    "视频库目录比这台电脑记录的版本旧，可能是从旧的副本放回的。已将它和视频文件另行保存，视频库从空目录开始，请家长重新添加视频。");

/// The catalogue and the vault files and covers beside it (named like a UUID).
QStringList catalogueAndItsFiles(const QString &folder)
{
    QStringList entries;
    for (const QString &entry : QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        if (entry == QLatin1String("catalog") || (entry.size() == 36 && !QUuid::fromString(entry).isNull()))
            entries.append(entry);
    }
    return entries;
}

} // namespace

void VideoLibrary::checkCatalogueRevision()
{
    if (!m_revisions)
        return;
    const std::optional<qint64> recorded = m_revisions->read();
    const bool hasCatalogue = QFileInfo::exists(QDir(m_folder).filePath(QStringLiteral("catalog")));
    if (!recorded) {
        // The first opening with a record: the catalogue found is the latest, and every copy
        // taken before is older than the one written now.
        if (hasCatalogue)
            save(m_index);
        return;
    }
    m_revisionRecorded = true;
    if (hasCatalogue && m_revision < *recorded) {
        qCWarning(lcLibraryRevision).noquote() << "The library's catalogue has revision" << m_revision
                                               << "where the keyring records" << *recorded << "; it is kept aside.";
        keepEntriesAside(catalogueAndItsFiles(m_folder));
        m_index = Index();
        m_catalogueRefusal = olderCatalogueRefusal;
    }
    if (m_revision > *recorded)
        recordCatalogueRevision(m_revision); // a save whose record did not reach the keyring
    m_revision = std::max(m_revision, *recorded);
}

qint64 VideoLibrary::revisionAfter(const Index &index) const
{
    const bool changed = index.videos != m_index.videos || index.tags != m_index.tags;
    return changed || (m_revisions && !m_revisionRecorded) ? m_revision + 1 : m_revision;
}

void VideoLibrary::recordCatalogueRevision(qint64 revision)
{
    m_revision = revision;
    if (!m_revisions)
        return;
    try {
        m_revisions->write(revision);
        m_revisionRecorded = true;
    } catch (const std::exception &failure) {
        // The catalogue stands; the next change tries to record again.
        m_revisionRecorded = false;
        qCWarning(lcLibraryRevision).noquote() << "The catalogue's revision" << revision
                                               << "could not be recorded:" << failure.what();
    }
}

} // namespace kivora
