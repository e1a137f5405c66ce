#pragma once

#include "KivoraCore/FamilyCloud/CloudRetryWindow.h"
#include "KivoraCore/Files/FileIndex.h"
#include "KivoraCore/Files/FileLANReceiver.h"
#include "KivoraCore/Files/FileRecipient.h"
#include "KivoraCore/Files/FileShelf.h"
#include "KivoraCore/Foundation/CancellationToken.h"
#include "KivoraCore/Household/MacActivityBinding.h"
#include "KivoraCore/Profiles/ChildProfile.h"

#include <QCoroTask>

#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace kivora {

class FamilyPairing;
class MacActivityLog;

/// This computer's study-file service: the index of each served child's family shelf and
/// the child's transfer recipient (keyed by household child id), the index and the
/// computer-side tags of each profile's local shelf (keyed by profile id), the one running
/// sync pass, the local-network receiver, the cloud retry window and the last problem text.
///
/// GUI thread. The shelves' "index.json" and the local "tags.json" files are the persistent
/// state; nothing is read at creation.
class MacFiles : public QObject {
    Q_OBJECT
    Q_PROPERTY(qint64 revision READ revision NOTIFY revisionChanged)
    Q_PROPERTY(QString problem READ problemText NOTIFY problemChanged)

public:
    /// What the service reads besides the shelves.
    struct Services {
        /// The stored local profiles (the child session's catalogue); none without one.
        std::function<std::optional<QList<ChildProfile>>()> storedProfiles;
        /// The journal of removals; none writes no line.
        MacActivityLog *journal = nullptr;
        /// The library root; empty: "FileLibrary" in the data root.
        QString libraryRoot;
        /// Tests only: the receiver listens on 127.0.0.1 and reports its port here.
        FileLANReceiver::Ready loopbackReady;
    };

    static MacFiles &shared();
    /// Test builds only, before the shared service is first used: its receiver listens on
    /// 127.0.0.1 alone, announces nothing and reports its port to `ready`.
    static void listenOnLoopbackForTests(FileLANReceiver::Ready ready);

    explicit MacFiles(Services services, QObject *parent = nullptr);
    ~MacFiles() override;

    // --- State ------------------------------------------------------------------------

    const QMap<QUuid, FileIndex> &indices() const { return m_indices; }
    qint64 revision() const { return m_revision; }
    const std::optional<QString> &problem() const { return m_problem; }
    QString problemText() const { return m_problem.value_or(QString()); }
    const QMap<QUuid, FileRecipient> &recipients() const { return m_recipients; }
    const QString &scope() const { return m_scope; }
    /// Whether a sync pass runs.
    bool running() const { return bool(m_task); }
    FileLANReceiver *listener() const { return m_listener.get(); }
    const CloudRetryWindow &retry() const { return m_retry; }
    const QMap<QUuid, FileIndex> &localIndices() const { return m_localIndices; }
    const QMap<QUuid, QMap<QUuid, QStringList>> &tagsByProfile() const { return m_tagsByProfile; }

    /// Stops the pass and forgets the binding's state (scope, recipients, family indices,
    /// retry window, problem); stops the receiver. Revision, local indices and tags stay.
    void reset();

    /// "FileLibrary" in the data root (or the root the services name), made when missing.
    /// FileError when it cannot be made.
    QString libraryRoot() const;
    /// The profile's local shelf: "Local"/<family, else profile id>/<profile id> in the
    /// library root, made when missing.
    FileShelf localShelf(const ChildProfile &profile) const;
    /// The profile's family shelf (library root/<family>/<child>); none without both ids.
    std::optional<FileShelf> familyShelf(const ChildProfile &profile) const;
    /// The shelf's index; the folders of ids it records as removed that are still on disk are
    /// deleted (a failed deletion only sets `problem`). Load failures are thrown.
    FileIndex readIndex(const FileShelf &shelf);
    /// The files the files page shows for `profile`: its family files, then its local ones,
    /// computer-side tags in place of their own, newest added first (stable).
    QList<StudyFile> files(const ChildProfile &profile) const;

    // --- Local operations -------------------------------------------------------------

    /// PairingFailure "孩子档案已变化，请重新选择。" unless the stored profile of the same id is
    /// available, of the same family and generation.
    void checkProfile(const ChildProfile &profile) const;
    /// Reads the profile's local index and tags and (when not loaded yet, or `force`) its
    /// family index into the service. Never throws: failures go to `problem`.
    void load(const ChildProfile &profile, bool force);
    /// Copies the file at `path` onto the profile's local shelf (off the GUI thread) and
    /// indexes it. The profile is checked before and after the copy; a failure after it
    /// deletes the copy.
    QCoro::Task<void> addFile(QString path, ChildProfile profile);
    /// Removes the file from this computer (local shelf, else the family shelf), drops its
    /// tag entry and writes the journal line "移除学习文件". PairingFailure
    /// "这份文件已不在当前档案中。" when neither shelf can take it.
    void removeFile(const StudyFile &file, const ChildProfile &profile);
    /// Sets (a list, normalised) or removes (none) the computer-side tags of `file`.
    void setTags(const std::optional<QStringList> &tags, const StudyFile &file, const ChildProfile &profile);
    /// The tag file of a shelf; the empty map when it is missing.
    static QMap<QUuid, QStringList> readTags(const FileShelf &shelf);
    /// The tag editor's text as tags: split at ",", "，", "、" and line feeds, normalised.
    static QStringList editedTags(const QString &text);

    // --- Sync pass --------------------------------------------------------------------

    /// Starts a pass for the children of `binding` served here, unless one runs for the same
    /// scope, the retry window is closed or no child is served. A child whose assigned-child
    /// record does not read is served under its available stored profile (its family,
    /// generation and this computer), and every pass shows that record's skipped line. A new
    /// scope resets first.
    void sync(const MacActivityBinding &binding, FamilyPairing &service);
    /// The child is on this computer and not being handed over.
    static bool isServedHere(const MacAssignment &assignment, const MacActivityBinding &binding);
    /// "<family>/<installation>[/<child>.<generation>…]", children in text order.
    static QString scopeOf(const MacActivityBinding &binding, const QList<MacAssignment> &served);
    /// InactiveDeviceBinding, or a cloud error 10, 9, 28 or 26.
    static bool isLostAccess(const std::exception_ptr &failure);
    /// The receiver's callbacks; callable on any thread, they act on the GUI thread.
    void receiverChanged();
    void receiverFailed(const QString &text);

signals:
    void indicesChanged();
    void revisionChanged();
    void problemChanged();
    void recipientsChanged();
    void scopeChanged();
    void runningChanged();
    void localIndicesChanged();
    void tagsChanged();

private:
    struct Pass {
        CancellationToken cancel;
    };

    void setProblem(const std::optional<QString> &problem);
    void setIndex(const QUuid &child, const FileIndex &index);
    void setLocalIndex(const QUuid &profile, const FileIndex &index);
    void setTagsOf(const QUuid &profile, const QMap<QUuid, QStringList> &tags);
    void addRevision();
    void setRecipient(const QUuid &child, const std::optional<FileRecipient> &recipient);
    void setTask(std::shared_ptr<Pass> task);
    void updateListener(const QUuid &installation);
    void indexAddedFile(const StudyFile &file, const ChildProfile &profile, const FileShelf &shelf);

    QCoro::Task<void> syncPass(std::shared_ptr<Pass> pass, QString scope, QList<MacAssignment> assignments,
                               FamilyPairing &service, MacActivityBinding binding);
    QCoro::Task<void> syncChild(const Pass &pass, const MacAssignment &assignment, FamilyPairing &service,
                                const MacActivityBinding &binding, std::exception_ptr &failure,
                                QStringList &skipped);
    QCoro::Task<void> downloadOriginals(const Pass &pass, const FileIndex &index, const FileRecipient &recipient,
                                        const FileShelf &shelf, FamilyPairing &service, std::exception_ptr &failure);
    void loseAccess(const QUuid &child, const QUuid &installation);
    /// The assignment the available stored profile of `child` in the binding's family was
    /// made under; none without one.
    std::optional<MacAssignment> keptAssignment(const QUuid &child, const MacActivityBinding &binding) const;
    /// The skipped-record line of each unreadable assigned-child record of `binding`.
    static QStringList unreadableLines(const MacActivityBinding &binding);

    Services m_services;
    QMap<QUuid, FileIndex> m_indices;
    qint64 m_revision = 0;
    std::optional<QString> m_problem;
    QMap<QUuid, FileRecipient> m_recipients;
    QString m_scope;
    std::shared_ptr<Pass> m_task;
    std::unique_ptr<FileLANReceiver> m_listener;
    CloudRetryWindow m_retry;
    QMap<QUuid, FileIndex> m_localIndices;
    QMap<QUuid, QMap<QUuid, QStringList>> m_tagsByProfile;
};

} // namespace kivora
