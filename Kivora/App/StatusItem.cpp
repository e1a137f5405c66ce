/*
 * Shows the tray icon and turns clicks and menu choices into signals; acting on them is left to
 * whoever connects. The menu is owned here and the icon only borrows it. Whether it is attached is
 * read back from the icon, so there is no separate flag to keep in step.
 */
#include "Kivora/App/StatusItem.h"

#include <QIcon>
#include <QMenu>
#include <QSystemTrayIcon>

namespace kivora {

StatusItem::StatusItem(QObject *parent)
    : QObject(parent)
    , m_trayIcon(new QSystemTrayIcon(QIcon(iconPath), this))
    , m_menu(std::make_unique<QMenu>())
{
    m_trayIcon->setToolTip(accessibleName);
    fillMenu();
    setMenuAttached(true);
    // Other activations, such as a double or middle click, are dropped.
    connect(m_trayIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger)
            emit clicked();
        else if (reason == QSystemTrayIcon::Context && !isMenuAttached())
            emit contextClicked();
    });
    m_trayIcon->show();
}

StatusItem::~StatusItem()
{
    // The menu is a member and dies before the icon, a child that the QObject base deletes later;
    // detaching keeps the icon from pointing at a destroyed menu.
    m_trayIcon->setContextMenu(nullptr);
}

bool StatusItem::isAvailable()
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void StatusItem::setMenuAttached(bool attached)
{
    m_trayIcon->setContextMenu(attached ? m_menu.get() : nullptr);
}

bool StatusItem::isMenuAttached() const
{
    return m_trayIcon->contextMenu() != nullptr;
}

void StatusItem::fillMenu()
{
    m_menu->setAccessibleName(accessibleName);
    connect(m_menu->addAction(QStringLiteral("显示应用")), &QAction::triggered, this, &StatusItem::showRequested);
    connect(m_menu->addAction(QStringLiteral("设置…")), &QAction::triggered, this, &StatusItem::settingsRequested);
    connect(m_menu->addAction(QStringLiteral("检查更新…")), &QAction::triggered, this,
            &StatusItem::checkForUpdatesRequested);
    m_menu->addSeparator();
    connect(m_menu->addAction(QStringLiteral("退出")), &QAction::triggered, this, &StatusItem::quitRequested);
}

} // namespace kivora
