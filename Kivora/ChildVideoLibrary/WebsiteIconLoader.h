#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <qcorotask.h>

namespace kivora {

class WebsiteIconCache;

/// The icon of an allowed web site for its tile, fetched through the icon cache. A new
/// address clears the old icon at once; an answer for an address no longer shown is
/// dropped. No icon (none found, a failed fetch, data that do not decode as an image)
/// leaves `source` empty. GUI thread.
class WebsiteIconLoader : public QObject {
    Q_OBJECT
    QML_ELEMENT
    /// The site's address.
    Q_PROPERTY(QString url READ url WRITE setUrl NOTIFY urlChanged)
    /// The icon as an image address ("data:image/png;base64,…"); empty while there is none.
    Q_PROPERTY(QString source READ source NOTIFY sourceChanged)

public:
    /// Fetches through the program's icon cache.
    explicit WebsiteIconLoader(QObject *parent = nullptr);
    explicit WebsiteIconLoader(WebsiteIconCache &cache, QObject *parent = nullptr);

    QString url() const { return m_url; }
    void setUrl(const QString &url);
    QString source() const { return m_source; }

signals:
    void urlChanged();
    void sourceChanged();
    /// A fetch ended, its answer applied or dropped.
    void fetchFinished();

private:
    QCoro::Task<void> fetch(QString url, int generation);
    void setSource(const QString &source);

    QPointer<WebsiteIconCache> m_cache;
    QString m_url;
    QString m_source;
    /// Raised by every new address; an older fetch's answer is dropped.
    int m_generation = 0;
};

} // namespace kivora
