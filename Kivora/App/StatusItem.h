#pragma once

#include <QObject>
#include <QPointer>

#include <memory>

class QMenu;
class QSystemTrayIcon;

namespace kivora {

/// The program's icon in the desktop's status area (the system tray) with its menu:
/// "显示应用", "设置…", "检查更新…", a separator and "退出". A left click is reported as
/// `clicked`; a right click opens the menu while it is attached (`setMenuAttached`) and is
/// reported as `contextClicked` otherwise. Where the desktop shows no status area the icon
/// simply stays invisible.
class StatusItem : public QObject {
    Q_OBJECT

public:
    static inline const QString accessibleName = QStringLiteral("Kivora");
    static inline const QString iconPath = QStringLiteral(":/qt/qml/Kivora/App/images/MenuBarReach.svg");

    explicit StatusItem(QObject *parent = nullptr);
    ~StatusItem() override;

    QSystemTrayIcon *trayIcon() const { return m_trayIcon; }
    QMenu *menu() const { return m_menu.get(); }
    /// Whether the desktop shows a status area now.
    static bool isAvailable();

    /// With the menu attached a right click opens it; detached, the click is reported.
    void setMenuAttached(bool attached);
    bool isMenuAttached() const;

signals:
    void clicked();
    void contextClicked();
    void showRequested();
    void settingsRequested();
    void checkForUpdatesRequested();
    void quitRequested();

private:
    void fillMenu();

    QSystemTrayIcon *m_trayIcon = nullptr;
    std::unique_ptr<QMenu> m_menu;
};

} // namespace kivora
