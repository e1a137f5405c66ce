#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQmlIntegration/qqmlintegration.h>

#include <functional>
#include <optional>

namespace kivora {

class MacPairing;

/// What the parent centre's "连接家人" section shows of the pairing model: the status and
/// assignment lines, whether a pass runs or the last one failed, the last sync time, and the
/// warning that the desktop user is an administrator. Writes nothing; GUI thread.
class ParentPairingPanelState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString statusMessage READ statusMessage NOTIFY changed)
    Q_PROPERTY(QString assignmentMessage READ assignmentMessage NOTIFY changed)
    Q_PROPERTY(QString activityLine READ activityLine NOTIFY changed)
    Q_PROPERTY(QString lastSyncText READ lastSyncText NOTIFY changed)
    Q_PROPERTY(bool warnsAdministrator READ warnsAdministrator CONSTANT)

public:
    static inline const QString syncingText = QStringLiteral("正在同步…");
    static inline const QString offlineText = QStringLiteral("当前离线，等待重新连接。");

    explicit ParentPairingPanelState(QObject *parent = nullptr);
    /// A panel over `pairing`, whose administrator warning asks `administrator` (the
    /// program's pairing and device monitor for QML).
    ParentPairingPanelState(MacPairing &pairing, std::function<std::optional<bool>()> administrator, QObject *parent);

    QString statusMessage() const;
    /// Empty hides the line.
    QString assignmentMessage() const;
    /// "正在同步…" while a pass runs, else "当前离线，等待重新连接。" after a failed one, else
    /// empty.
    QString activityLine() const;
    /// Empty hides the row.
    QString lastSyncText() const;
    /// The desktop user is known to be an administrator.
    bool warnsAdministrator() const { return m_administrator; }

signals:
    void changed();

private:
    QPointer<MacPairing> m_pairing;
    // Read when the panel is made, not followed.
    bool m_administrator = false;
};

} // namespace kivora
