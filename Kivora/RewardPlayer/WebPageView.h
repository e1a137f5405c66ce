#pragma once

#include <QPointer>
#include <QQuickItem>
#include <QUrl>
#include <QVariantMap>

class QWindow;

namespace kivora {

/// The view of a web page for the video side: the QML view at one address with its initial
/// properties, made on first use with the QML engine of the window it is shown in. The
/// page's object outlives it: it is taken down once the event loop is back, before the
/// object behind it.
class WebPageView {
public:
    WebPageView(QUrl view, QVariantMap properties);
    ~WebPageView();
    WebPageView(const WebPageView &) = delete;
    WebPageView &operator=(const WebPageView &) = delete;

    /// The view, made in the engine of `host` the first time; null without an engine or
    /// when the view cannot be made.
    QQuickItem *item(QWindow *host);

private:
    QUrl m_view;
    QVariantMap m_properties;
    QPointer<QQuickItem> m_item;
};

} // namespace kivora
