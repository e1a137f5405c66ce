#pragma once

#include "KivoraPlatform/Cloud/CloudAccountStatus.h"
#include "KivoraPlatform/Cloud/CloudPush.h"

#include <QCoroTask>

#include <QFileSystemWatcher>
#include <QObject>
#include <QPromise>
#include <QTimer>

#include <atomic>
#include <memory>
#include <optional>

namespace kivora {

class CloudSession;

/// Brings the pushes of this process's account, made by other processes, to this thread.
///
/// Every commit that queues pushes (or changes an account's status) writes the store's
/// signal file; the watcher sees the write through inotify (QFileSystemWatcher), with a
/// slow poll in case the watch is lost, and reads the new push rows on the worker. Pushes
/// queued before the watch began are not replayed: change tokens cover what was missed.
class CloudPushWatcher : public QObject {
    Q_OBJECT

public:
    /// Milliseconds between polls when no file change arrives.
    static constexpr int pollInterval = 2000;

    CloudPushWatcher(std::shared_ptr<CloudSession> session, const QString &signalFilePath, QObject *parent = nullptr);
    ~CloudPushWatcher() override;

    /// Whether the watch has begun (pushes from now on will arrive). Never right after the
    /// constructor: the watch begins once the thread's event loop runs, and says so with
    /// watching(), which a slot connected after construction therefore never misses.
    bool isWatching() const { return m_cursor >= 0; }
    /// Forgets the account's status and position, for a change of account.
    void restart();
    /// Completes once a look at the store that began after this call has ended: every push
    /// and account-status change committed before the call has then been emitted.
    QCoro::Task<> catchUp();

signals:
    void watching();
    void pushReceived(const kivora::CloudPush &push);
    void accountStatusChanged(kivora::CloudAccountStatus status);

private:
    QCoro::Task<> check();
    void onSignalFileChanged();

    std::shared_ptr<CloudSession> m_session;
    /// False once the watcher is gone: a look still queued on the worker then opens nothing
    /// (its folder, say a removed one, is never made again for an answer nobody reads).
    std::shared_ptr<std::atomic<bool>> m_alive = std::make_shared<std::atomic<bool>>(true);
    QString m_signalFilePath;
    QFileSystemWatcher m_fileWatcher;
    QTimer m_poll;
    qint64 m_cursor = -1;
    std::optional<CloudAccountStatus> m_status;
    bool m_checking = false;
    bool m_checkAgain = false;
    /// Looks asked for by catchUp(), and who waits for which of them.
    quint64 m_looksAskedFor = 0;
    QList<QPair<quint64, std::shared_ptr<QPromise<void>>>> m_catchingUp;
    void lookEnded(quint64 lookNumber);
};

} // namespace kivora
