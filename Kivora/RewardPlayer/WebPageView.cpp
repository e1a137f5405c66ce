#include "Kivora/RewardPlayer/WebPageView.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickView>
#include <QWindow>

namespace kivora {

namespace {

QQmlEngine *engineOf(QWindow *host)
{
    if (auto *view = qobject_cast<QQuickView *>(host))
        return view->engine();
    return host ? qmlEngine(host) : nullptr;
}

} // namespace

WebPageView::WebPageView(QUrl view, QVariantMap properties)
    : m_view(std::move(view)), m_properties(std::move(properties))
{
}

WebPageView::~WebPageView()
{
    if (m_item)
        m_item->deleteLater();
}

QQuickItem *WebPageView::item(QWindow *host)
{
    if (m_item)
        return m_item;
    QQmlEngine *engine = engineOf(host);
    if (!engine)
        return nullptr;
    QQmlComponent component(engine, m_view);
    QObject *made = component.createWithInitialProperties(m_properties);
    m_item = qobject_cast<QQuickItem *>(made);
    if (!m_item) {
        qWarning("The web page's view could not be made: %s", qPrintable(component.errorString()));
        delete made;
        return nullptr;
    }
    // The video side places it; it stays ours. The engine is its object parent as well: a
    // web view in an item tree without one was found without its QML engine when its page
    // navigated, and the web engine crashed on that.
    QQmlEngine::setObjectOwnership(m_item, QQmlEngine::CppOwnership);
    m_item->setParent(engine);
    return m_item;
}

} // namespace kivora
