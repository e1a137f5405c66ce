// The study-file sync pass: for every child served here, the child's transfer recipient,
// the listing of its file zone into the shelf's index, the files that left deleted, the
// originals of small files downloaded, and the receipts of what this computer holds.
#include "KivoraCore/Files/MacFiles.h"
#include "KivoraCore/Foundation/TaskFailure.h"

#include "KivoraCore/FamilyCloud/FamilyPairing.h"
#include "KivoraCore/FamilyCloud/SkippedRecord.h"
#include "KivoraCore/Foundation/UuidText.h"
#include "KivoraCore/Household/InactiveDeviceBinding.h"
#include "KivoraPlatform/Cloud/CloudError.h"

#include <QFileInfo>
#include <QPointer>

#include <algorithm>

// g++ 12 gives a coroutine's frame the linkage of its function (GCC bug 101118), and in a
// unity batch this file is not the main file: it warns of the frame's lambdas, awaiters and
// Qt's logging holders as if they were members of a class in a header. Only for this file.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wsubobject-linkage"

namespace kivora {

namespace {

/// Thrown at a checkpoint of a cancelled pass; ends the pass without touching its outcome.
struct SyncPassCancelled {};

void checkPassGoesOn(const CancellationToken &cancel)
{
    if (cancel.isCancelled())
        throw SyncPassCancelled();
}

QString syncIdText(const QUuid &id)
{
    return uuidText(id);
}

} // namespace

bool MacFiles::isServedHere(const MacAssignment &assignment, const MacActivityBinding &binding)
{
    return assignment.child.device == binding.installation && !assignment.child.destination;
}

QString MacFiles::scopeOf(const MacActivityBinding &binding, const QList<MacAssignment> &served)
{
    QStringList children;
    for (const MacAssignment &assignment : served)
        children.append(syncIdText(assignment.child.id) + QLatin1Char('.') + QString::number(assignment.child.generation));
    std::sort(children.begin(), children.end());
    return (QStringList{syncIdText(binding.family), syncIdText(binding.installation)} + children).join(QLatin1Char('/'));
}

bool MacFiles::isLostAccess(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const InactiveDeviceBinding &) {
        return true;
    } catch (const CloudError &error) {
        const CloudErrorCode code = error.code();
        return code == CloudErrorCode::PermissionFailure || code == CloudErrorCode::NotAuthenticated
            || code == CloudErrorCode::UserDeletedZone || code == CloudErrorCode::ZoneNotFound;
    } catch (...) {
    }
    return false;
}

std::optional<MacAssignment> MacFiles::keptAssignment(const QUuid &child, const MacActivityBinding &binding) const
{
    const std::optional<QList<ChildProfile>> stored =
        m_services.storedProfiles ? m_services.storedProfiles() : std::nullopt;
    if (!stored)
        return std::nullopt;
    for (const ChildProfile &profile : *stored) {
        if (!profile.available || profile.family != binding.family || profile.child != child)
            continue;
        HouseholdChild kept;
        kept.id = child;
        kept.name = profile.name;
        kept.device = binding.installation;
        kept.generation = profile.generation;
        return MacAssignment{binding.family, kept, std::nullopt, false, binding.zone};
    }
    return std::nullopt;
}

QStringList MacFiles::unreadableLines(const MacActivityBinding &binding)
{
    QStringList lines;
    for (const UnreadableAssignment &record : binding.unreadable)
        lines.append(skippedRecordText(UnreadableAssignment::kind, record.reason));
    return lines;
}

void MacFiles::sync(const MacActivityBinding &binding, FamilyPairing &service)
{
    QList<MacAssignment> served;
    for (const MacAssignment &assignment : binding.assignments) {
        if (isServedHere(assignment, binding))
            served.append(assignment);
    }
    // A child whose assignment does not read keeps the binding its profile here was made
    // under: its library and the receiver go on until the parents' side rewrites the record.
    for (const QUuid &child : binding.unreadableChildren()) {
        if (const std::optional<MacAssignment> kept = keptAssignment(child, binding))
            served.append(*kept);
    }
    const QString scope = scopeOf(binding, served);
    if (scope != m_scope) {
        reset();
        m_scope = scope;
        emit scopeChanged();
    }
    const QStringList unreadable = unreadableLines(binding);
    if (served.isEmpty() && !m_task)
        setProblem(unreadable.isEmpty() ? std::nullopt : std::optional<QString>(unreadable.join(QLatin1Char('\n'))));
    if (m_task || m_retry.isWaiting() || served.isEmpty())
        return;
    auto pass = std::make_shared<Pass>();
    setTask(pass);
    // Runs on by itself; its outcome is the state it leaves here.
    syncPass(pass, scope, served, service, binding);
}

QCoro::Task<void> MacFiles::syncPass(std::shared_ptr<Pass> pass, QString scope, QList<MacAssignment> assignments,
                                     FamilyPairing &service, MacActivityBinding binding)
{
    const QPointer<MacFiles> alive(this);
    bool ended = false;
    if (!m_listener) {
        try {
            m_listener = std::make_unique<FileLANReceiver>(
                libraryRoot(), [this] { receiverChanged(); }, [this](const QString &text) { receiverFailed(text); });
        } catch (const std::exception &error) {
            if (!pass->cancel.isCancelled())
                setProblem(QString::fromUtf8(error.what()));
            ended = true;
        }
    }
    std::exception_ptr failure;
    QStringList skipped;
    for (qsizetype index = 0; !ended && index < assignments.size(); ++index) {
        try {
            co_await syncChild(*pass, assignments.at(index), service, binding, failure, skipped);
        } catch (const SyncPassCancelled &) {
            ended = true;
        } catch (...) {
            if (!alive || pass->cancel.isCancelled()) {
                ended = true;
                break;
            }
            failure = std::current_exception();
            if (isLostAccess(failure))
                loseAccess(assignments.at(index).child.id, binding.installation);
        }
        if (!alive)
            co_return;
    }
    if (!alive)
        co_return;
    if (!ended && !pass->cancel.isCancelled()) {
        if (failure)
            m_retry.note(failure);
        // The records a listing left out are shown by this pass alone: the next one does not
        // read them again. An unreadable assignment is shown by every pass that still reads it.
        QStringList problems = unreadableLines(binding) + skipped;
        if (failure)
            problems.prepend(exceptionText(failure));
        setProblem(problems.isEmpty() ? std::nullopt : std::optional<QString>(problems.join(QLatin1Char('\n'))));
    }
    if (m_scope == scope && m_task == pass)
        setTask(nullptr);
}

QCoro::Task<void> MacFiles::syncChild(const Pass &pass, const MacAssignment &assignment, FamilyPairing &service,
                                      const MacActivityBinding &binding, std::exception_ptr &failure,
                                      QStringList &skipped)
{
    const QUuid child = assignment.child.id;
    const FileRecipient recipient = co_await service.fileRecipient(assignment, binding);
    checkPassGoesOn(pass.cancel);
    setRecipient(child, recipient);
    updateListener(binding.installation);

    const FileShelf shelf(libraryRoot(), binding.family, child);
    const FileIndex old = shelf.loadIndex();
    const FileIndexChanges fetched = co_await service.fetchFileChanges(recipient, old, pass.cancel);
    checkPassGoesOn(pass.cancel);
    const FileIndex next = shelf.commitIndex(fetched.index);
    skipped += fetched.skipped;
    setIndex(child, next);

    QSet<QUuid> vanished;
    for (auto item = old.items.cbegin(); item != old.items.cend(); ++item) {
        if (!next.items.contains(item.key()))
            vanished.insert(item.key());
    }
    vanished.unite(next.removed - old.removed);
    for (const QUuid &id : std::as_const(vanished))
        shelf.deleteFolder(id);

    co_await downloadOriginals(pass, next, recipient, shelf, service, failure);
    checkPassGoesOn(pass.cancel);

    QSet<QUuid> received;
    const FileIndex current = shelf.loadIndex();
    for (const StudyFile &file : current.items) {
        if (QFileInfo::exists(shelf.originalURL(file)))
            received.insert(file.id);
    }
    co_await service.saveFileReceipts(received, recipient);
}

QCoro::Task<void> MacFiles::downloadOriginals(const Pass &pass, const FileIndex &index, const FileRecipient &recipient,
                                              const FileShelf &shelf, FamilyPairing &service,
                                              std::exception_ptr &failure)
{
    const QPointer<MacFiles> alive(this);
    for (const StudyFile &file : index.files()) {
        if (file.size >= StudyFile::lanThreshold || QFileInfo::exists(shelf.originalURL(file)))
            continue;
        checkPassGoesOn(pass.cancel);
        try {
            co_await service.downloadOriginal(file, recipient, shelf);
            if (!alive)
                co_return;
            // Removed on this computer while it downloaded.
            if (shelf.loadIndex().removed.contains(file.id))
                shelf.deleteFolder(file.id);
            addRevision();
        } catch (...) {
            if (!alive)
                co_return;
            failure = std::current_exception();
        }
    }
}

void MacFiles::loseAccess(const QUuid &child, const QUuid &installation)
{
    setRecipient(child, std::nullopt);
    setIndex(child, FileIndex());
    updateListener(installation);
}

} // namespace kivora

#pragma GCC diagnostic pop
