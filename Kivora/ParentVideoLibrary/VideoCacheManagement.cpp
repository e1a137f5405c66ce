/*
 * Presents the video cache as rows for a sheet and carries the sheet's actions back to it.
 * Transfers, copies and the size limit are read from the cache at each call; kept here are the
 * ticked ids, the ids awaiting confirmation and the last problem. Deletion takes two steps:
 * confirmOne or confirmSelected fills m_confirming, then closeConfirmation empties it and may
 * remove those copies. Calls that change the cache run in attempt, which turns an exception into
 * m_problem. The cache is held by a QPointer, so methods test it before use.
 */
#include "Kivora/ParentVideoLibrary/VideoCacheManagement.h"

#include "Kivora/ParentVideoLibrary/CacheSpaceSummary.h"
#include "Kivora/ParentVideoLibrary/CacheTransferStatus.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Foundation/UuidText.h"
#include "KivoraCore/VideoCache/VideoCacheStore.h"

#include <QLocale>
#include <QVariantMap>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace kivora {

namespace {

// `resume` is the flag transferAction takes: true resumes and false pauses, so "取消" and "移除记录"
// both stand for pauseTransfer.
QVariantMap transferButton(const QString &title, bool resume)
{
    return {{QStringLiteral("title"), title}, {QStringLiteral("resume"), resume}};
}

/// A transfer row's buttons by its phase.
QVariantList transferActions(const VideoCacheTransfer &transfer)
{
    using Kind = VideoCachePhase::Kind;
    switch (transfer.phase.kind) {
    case Kind::queued:
    case Kind::preparing:
    case Kind::downloading:
    case Kind::verifying:
        return {transferButton(QStringLiteral("取消"), false)};
    case Kind::failed:
        // A failed transfer offers another try only if its video uses the cache; otherwise its
        // record can just be removed.
        if (transfer.video.usesCache())
            return {transferButton(QStringLiteral("重新缓存"), true), transferButton(QStringLiteral("取消"), false)};
        return {transferButton(QStringLiteral("移除记录"), false)};
    case Kind::onlineOnly:
    case Kind::paused:
        return {transferButton(QStringLiteral("重新缓存"), true)};
    }
    return {};
}

// The field counts gigabytes as the default limit is set, in 2^30 bytes, so that 8 reads "8".
constexpr double bytesPerGigabyte = 1024.0 * 1024.0 * 1024.0;

/// `bytes` in gigabytes, whole or with at most two decimals ("8", "2.5").
QString gigabyteText(qint64 bytes)
{
    // Two fixed decimals, then trailing zeros and a bare point go: 2.5 gives "2.50", then "2.5";
    // 10 gives "10.00", "10." and "10". The point stops the loop before it eats the zero of 10.
    QString text = QLocale::c().toString(double(bytes) / bytesPerGigabyte, 'f', 2);
    while (text.endsWith(u'0'))
        text.chop(1);
    if (text.endsWith(u'.'))
        text.chop(1);
    return text;
}

/// The byte count of a limit typed in gigabytes; none for text that is no finite number or
/// whose bytes do not fit the count.
std::optional<qint64> sizeLimitBytes(const QString &gigabytes)
{
    bool number = false;
    const double value = QLocale::c().toDouble(gigabytes.trimmed(), &number);
    // The bound lies just below the largest qint64, about 9.22e18, because llround has no defined
    // result beyond it. Zero and negative numbers pass here and are left to setSizeLimit. "2.5"
    // becomes 2684354560.
    if (!number || !std::isfinite(value) || std::abs(value) * bytesPerGigabyte >= 9.2e18)
        return std::nullopt;
    return std::llround(value * bytesPerGigabyte);
}

} // namespace

VideoCacheManagement::VideoCacheManagement(std::shared_ptr<VideoLibrary> library, VideoCacheStore &cache, QObject *parent)
    : QObject(parent)
    , m_library(std::move(library))
    , m_cache(&cache)
    , m_summary(new CacheSpaceSummary(m_library, cache, this))
{
    connect(&cache, &VideoCacheStore::entriesChanged, this, &VideoCacheManagement::changed);
    connect(&cache, &VideoCacheStore::transfersChanged, this, &VideoCacheManagement::changed);
    connect(&cache, &VideoCacheStore::sizeLimitChanged, this, &VideoCacheManagement::changed);
}

QString VideoCacheManagement::sizeLimit() const
{
    return m_cache ? gigabyteText(m_cache->sizeLimit()) + QStringLiteral(" GB") : QString();
}

QString VideoCacheManagement::sizeLimitGigabytes() const
{
    return m_cache ? gigabyteText(m_cache->sizeLimit()) : QString();
}

QVariantList VideoCacheManagement::transfers() const
{
    if (!m_cache)
        return {};
    QList<VideoCacheTransfer> transfers = m_cache->transfers().values();
    // Code point order of the normalized names: no locale rules, no case folding.
    std::sort(transfers.begin(), transfers.end(), [](const VideoCacheTransfer &left, const VideoCacheTransfer &right) {
        // QString compares UTF-16 units, which would put characters above U+FFFF before U+E000 to
        // U+FFFF; toUcs4 avoids that. Normalizing makes composed and decomposed spellings of a
        // name equal.
        return left.video.name.normalized(QString::NormalizationForm_C).toUcs4()
             < right.video.name.normalized(QString::NormalizationForm_C).toUcs4();
    });
    QVariantList rows;
    for (const VideoCacheTransfer &transfer : transfers) {
        const CacheTransferStatus status = CacheTransferStatus::of(transfer);
        rows << QVariantMap{{QStringLiteral("id"), uuidText(transfer.id)},
                            {QStringLiteral("name"), transfer.video.name},
                            {QStringLiteral("status"), status.text},
                            {QStringLiteral("symbol"), status.symbol},
                            {QStringLiteral("failed"), status.failed},
                            {QStringLiteral("message"), status.failed ? transfer.phase.message : QString()},
                            {QStringLiteral("actions"), transferActions(transfer)}};
    }
    return rows;
}

QVariantList VideoCacheManagement::entries() const
{
    QVariantList rows;
    if (!m_cache)
        return rows;
    for (const CachedVideo &entry : m_cache->entries()) {
        rows << QVariantMap{{QStringLiteral("id"), uuidText(entry.id)},
                            {QStringLiteral("name"), entry.name},
                            {QStringLiteral("selected"), m_selected.contains(entry.id)},
                            {QStringLiteral("damaged"), entry.damaged},
                            {QStringLiteral("size"), cacheByteText(entry.bytes)}};
    }
    return rows;
}

bool VideoCacheManagement::allSelected() const
{
    // An empty cache with nothing ticked counts as all selected, 0 being equal to 0.
    return m_cache && m_selected.size() == m_cache->entries().size();
}

template <class Action>
void VideoCacheManagement::attempt(Action action)
{
    try {
        action();
        m_problem.clear();
    } catch (const std::exception &failure) {
        m_problem = QString::fromUtf8(failure.what());
    }
    // Emitted after a success too, since that may have cleared an earlier problem.
    emit changed();
}

void VideoCacheManagement::transferAction(const QString &id, bool resume)
{
    if (!m_cache)
        return;
    const QUuid transfer = QUuid::fromString(id);
    attempt([&] {
        if (resume)
            m_cache->resumeTransfer(transfer);
        else
            m_cache->pauseTransfer(transfer);
    });
}

void VideoCacheManagement::setSelected(const QString &id, bool selected)
{
    const QUuid entry = QUuid::fromString(id);
    if (selected)
        m_selected.insert(entry);
    else
        m_selected.remove(entry);
    emit changed();
}

void VideoCacheManagement::toggleAll()
{
    if (allSelected()) {
        m_selected.clear();
    } else if (m_cache) {
        // Clearing first drops ticks of ids the cache no longer lists.
        m_selected.clear();
        for (const CachedVideo &entry : m_cache->entries())
            m_selected.insert(entry.id);
    }
    emit changed();
}

void VideoCacheManagement::confirmOne(const QString &id)
{
    m_confirming = {QUuid::fromString(id)};
    emit changed();
}

void VideoCacheManagement::confirmSelected()
{
    if (m_selected.isEmpty())
        return;
    // A copy, so ticks changed while the confirmation is open do not alter what it deletes.
    m_confirming = m_selected;
    emit changed();
}

void VideoCacheManagement::closeConfirmation(bool remove)
{
    // Emptied first, so confirmingCount is already 0 when changed is emitted below, and a second
    // close finds nothing to remove.
    const QSet<QUuid> confirmed = std::exchange(m_confirming, {});
    if (!remove || confirmed.isEmpty() || !m_cache) {
        emit changed();
        return;
    }
    attempt([&] { m_cache->removeCachedCopy(confirmed); });
    // Ticks of copies that are gone are dropped; the others stay.
    QSet<QUuid> kept;
    // This also runs after a failed removal, when copies still listed keep their ticks. With A and
    // B ticked and only A confirmed and deleted, B stays ticked.
    for (const CachedVideo &entry : m_cache->entries()) {
        if (m_selected.contains(entry.id))
            kept.insert(entry.id);
    }
    m_selected = kept;
    emit changed();
}

void VideoCacheManagement::applySizeLimit(const QString &gigabytes)
{
    if (!m_cache)
        return;
    // A limit can lie between the field's two-decimal steps: 1000000000 bytes show as "0.93", and
    // parsing that would set 998579896. The early return still counts as a success and clears an
    // earlier problem.
    attempt([&] {
        // The field's own rounded text saved again keeps the limit it stands for.
        if (gigabytes.trimmed() == sizeLimitGigabytes())
            return;
        const std::optional<qint64> bytes = sizeLimitBytes(gigabytes);
        // Thrown so that unusable text reaches m_problem the same way as an exception from
        // setSizeLimit, with the limit untouched.
        if (!bytes)
            throw KivoraError(QStringLiteral("缓存大小上限无效。"));
        m_cache->setSizeLimit(*bytes);
    });
}

} // namespace kivora
