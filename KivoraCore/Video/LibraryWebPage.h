#pragma once

#include <QJsonValue>
#include <QSet>
#include <QUrl>

namespace kivora {

/// True for an address with the scheme "https" (any letter case), a non-empty host and no
/// user or password part; port, path, query and fragment are not looked at.
bool isCompleteHTTPSAddress(const QUrl &address);

/// A video web page and the sub-frame addresses (embedded players) that belong to it.
struct LibraryWebPage {
    QUrl url;
    QSet<QUrl> frames;

    /// A page whose addresses are all complete HTTPS addresses; PairingFailure
    /// "请使用完整的 HTTPS 视频页面地址。" otherwise.
    static LibraryWebPage make(const QUrl &url, const QSet<QUrl> &frames = {});

    /// Whether `address`, loading in the main frame or a sub-frame, belongs to the page:
    /// exact text equality with the page address or with one of the frames.
    bool matches(const QUrl &address, bool mainFrame) const;

    bool operator==(const LibraryWebPage &) const = default;

    /// Read as written; the address rule is not tested again.
    static LibraryWebPage fromJson(const QJsonValue &value);
    QJsonValue toJson() const;
};

} // namespace kivora
