#pragma once

#include <QByteArray>

namespace kivora {

/// The opaque change tokens of zone and database change feeds: which feed (for a zone, the
/// zone's incarnation, so that a deleted zone's tokens die with it), which epoch of tokens,
/// and the last change the holder has seen. A token of another feed or of an older epoch
/// (the store outdated all tokens) is expired.
namespace CloudChangeToken {

enum class Feed : char { Zone = 'z', Database = 'd' };

QByteArray make(Feed feed, qint64 feedKey, qint64 epoch, qint64 sequence);
/// The sequence in `token`; throws CloudError ChangeTokenExpired (21) when the token is not
/// one of this feed and epoch. An empty token reads as 0 (from the start).
qint64 sequence(const QByteArray &token, Feed feed, qint64 feedKey, qint64 epoch);

} // namespace CloudChangeToken

} // namespace kivora
