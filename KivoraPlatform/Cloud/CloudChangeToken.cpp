/*
 * Packs a feed position into Base64 text and accepts it back only for the same feed, key and
 * epoch.
 */
#include "KivoraPlatform/Cloud/CloudChangeToken.h"

#include "KivoraPlatform/Cloud/CloudError.h"

#include <QList>

namespace kivora::CloudChangeToken {

QByteArray make(Feed feed, qint64 feedKey, qint64 epoch, qint64 sequence)
{
    // Feed Zone with key 7, epoch 2 and sequence 41 gives "z:7:2:41" before encoding.
    const QByteArray text = QByteArray(1, char(feed)) + ':' + QByteArray::number(feedKey) + ':'
                          + QByteArray::number(epoch) + ':' + QByteArray::number(sequence);
    return text.toBase64();
}

qint64 sequence(const QByteArray &token, Feed feed, qint64 feedKey, qint64 epoch)
{
    if (token.isEmpty())
        return 0;
    const auto expired = [] { return CloudError(CloudErrorCode::ChangeTokenExpired, QStringLiteral("Change token expired")); };
    // Decoding skips characters that are not Base64 instead of failing, so malformed tokens are
    // caught by the checks below.
    const QList<QByteArray> parts = QByteArray::fromBase64(token).split(':');
    if (parts.size() != 4 || parts[0] != QByteArray(1, char(feed)))
        throw expired();
    bool keyOk = false, epochOk = false, sequenceOk = false;
    const qint64 key = parts[1].toLongLong(&keyOk);
    const qint64 tokenEpoch = parts[2].toLongLong(&epochOk);
    const qint64 seen = parts[3].toLongLong(&sequenceOk);
    // toLongLong accepts a minus sign, hence the separate test for a negative sequence.
    if (!keyOk || !epochOk || !sequenceOk || key != feedKey || tokenEpoch != epoch || seen < 0)
        throw expired();
    return seen;
}

} // namespace kivora::CloudChangeToken
