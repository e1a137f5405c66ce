#pragma once

#include <QDBusVirtualObject>
#include <QPointer>

namespace kivora {

/// Tells a screen reader which controls can be checked and which items are disabled. Qt's
/// AT-SPI bridge (Qt 6.4) sends a control's checked state but never the "checkable" one,
/// although Qt Quick's buttons, switches and choices set it: a listener then cannot tell an
/// unchecked check box or choice from one that is not checkable at all. And Qt Quick (6.4)
/// says a disabled item is disabled only for its controls: a disabled text area is read as
/// enabled. This object stands in front of the bridge's own on the accessibility bus: it
/// answers the state of those items itself (the bridge's state set with "checkable" added,
/// or "enabled" and "sensitive" taken away) and hands every other request to the bridge
/// unchanged. GUI thread; does nothing until the accessibility bus is up.
class ControlStateReporter final : public QDBusVirtualObject {
    Q_OBJECT
public:
    /// Puts a reporter in front of the bridge as soon as accessibility is active (now, or
    /// once a screen reader appears). Once per process, after the application object.
    static void install();

    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override;
    QString introspect(const QString &path) const override;

private:
    explicit ControlStateReporter(QDBusVirtualObject *bridge);
    /// Registers a reporter in place of the bridge's adaptor once the bridge registered it.
    static void standInFront();

    QPointer<QDBusVirtualObject> m_bridge;
};

} // namespace kivora
