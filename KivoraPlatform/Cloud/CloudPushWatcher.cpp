#include "KivoraPlatform/Cloud/CloudPushWatcher.h"

#include "KivoraPlatform/Cloud/CloudLogging.h"
#include "KivoraPlatform/Cloud/CloudSession.h"

#include <QCoroFuture>
#include <QPointer>
#include <QSet>

// g++ 12 gives a coroutine's frame the linkage of its function (GCC bug 101118), and in a
// unity batch this file is not the main file: it warns of the frame's lambdas, awaiters and
// Qt's logging holders as if they were members of a class in a header. Only for this file.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wsubobject-linkage"

namespace kivora {

CloudPushWatcher::CloudPushWatcher(std::shared_ptr<CloudSession> session, const QString &signalFilePath,
                                   QObject *parent)
    : QObject(parent), m_session(std::move(session)), m_signalFilePath(signalFilePath)
{
    connect(&m_fileWatcher, &QFileSystemWatcher::fileChanged, this, &CloudPushWatcher::onSignalFileChanged);
    connect(&m_poll, &QTimer::timeout, this, [this] { check(); }); // fire and forget: check() reports itself
    m_poll.start(pollInterval);
    // The first look starts from the event loop, never in here: its answer may be there
    // before it is awaited, and watching() emitted inside the constructor would reach no one.
    QMetaObject::invokeMethod(this, [this] { check(); }, Qt::QueuedConnection); // fire and forget
}

CloudPushWatcher::~CloudPushWatcher()
{
    m_alive->store(false, std::memory_order_release);
}

void CloudPushWatcher::restart()
{
    m_cursor = -1;
    m_status.reset();
    check(); // fire and forget
}

void CloudPushWatcher::onSignalFileChanged()
{
    // A file that was replaced drops out of the watch; watch the new one.
    if (!m_fileWatcher.files().contains(m_signalFilePath))
        m_fileWatcher.addPath(m_signalFilePath);
    check(); // fire and forget
}

QCoro::Task<> CloudPushWatcher::catchUp()
{
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> ended = promise->future();
    m_catchingUp.append({++m_looksAskedFor, promise});
    check(); // fire and forget: looks again when a look is under way
    co_await ended;
}

void CloudPushWatcher::lookEnded(quint64 lookNumber)
{
    for (qsizetype i = 0; i < m_catchingUp.size();) {
        if (m_catchingUp[i].first <= lookNumber) {
            m_catchingUp[i].second->finish();
            m_catchingUp.removeAt(i);
        } else {
            ++i;
        }
    }
}

QCoro::Task<> CloudPushWatcher::check()
{
    if (m_checking) {
        m_checkAgain = true;
        co_return;
    }
    m_checking = true;
    QPointer<CloudPushWatcher> self(this);
    struct Seen {
        QList<CloudPush> pushes;
        qint64 cursor = 0;
        CloudAccountStatus status = CloudAccountStatus::CouldNotDetermine;
    };
    do {
        m_checkAgain = false;
        const quint64 lookNumber = m_looksAskedFor;
        const auto session = m_session;
        const CloudCaller caller = session->caller();
        const qint64 cursor = m_cursor;
        // Named, not temporary, inside the co_await: g++ 12 destroys such temporaries twice.
        auto look = [caller, cursor](CloudStore &store) {
            Seen found;
            found.cursor = cursor;
            if (cursor < 0)
                found.cursor = store.latestPushID();
            else
                found.pushes = store.pushesAfter(caller.account, caller.origin, found.cursor);
            found.status = store.accountStatus(caller.account);
            return found;
        };
        CloudWorkerCall<std::optional<Seen>> lookup = session->worker().runWhileWanted(m_alive, std::move(look));
        Seen seen;
        try {
            std::optional<Seen> looked = co_await lookup;
            if (!looked)
                co_return; // the watcher is gone
            seen = std::move(*looked);
        } catch (const CloudError &error) {
            qCWarning(lcCloud) << "Cannot read the cloud's pushes:" << error.message();
            if (self) {
                // Every look asked for so far ends here: the store cannot be read now.
                m_checking = false;
                lookEnded(m_looksAskedFor);
            }
            co_return;
        }
        if (!self)
            co_return;
        if (m_fileWatcher.files().isEmpty())
            m_fileWatcher.addPath(m_signalFilePath);
        const bool started = m_cursor < 0;
        m_cursor = seen.cursor;
        const std::optional<CloudAccountStatus> previous = m_status;
        m_status = seen.status;
        if (started)
            emit watching();
        // One change often queues the same push more than once; it only needs to wake once.
        QSet<QPair<int, QString>> delivered;
        for (const CloudPush &push : std::as_const(seen.pushes)) {
            const QPair<int, QString> key(int(push.databaseScope), push.subscriptionID);
            if (delivered.contains(key))
                continue;
            delivered.insert(key);
            emit pushReceived(push);
            if (!self)
                co_return;
        }
        if (previous && *previous != seen.status)
            emit accountStatusChanged(seen.status);
        if (!self)
            co_return;
        lookEnded(lookNumber);
    } while (m_checkAgain);
    m_checking = false;
}

} // namespace kivora

#pragma GCC diagnostic pop
