// What the migration window reads of the controller and the operations it starts.
#include "Kivora/Migration/MacMigration.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLocale>
#include <QPointer>

#include <cmath>

namespace kivora {

namespace {

/// The window's unlock, in a task of its own beside the controller's background task.
QCoro::Task<> unlockInOwnTask(QPointer<MacMigration> migration, QString pin)
{
    if (!migration)
        co_return;
    try {
        // The controller may be destroyed during either wait, so the pointer is tested again
        // before each further use.
        co_await migration->prepare();
        if (migration)
            co_await migration->unlock(pin);
    } catch (const std::exception &failure) {
        if (migration)
            migration->setProblem(QString::fromUtf8(failure.what()));
    }
}

} // namespace

QString MacMigration::currentFilePath() const
{
    const std::optional<CurrentFile> file = currentFile();
    return file ? file->path : QString();
}

// -1 stands for an unknown offset, because 0 is a real one: the start of a file.
qint64 MacMigration::currentFileOffset() const
{
    const std::optional<CurrentFile> file = currentFile();
    return file && file->offset ? *file->offset : -1;
}

qint64 MacMigration::currentFileSize() const
{
    const std::optional<CurrentFile> file = currentFile();
    return file ? file->size : 0;
}

void MacMigration::startBeginTask(bool asOldMac)
{
    // `begin` is not a coroutine. The wrapper supplies the task that `startTask` expects and turns
    // an exception from `begin` into a failure of that task.
    startTask([this, asOldMac]() -> QCoro::Task<> {
        begin(asOldMac);
        co_return;
    });
}

void MacMigration::startServiceTask()
{
    startTask([this] { return startService(); });
}

void MacMigration::startReadManifestTask()
{
    startTask([this] { return readManifest(); });
}

void MacMigration::startReceiveTask()
{
    startTask([this] { return receive(); });
}

void MacMigration::startCancelTask()
{
    startTask([this] { return cancel(); });
}

void MacMigration::startFinishTask()
{
    startTask([this]() -> QCoro::Task<> {
        finish();
        co_return;
    });
}

void MacMigration::unlockWindow(const QString &pin)
{
    [[maybe_unused]] QCoro::Task<> unawaited = unlockInOwnTask(QPointer<MacMigration>(this), pin);
}

void MacMigration::copyShareLink() const
{
    const std::optional<QString> link = shareLink();
    // Without a link the clipboard keeps what it held.
    if (link)
        QGuiApplication::clipboard()->setText(*link);
}

// Locks the window without touching the server, so a running transfer goes on. The change of the
// unlocked state reaches `updateClocks`, which stops the idle watch and the estimate timer.
void MacMigration::lockWindow()
{
    setUnlocked(false);
    setCode(QString());
}

// Meant to run once: a second call would add every connection again, and each signal would then be
// handled twice.
void MacMigration::followClocks()
{
    m_estimateTicks.setInterval(estimateInterval);
    connect(&m_estimateTicks, &QTimer::timeout, this, &MacMigration::refreshEstimate);
    connect(&m_idleLock, &MigrationIdleLock::idleTooLong, this, &MacMigration::lockWindow);
    connect(this, &MacMigration::unlockedChanged, this, &MacMigration::updateClocks);
    connect(this, &MacMigration::throughputChanged, this, &MacMigration::updateClocks);
}

void MacMigration::updateClocks()
{
    m_idleLock.setWatching(m_unlocked);
    const bool measuring = m_unlocked && m_throughput;
    // Every recorded chunk leads here through `throughputChanged`. Starting an active timer again
    // would reset its interval, and with chunks arriving faster than that the estimate would never
    // be refreshed.
    if (measuring == m_estimateTicks.isActive())
        return;
    if (!measuring) {
        m_estimateTicks.stop();
        return;
    }
    // The lines show the estimate of the moment they appear, then one a second.
    refreshEstimate();
    m_estimateTicks.start();
}

void MacMigration::refreshEstimate()
{
    const QStringList texts = estimateTexts();
    // Signals just when a text differs, so equal estimates cause no update. Indexing is sound
    // because `estimateTexts` returns two entries on each path.
    if (texts[0] == m_estimateRate && texts[1] == m_estimateRemaining)
        return;
    m_estimateRate = texts[0];
    m_estimateRemaining = texts[1];
    emit estimateChanged();
}

QStringList MacMigration::estimateTexts() const
{
    if (!m_throughput)
        return {estimatingText, estimatingText};
    const std::optional<MigrationThroughput::Estimate> estimate = m_throughput->estimate(m_totalBytes, continuousNow());
    if (!estimate)
        return {estimatingText, estimatingText};
    return {rateText(estimate->bytesPerSecond), remainingText(estimate->secondsRemaining)};
}

// Uses steps of 1000, as `rateText` does, so sizes and rates agree: 1500000 bytes are 1.5 MB.
QString MacMigration::byteCountText(qint64 bytes)
{
    return QLocale().formattedDataSize(bytes, 1, QLocale::DataSizeSIFormat);
}

QString MacMigration::rateText(std::optional<double> rate)
{
    if (!rate || !std::isfinite(*rate))
        return estimatingText;
    const double r = *rate;
    // Also covers negative rates. Below 1000 the fraction is cut off, so 999.9 reads 999 B/s.
    if (r < 1)
        return QStringLiteral("0 B/s");
    if (r < 1000)
        return QString::number(qint64(r)) + QStringLiteral(" B/s");
    const auto scaled = [](double value, const char *unit) {
        // 0 or 1 fraction digits: a whole value is written without its ".0".
        const double rounded = std::round(value * 10) / 10;
        const int digits = rounded == std::floor(rounded) ? 0 : 1;
        return QLocale().toString(rounded, 'f', digits) + QLatin1Char(' ') + QLatin1String(unit);
    };
    if (r < 1'000'000)
        return scaled(r / 1000, "KB/s");
    if (r < 1'000'000'000)
        return scaled(r / 1'000'000, "MB/s");
    return scaled(r / 1'000'000'000, "GB/s");
}

QString MacMigration::remainingText(std::optional<double> seconds)
{
    if (!seconds || !std::isfinite(*seconds))
        return estimatingText;
    // Exactly 86400 seconds still reads as 24 hours. The limit also keeps huge estimates away from
    // the integer conversion below.
    if (*seconds > 86400)
        return QStringLiteral("超过 24 小时");
    // Rounded up, so 0.2 seconds shows as 1 and not as finished; a negative value becomes 0.
    const qint64 whole = qint64(std::ceil(std::max(0.0, *seconds)));
    const qint64 hours = whole / 3600;
    const qint64 minutes = whole % 3600 / 60;
    const qint64 rest = whole % 60;
    // At most two units appear and zeros are skipped: 3661 seconds give 1 hour and 1 minute, the
    // second being dropped, while 3605 give 1 hour and 5 seconds.
    QStringList units;
    if (hours > 0)
        units.append(QString::number(hours) + QStringLiteral("小时"));
    if (minutes > 0 && units.size() < 2)
        units.append(QString::number(minutes) + QStringLiteral("分钟"));
    if (rest > 0 && units.size() < 2)
        units.append(QString::number(rest) + QStringLiteral("秒"));
    return units.isEmpty() ? QStringLiteral("0秒") : units.join(QLatin1Char(' '));
}

} // namespace kivora
