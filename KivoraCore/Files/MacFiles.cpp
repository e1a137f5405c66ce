/*
 * Holds the study-file state in memory and announces its changes by signals, mostly through small
 * setters that store and then emit. Shelves are built on demand under one library root, with local
 * profiles in their own "Local" branch beside the family shelves. Callbacks from the receiver are
 * queued to this object's thread before they touch the state.
 */
#include "KivoraCore/Files/MacFiles.h"

#include "KivoraCore/Activity/MacActivityLog.h"
#include "KivoraCore/Profiles/ChildProfiles.h"
#include "KivoraCore/Session/ChildSession.h"
#include "KivoraPlatform/Files/FileError.h"
#include "KivoraPlatform/Paths/AppPaths.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>

namespace kivora {

namespace {

FileLANReceiver::Ready &sharedLoopbackReady()
{
    static FileLANReceiver::Ready ready;
    return ready;
}

MacFiles::Services sharedFilesServices()
{
    MacFiles::Services services;
    services.loopbackReady = sharedLoopbackReady();
    services.storedProfiles = []() -> std::optional<QList<ChildProfile>> {
        // No catalog gives nullopt, which stays distinct from a catalog without profiles.
        if (ChildProfiles *catalog = ChildSession::shared().catalog())
            return catalog->profiles();
        return std::nullopt;
    };
    services.journal = &MacActivityLog::shared();
    return services;
}

} // namespace

MacFiles &MacFiles::shared()
{
    // Never deleted, so the destructor does not run at program exit, when other statics it relies
    // on may be gone.
    static MacFiles *files = new MacFiles(sharedFilesServices());
    return *files;
}

void MacFiles::listenOnLoopbackForTests(FileLANReceiver::Ready ready)
{
    // Has to run before the first call to shared(), whose services copy the callback once; a later
    // assignment would not reach the instance.
    sharedLoopbackReady() = std::move(ready);
}

MacFiles::MacFiles(Services services, QObject *parent) : QObject(parent), m_services(std::move(services)) {}

MacFiles::~MacFiles()
{
    // Cancels directly, since setTask would also emit a signal from an object being destroyed.
    if (m_task)
        m_task->cancel.cancel();
}

void MacFiles::reset()
{
    // The running pass is cancelled before the state is cleared. Local indices, tags and the
    // revision keep their values through a reset.
    setTask(nullptr);
    if (!m_scope.isEmpty()) {
        m_scope.clear();
        emit scopeChanged();
    }
    if (m_listener)
        m_listener->update(std::nullopt, {}, m_services.loopbackReady);
    if (!m_recipients.isEmpty()) {
        m_recipients.clear();
        emit recipientsChanged();
    }
    m_indices.clear();
    emit indicesChanged();
    m_retry = CloudRetryWindow();
    setProblem(std::nullopt);
}

QString MacFiles::libraryRoot() const
{
    const QString root =
        m_services.libraryRoot.isEmpty() ? AppPaths::dataRoot() + QStringLiteral("/FileLibrary") : m_services.libraryRoot;
    if (!QDir().mkpath(root))
        throw FileError::fromErrno(QStringLiteral("create folder"), root, errno ? errno : EACCES);
    return root;
}

FileShelf MacFiles::localShelf(const ChildProfile &profile) const
{
    // A profile without a family uses its own id for both levels, giving Local/<id>/<id>.
    return FileShelf(libraryRoot() + QStringLiteral("/Local"), profile.family.value_or(profile.id), profile.id);
}

std::optional<FileShelf> MacFiles::familyShelf(const ChildProfile &profile) const
{
    if (!profile.family || !profile.child)
        return std::nullopt;
    return FileShelf(libraryRoot(), *profile.family, *profile.child);
}

FileIndex MacFiles::readIndex(const FileShelf &shelf)
{
    const FileIndex index = shelf.loadIndex();
    // A removal interrupted between saving the index and deleting the folder ends here.
    for (const QUuid &id : index.removed) {
        if (!QFileInfo::exists(shelf.folder(id)))
            continue;
        // A folder that cannot be deleted is reported as a problem, but the loop goes on and the
        // index is still returned; the next read tries again.
        try {
            shelf.deleteFolder(id);
        } catch (const std::exception &error) {
            setProblem(QString::fromUtf8(error.what()));
        }
    }
    return index;
}

QList<StudyFile> MacFiles::files(const ChildProfile &profile) const
{
    QList<StudyFile> joined;
    if (profile.child && m_indices.contains(*profile.child))
        joined += m_indices.value(*profile.child).files();
    if (m_localIndices.contains(profile.id))
        joined += m_localIndices.value(profile.id).files();
    const QMap<QUuid, QStringList> tags = m_tagsByProfile.value(profile.id);
    for (StudyFile &file : joined) {
        const auto entry = tags.constFind(file.id);
        // A file without an entry keeps the tags from its index, while an entry with an empty list
        // clears them.
        if (entry != tags.constEnd())
            file.tags = *entry;
    }
    // Newest first; the stable sort keeps family files ahead of local ones when their dates are
    // equal.
    std::stable_sort(joined.begin(), joined.end(), [](const StudyFile &a, const StudyFile &b) { return a.added > b.added; });
    return joined;
}

void MacFiles::setProblem(const std::optional<QString> &problem)
{
    if (problem == m_problem)
        return;
    m_problem = problem;
    emit problemChanged();
}

void MacFiles::setIndex(const QUuid &child, const FileIndex &index)
{
    m_indices.insert(child, index);
    emit indicesChanged();
}

void MacFiles::setLocalIndex(const QUuid &profile, const FileIndex &index)
{
    m_localIndices.insert(profile, index);
    emit localIndicesChanged();
}

void MacFiles::setTagsOf(const QUuid &profile, const QMap<QUuid, QStringList> &tags)
{
    m_tagsByProfile.insert(profile, tags);
    emit tagsChanged();
}

void MacFiles::addRevision()
{
    ++m_revision;
    emit revisionChanged();
}

void MacFiles::setRecipient(const QUuid &child, const std::optional<FileRecipient> &recipient)
{
    if (recipient)
        m_recipients.insert(child, *recipient);
    else
        m_recipients.remove(child);
    emit recipientsChanged();
}

void MacFiles::setTask(std::shared_ptr<Pass> task)
{
    // Setting the current pass again must do nothing, or the lines below would cancel the very
    // pass being kept.
    if (task == m_task)
        return;
    if (m_task)
        m_task->cancel.cancel();
    m_task = std::move(task);
    emit runningChanged();
}

void MacFiles::updateListener(const QUuid &installation)
{
    if (m_listener)
        m_listener->update(installation, m_recipients.values(), m_services.loopbackReady);
}

void MacFiles::receiverChanged()
{
    // Queued even when called on this object's own thread, so the revision changes only after the
    // caller has returned to the event loop.
    QMetaObject::invokeMethod(this, [this] { addRevision(); }, Qt::QueuedConnection);
}

void MacFiles::receiverFailed(const QString &text)
{
    // The text is captured by value because the call runs later, when the caller's string may no
    // longer exist.
    QMetaObject::invokeMethod(this, [this, text] { setProblem(text); }, Qt::QueuedConnection);
}

} // namespace kivora
