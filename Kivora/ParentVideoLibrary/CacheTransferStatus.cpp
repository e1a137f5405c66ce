/*
 * Turns a transfer's phase into the text and symbol of its label. Most phases have a fixed text;
 * downloading builds one from the byte counts, and failed looks at whether the video still uses
 * the cache.
 */
#include "Kivora/ParentVideoLibrary/CacheTransferStatus.h"

#include <QLocale>

#include <algorithm>

namespace kivora {

namespace {

QString downloadingText(const VideoCacheTransfer &transfer)
{
    // An expected size below 1 cannot be divided by, so the text then gives the bytes received, or
    // no amount before the first byte.
    if (transfer.expected >= 1) {
        const double percent = double(transfer.received) / double(transfer.expected) * 100.0;
        // Cut off, not rounded: 999 of 1000 bytes reads 99%. The cap holds when more arrives than
        // expected: 1200 of 1000 gives 120, shown as 100%.
        return QStringLiteral("正在缓存 %1%").arg(std::min<qint64>(qint64(percent), 100));
    }
    QString text = QStringLiteral("正在缓存");
    if (transfer.received >= 1)
        text += QStringLiteral(" · 已下载 ") + cacheByteText(transfer.received);
    return text;
}

} // namespace

CacheTransferStatus CacheTransferStatus::of(const VideoCacheTransfer &transfer)
{
    using Kind = VideoCachePhase::Kind;
    switch (transfer.phase.kind) {
    case Kind::failed:
        return {transfer.video.usesCache() ? QStringLiteral("缓存失败，稍后重试") : QStringLiteral("缓存失败"),
                QStringLiteral("exclamationmark.circle"), true};
    case Kind::queued:
        return {QStringLiteral("等待缓存"), QStringLiteral("clock")};
    case Kind::preparing:
        return {QStringLiteral("正在准备缓存"), QStringLiteral("arrow.down.circle")};
    case Kind::downloading:
        return {downloadingText(transfer), QStringLiteral("arrow.down.circle")};
    case Kind::verifying:
        return {QStringLiteral("正在加密并校验"), QStringLiteral("checkmark.shield")};
    case Kind::onlineOnly:
        return {QStringLiteral("仅支持在线播放"), QStringLiteral("network")};
    case Kind::paused:
        return {QStringLiteral("自动缓存已暂停"), QStringLiteral("pause.circle")};
    }
    // Reached only by a kind outside the enumerators above; the label is then empty and not
    // failed.
    return {};
}

QString cacheByteText(qint64 bytes)
{
    if (bytes == 0)
        return QStringLiteral("0 B");
    // One decimal in powers of 1000: 1500000 is "1.5 MB" in an English locale.
    return QLocale().formattedDataSize(bytes, 1, QLocale::DataSizeSIFormat);
}

} // namespace kivora
