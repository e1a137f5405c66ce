/*
 * Reads one child's video entries asynchronously and keeps the last good result. A new profile and
 * the journal's revision signal both go through `reload`, which raises the generation and starts
 * the `load` coroutine. After its wait, the coroutine applies its answer only if its generation is
 * still the current one.
 */
#include "Kivora/ChildVideoLibrary/VideoActivityLoader.h"

#include "KivoraCore/Activity/MacActivityLog.h"

#include <QCoroFuture>

#include <exception>

namespace kivora {

VideoActivityLoader::VideoActivityLoader(QObject *parent)
    : VideoActivityLoader(MacActivityLog::shared(), parent)
{
}

VideoActivityLoader::VideoActivityLoader(MacActivityLog &log, QObject *parent)
    : QObject(parent)
    , m_log(&log)
{
    connect(&log, &MacActivityLog::videoRevisionChanged, this, &VideoActivityLoader::reload);
}

void VideoActivityLoader::setProfileID(const QString &profile)
{
    if (profile == m_profile)
        return;
    m_profile = profile;
    // Another child's entries are never shown, not even while the new ones are read.
    const bool hadRecords = m_records.has_value();
    m_records.reset();
    setError(QString());
    emit profileChanged();
    if (hadRecords)
        emit recordsChanged();
    reload();
}

void VideoActivityLoader::reload()
{
    const QUuid child = QUuid::fromString(m_profile);
    ++m_generation;
    // The generation is already raised here, so switching to an empty child also voids a reading
    // still under way.
    if (child.isNull() || !m_log)
        return;
    load(child, m_generation);
}

// Started by reload and not awaited: `generation` tells whether a newer reading overtook it.
QCoro::Task<void> VideoActivityLoader::load(QUuid child, int generation)
{
    const QPointer<VideoActivityLoader> self(this);
    std::optional<QList<ActivityRecord>> answer;
    QString failure;
    try {
        QFuture<QList<ActivityRecord>> reading = m_log->videoRecords(child);
        answer = co_await reading;
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
    }
    // The loader can be destroyed during the wait, so `self` is tested before any member is
    // touched. An overtaken reading ends without `loadFinished`; the newer one reports for itself.
    if (!self || m_generation != generation)
        co_return;
    if (answer) {
        m_records = std::move(answer);
        setError(QString());
        emit recordsChanged();
    } else {
        setError(QStringLiteral("观看历史读取失败：") + failure);
    }
    emit loadFinished();
}

void VideoActivityLoader::setError(const QString &error)
{
    if (error == m_error)
        return;
    m_error = error;
    emit errorChanged();
}

} // namespace kivora
