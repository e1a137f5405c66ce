#pragma once

#include "Kivora/Navigation/HistoryNavigation.h"

#include <QPointer>
#include <QQuickItem>
#include <QtQmlIntegration/qqmlintegration.h>

namespace kivora {

/// Publishes a screen's navigation for the window the item is in, so that the history
/// commands act on it while that window has focus. A null `navigation` publishes nothing.
/// The item draws nothing and has no size.
class HistoryNavigationPublisher : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(kivora::HistoryNavigation *navigation READ navigation WRITE setNavigation NOTIFY navigationChanged)

public:
    explicit HistoryNavigationPublisher(QQuickItem *parent = nullptr);
    ~HistoryNavigationPublisher() override;

    HistoryNavigation *navigation() const { return m_navigation; }
    void setNavigation(HistoryNavigation *navigation);

signals:
    void navigationChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private:
    QPointer<HistoryNavigation> m_navigation;
    QMetaObject::Connection m_destroyedConnection;
};

} // namespace kivora
