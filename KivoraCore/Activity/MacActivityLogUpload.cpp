// The activity log's upload of its journal into the family's activity zone.
#include "KivoraCore/Activity/MacActivityLog.h"

#include "KivoraCore/FamilyCloud/FamilyPairing.h"
#include "KivoraCore/Foundation/JsonSerialization.h"
#include "KivoraCore/Foundation/UuidText.h"
#include "KivoraCore/Household/DeviceZones.h"
#include "KivoraCore/Profiles/ChildProfile.h"
#include "KivoraCore/Session/ChildSession.h"
#include "KivoraPlatform/Defaults/UserDefaults.h"

#include <QPointer>

// g++ 12 gives a coroutine's frame the linkage of its function (GCC bug 101118), and in a
// unity batch this file is not the main file: it warns of the frame's lambdas, awaiters and
// Qt's logging holders as if they were members of a class in a header. Only for this file.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wsubobject-linkage"

namespace kivora {

QString MacActivityLog::deviceCursorKey(const MacActivityBinding &binding)
{
    return QStringLiteral("activityLog.deviceCursor.") + uuidText(binding.installation) + QLatin1Char('.')
        + uuidText(binding.family);
}

ChildSession &MacActivityLog::session() const
{
    return m_session ? *m_session : ChildSession::shared();
}

void MacActivityLog::startCloudSync(const MacActivityBinding &binding, FamilyPairing &pairing)
{
    if (session().testing())
        return;
    const QString family = uuidText(binding.family);
    if (m_defaults.optionalString(currentFamilyKey) != family) {
        resetCloudBinding();
        m_defaults.setInBackground(currentFamilyKey, family);
    }
    if (!m_defaults.optionalString(firstFamilyKey))
        m_defaults.setInBackground(firstFamilyKey, family);
    if (m_syncTask || m_retry.isWaiting())
        return;
    const QUuid firstFamily(m_defaults.string(firstFamilyKey));
    if (firstFamily.isNull())
        return;
    const CancellationToken cancel;
    m_syncTask = cancel;
    emit syncingChanged();
    uploadPending(binding, firstFamily, &pairing, m_bindingVersion, cancel);
}

void MacActivityLog::resetCloudBinding()
{
    ++m_bindingVersion;
    if (m_syncTask) {
        m_syncTask->cancel();
        m_syncTask.reset();
        emit syncingChanged();
    }
    m_defaults.removeInBackground(currentFamilyKey);
    m_retry = CloudRetryWindow();
    setSyncProblem(std::nullopt);
}

void MacActivityLog::endPass(int version)
{
    // Only a pass of the current binding is still the registered one: a reset bumps the
    // version, and no new pass starts while one is registered.
    if (m_bindingVersion != version || !m_syncTask)
        return;
    m_syncTask.reset();
    emit syncingChanged();
}

QCoro::Task<> MacActivityLog::uploadPending(MacActivityBinding binding, QUuid firstFamily, FamilyPairing *pairing,
                                            int version, CancellationToken cancel)
{
    const QPointer<MacActivityLog> self(this);
    const QPointer<FamilyPairing> cloud(pairing);
    const QString key = deviceCursorKey(binding);
    const auto current = [&] { return self && m_bindingVersion == version && !cancel.isCancelled(); };
    std::optional<ActivityLogCursor> cursor;
    try {
        if (const QByteArray stored = m_defaults.data(key); !stored.isEmpty())
            cursor = ActivityLogCursor::fromJson(Json::parse(stored));
    } catch (const std::exception &) {
        cursor.reset();
    }
    std::optional<QString> failure;
    std::exception_ptr error;
    try {
        const ActivityLog &log = openLog();
        while (current()) {
            const std::optional<ActivityLog::ExportBatch> batch = log.eventsAfter(
                cursor, binding.family, binding.installation, firstFamily, session().profiles(), uploadBatchLines);
            if (!batch)
                break;
            if (!cloud)
                break;
            co_await cloud->uploadActivityEvents(batch->events, binding);
            if (!current())
                break;
            m_defaults.set(key, Json::serialize(batch->cursor.toJson()));
            cursor = batch->cursor;
        }
    } catch (const std::exception &problem) {
        failure = QString::fromUtf8(problem.what());
        error = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure && current()) {
        m_retry.note(error);
        setSyncProblem(QStringLiteral("操作日志等待同步：") + *failure);
    } else if (!failure && m_bindingVersion == version) {
        setSyncProblem(std::nullopt);
    }
    endPass(version);
}

} // namespace kivora

#pragma GCC diagnostic pop
