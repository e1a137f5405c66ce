// The files page's operations on one child profile: loading its shelves into the service,
// adding files from this computer's disk, removing a file from this computer, and the
// computer-side tags in "tags.json" of the profile's local shelf.
#include "KivoraCore/Files/MacFiles.h"

#include "KivoraCore/Activity/MacActivityLog.h"
#include "KivoraCore/FamilyCloud/NormalizedTags.h"
#include "KivoraCore/Files/StudyFileTypes.h"
#include "KivoraCore/Foundation/JsonCoding.h"
#include "KivoraCore/Foundation/JsonSerialization.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraPlatform/Files/AtomicFile.h"
#include "KivoraPlatform/Files/FileError.h"

#include <QtConcurrent/QtConcurrentRun>
#include <QCoroFuture>
#include <QRegularExpression>

#include <cerrno>

namespace kivora {

namespace {

const QString profileChanged = QStringLiteral("孩子档案已变化，请重新选择。");
const QString fileNotInProfile = QStringLiteral("这份文件已不在当前档案中。");

QString tagFilePath(const FileShelf &shelf)
{
    return shelf.root() + QStringLiteral("/tags.json");
}

} // namespace

// The first stored profile with the same id decides alone, whether it passes or fails. A copy held
// at generation 3 is refused once the stored profile is at 4. Without a catalogue nothing can be
// confirmed, so that throws too.
void MacFiles::checkProfile(const ChildProfile &profile) const
{
    const std::optional<QList<ChildProfile>> stored =
        m_services.storedProfiles ? m_services.storedProfiles() : std::nullopt;
    if (!stored)
        throw PairingFailure(profileChanged);
    for (const ChildProfile &candidate : *stored) {
        if (candidate.id != profile.id)
            continue;
        if (candidate.available && candidate.family == profile.family && candidate.generation == profile.generation)
            return;
        break;
    }
    throw PairingFailure(profileChanged);
}

void MacFiles::load(const ChildProfile &profile, bool force)
{
    if (!profile.available)
        return;
    try {
        const FileShelf shelf = localShelf(profile);
        // The index is set before the tags are read, so an unreadable "tags.json" still leaves the
        // fresh index in place, with the earlier tags beside it.
        setLocalIndex(profile.id, readIndex(shelf));
        setTagsOf(profile.id, readTags(shelf));
    } catch (const std::exception &error) {
        setProblem(QString::fromUtf8(error.what()));
    }
    if (!profile.child || !profile.family)
        return;
    // Only the family index is kept between calls, since the sync pass also sets it; the local
    // half above is read again at every call.
    if (!force && m_indices.contains(*profile.child))
        return;
    try {
        const std::optional<FileShelf> shelf = familyShelf(profile);
        setIndex(*profile.child, readIndex(*shelf));
    } catch (const std::exception &error) {
        setProblem(QString::fromUtf8(error.what()));
    }
}

QCoro::Task<void> MacFiles::addFile(QString path, ChildProfile profile)
{
    checkProfile(profile);
    const FileShelf shelf = localShelf(profile);
    // Copying and hashing a large file stays off the GUI thread.
    QFuture<std::pair<std::optional<StudyFile>, std::exception_ptr>> importing = QtConcurrent::run([path, shelf] {
        // The worker uses its own copies of path and shelf and hands a failure back as a value.
        // Thrown through the future, an exception that is no QException would lose its type before
        // the rethrow below.
        try {
            return std::pair{std::optional<StudyFile>(shelf.importFile(path, StudyFileTypes::identifierOfFile(path))),
                             std::exception_ptr()};
        } catch (...) {
            return std::pair{std::optional<StudyFile>(), std::current_exception()};
        }
    });
    const auto [imported, failure] = co_await importing;
    if (failure)
        std::rethrow_exception(failure);
    indexAddedFile(*imported, profile, shelf);
}

void MacFiles::indexAddedFile(const StudyFile &file, const ChildProfile &profile, const FileShelf &shelf)
{
    try {
        checkProfile(profile);
        // Loaded from disk again after the copy, so that entries saved while it ran are kept.
        FileIndex index = shelf.loadIndex();
        index.items.insert(file.id, file);
        shelf.saveIndex(index);
        setLocalIndex(profile.id, index);
    } catch (...) {
        // Never a copy on disk without an index entry.
        try {
            shelf.deleteFolder(file.id);
        } catch (...) {
        }
        // The inner handler has ended by now, so this passes on the failure that led here, not one
        // from the deletion.
        throw;
    }
}

void MacFiles::removeFile(const StudyFile &file, const ChildProfile &profile)
{
    checkProfile(profile);
    const FileShelf local = localShelf(profile);
    const FileIndex localIndex = local.loadIndex();
    std::optional<FileShelf> shelf;
    // The local shelf goes first: an id present on both shelves leaves only the local one in this
    // call.
    if (localIndex.items.contains(file.id)) {
        shelf = local;
    } else {
        if (!profile.family || !profile.child)
            throw PairingFailure(fileNotInProfile);
        shelf = familyShelf(profile);
    }
    try {
        shelf->removeFile(file.id);
        // Family files have their tags in the local shelf's tag file too, so this applies
        // whichever shelf held the file.
        if (m_tagsByProfile.value(profile.id).contains(file.id))
            setTags(std::nullopt, file, profile);
    } catch (...) {
        // The removal may have got halfway, for example with the file gone and the tag file not
        // written. The state is read again from disk before the error goes on.
        load(profile, true);
        throw;
    }
    if (m_services.journal)
        m_services.journal->record(QStringLiteral("家长"), QStringLiteral("移除学习文件"), file.name, &profile,
                                   ActivityModule::fileLibrary);
    load(profile, true);
}

// An empty list differs from none: it still leaves an entry that stands in for the file's own
// tags, while none drops the entry and lets those show again.
void MacFiles::setTags(const std::optional<QStringList> &tags, const StudyFile &file, const ChildProfile &profile)
{
    checkProfile(profile);
    const FileShelf shelf = localShelf(profile);
    QMap<QUuid, QStringList> map = readTags(shelf);
    if (tags)
        map.insert(file.id, normalizedTags(*tags));
    else
        map.remove(file.id);
    // The whole map is written before memory changes, so a failed write leaves the held tags as
    // they were.
    AtomicFile::write(tagFilePath(shelf), Json::serialize(Json::encode(map)));
    setTagsOf(profile.id, map);
}

QMap<QUuid, QStringList> MacFiles::readTags(const FileShelf &shelf)
{
    QByteArray bytes;
    try {
        bytes = AtomicFile::read(tagFilePath(shelf));
    } catch (const FileError &error) {
        // Only a missing file counts as no tags. Other read errors must go on, or setTags would
        // replace existing tags with a map of one entry.
        if (error.errorNumber() == ENOENT)
            return {};
        throw;
    }
    return Json::decode<QMap<QUuid, QStringList>>(Json::parse(bytes));
}

QStringList MacFiles::editedTags(const QString &text)
{
    // Empty pieces are kept by the split: "a,，b" gives "a", "" and "b", and normalizedTags
    // receives all three.
    static const QRegularExpression separators(QStringLiteral("[,，、\\n]"));
    return normalizedTags(text.split(separators));
}

} // namespace kivora
