/*
 * Keeps each publisher item registered with the shared FocusedHistoryNavigation from construction
 * to destruction, and asks it to refresh when another navigator is set or the item moves to
 * another window.
 */
#include "Kivora/Navigation/HistoryNavigationPublisher.h"

#include "Kivora/Navigation/FocusedHistoryNavigation.h"

namespace kivora {

HistoryNavigationPublisher::HistoryNavigationPublisher(QQuickItem *parent) : QQuickItem(parent)
{
    FocusedHistoryNavigation::shared().add(this);
}

HistoryNavigationPublisher::~HistoryNavigationPublisher()
{
    FocusedHistoryNavigation::shared().remove(this);
}

void HistoryNavigationPublisher::setNavigation(HistoryNavigation *navigation)
{
    if (navigation == m_navigation)
        return;
    // The old navigator's connection goes first; otherwise its later destruction would clear the
    // navigator that replaced it.
    disconnect(m_destroyedConnection);
    m_navigation = navigation;
    if (navigation) {
        m_destroyedConnection =
            connect(navigation, &QObject::destroyed, this, [this] { setNavigation(nullptr); });
    }
    emit navigationChanged();
    FocusedHistoryNavigation::shared().refresh();
}

void HistoryNavigationPublisher::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickItem::itemChange(change, value);
    if (change == ItemSceneChange)
        FocusedHistoryNavigation::shared().refresh();
}

} // namespace kivora
