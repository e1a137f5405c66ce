#include "Kivora/DesignSystem/ControlStateReporter.h"

#include "Kivora/DesignSystem/DesignSystemLogging.h"

#include <QAccessible>
#include <QDBusMessage>
#include <QGuiApplication>
#include <QQuickItem>
#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/private/qspiaccessiblebridge_p.h>
#include <qpa/qplatformintegration.h>

#include <functional>

namespace kivora {

namespace {

/// Where the bridge serves every accessible object: "<root>/root" is the application, and
/// "<root>/<number>" the object of that accessible id.
const QString spiObjectsPath = QStringLiteral("/org/a11y/atspi/accessible");
const QString spiApplicationPath = spiObjectsPath + QStringLiteral("/root");
const QString accessibleInterface = QStringLiteral("org.a11y.atspi.Accessible");

/// The bits of an AT-SPI state set (AtspiStateType, a fixed part of the protocol).
enum class SpiState : int {
    Active = 1, Busy = 3, Checked = 4, Collapsed = 5, Editable = 7, Enabled = 8, Expandable = 9,
    Expanded = 10, Focusable = 11, Focused = 12, Modal = 16, MultiLine = 17, MultiSelectable = 18,
    Pressed = 20, Resizable = 21, Selectable = 22, Selected = 23, Sensitive = 24, Showing = 25,
    Transient = 28, Visible = 30, ManagesDescendants = 31, Indeterminate = 32, Animated = 35,
    IsDefault = 39, Visited = 40, Checkable = 41, ReadOnly = 43,
};

/// Whether `interface` is of an item that is disabled (itself or by a disabled parent).
[[gnu::no_sanitize("vptr")]] bool disabledItem(QAccessibleInterface &interface)
{
    const auto *item = qobject_cast<const QQuickItem *>(interface.object());
    return item && !item->isEnabled();
}

/// The state set the bridge gives `interface` (the same bits from the same Qt states), with
/// "checkable" where Qt's state has it, and disabled where its item is. Not under the
/// sanitizers' type check: see handleMessage.
[[gnu::no_sanitize("vptr")]] quint64 spiStates(QAccessibleInterface &interface)
{
    QAccessible::State state = interface.state();
    state.disabled = state.disabled || disabledItem(interface);
    quint64 bits = 0;
    const auto set = [&bits](SpiState bit, bool on) {
        if (on)
            bits |= quint64(1) << int(bit);
    };
    set(SpiState::Active, state.active);
    set(SpiState::Editable, state.editable);
    set(SpiState::Enabled, !state.disabled);
    set(SpiState::Sensitive, !state.disabled);
    set(SpiState::Selected, state.selected);
    set(SpiState::Focused, state.focused);
    set(SpiState::Pressed, state.pressed);
    set(SpiState::Checked, state.checked);
    set(SpiState::Indeterminate, state.checkStateMixed);
    set(SpiState::ReadOnly, state.readOnly);
    set(SpiState::IsDefault, state.defaultButton);
    set(SpiState::Expandable, state.expandable);
    set(SpiState::Expanded, state.expanded);
    set(SpiState::Collapsed, state.collapsed);
    set(SpiState::Busy, state.busy);
    set(SpiState::Animated, state.marqueed || state.animated);
    set(SpiState::Showing, !state.invisible && !state.offscreen);
    set(SpiState::Visible, !state.invisible && !state.offscreen);
    set(SpiState::Resizable, state.sizeable);
    set(SpiState::Focusable, state.focusable);
    set(SpiState::Selectable, state.selectable || state.extSelectable);
    set(SpiState::Visited, state.traversed);
    set(SpiState::MultiSelectable, state.multiSelectable);
    set(SpiState::Modal, state.modal);
    set(SpiState::MultiLine, state.multiLine);
    set(SpiState::Checkable, state.checkable);
    set(SpiState::ManagesDescendants, interface.tableInterface() != nullptr);
    // Rows of lists and trees are not cached by the reader: the bridge keeps their paths
    // while rows come and go.
    set(SpiState::Transient, interface.role() == QAccessible::TreeItem || interface.role() == QAccessible::ListItem);
    return bits;
}

/// The accessible object the bridge serves at `path`; none for another path.
QAccessibleInterface *interfaceAt(const QString &path)
{
    if (path == spiApplicationPath)
        return QAccessible::queryAccessibleInterface(qApp);
    if (!path.startsWith(spiObjectsPath + u'/'))
        return nullptr;
    bool isNumber = false;
    const QAccessible::Id id = path.mid(spiObjectsPath.size() + 1).toUInt(&isNumber);
    return isNumber ? QAccessible::accessibleInterface(id) : nullptr;
}

/// The bridge of the desktop's accessibility bus; none on a platform without one.
QSpiAccessibleBridge *desktopBridge()
{
    QPlatformIntegration *integration = QGuiApplicationPrivate::platformIntegration();
    return integration ? dynamic_cast<QSpiAccessibleBridge *>(integration->accessibility()) : nullptr;
}

struct ActivationWatch final : QAccessible::ActivationObserver {
    std::function<void()> onActive;
    void accessibilityActiveChanged(bool active) override
    {
        if (active)
            onActive();
    }
};

} // namespace

ControlStateReporter::ControlStateReporter(QDBusVirtualObject *bridge)
    : QDBusVirtualObject(bridge), m_bridge(bridge)
{
}

void ControlStateReporter::install()
{
    static ActivationWatch watch;
    // The bridge registers its adaptor right after it turns accessibility on.
    watch.onActive = [] { QMetaObject::invokeMethod(qApp, [] { standInFront(); }, Qt::QueuedConnection); };
    QAccessible::installActivationObserver(&watch);
    if (QAccessible::isActive())
        watch.onActive();
}

void ControlStateReporter::standInFront()
{
    QSpiAccessibleBridge *bridge = desktopBridge();
    if (!bridge)
        return;
    QDBusConnection bus = bridge->dBusConnection();
    auto *adaptor = qobject_cast<QDBusVirtualObject *>(bus.objectRegisteredAt(spiObjectsPath));
    if (!adaptor || qobject_cast<ControlStateReporter *>(adaptor))
        return;
    bus.unregisterObject(spiObjectsPath);
    auto *reporter = new ControlStateReporter(adaptor);
    if (!bus.registerVirtualObject(spiObjectsPath, reporter, QDBusConnection::SubPath)) {
        qCWarning(lcDesignSystem) << "the checkable and disabled states of controls cannot reach the screen reader";
        delete reporter;
        bus.registerVirtualObject(spiObjectsPath, adaptor, QDBusConnection::SubPath);
    }
}

// The web engine's accessible objects (and its items) come from a library built without
// C++ type information, which the sanitizers' type check cannot tell from a broken object:
// the calls on the interfaces found here are kept out of that check.
[[gnu::no_sanitize("vptr")]] bool ControlStateReporter::handleMessage(const QDBusMessage &message,
                                                                         const QDBusConnection &connection)
{
    if (!m_bridge)
        return false;
    if (message.interface() == accessibleInterface && message.member() == QStringLiteral("GetState")) {
        QAccessibleInterface *interface = interfaceAt(message.path());
        if (interface && interface->isValid()
            && (interface->state().checkable || (disabledItem(*interface) && !interface->state().disabled))) {
            const quint64 bits = spiStates(*interface);
            const QList<uint> set{uint(bits & 0xffffffffu), uint(bits >> 32)};
            return connection.send(message.createReply(QVariant::fromValue(set)));
        }
    }
    return m_bridge->handleMessage(message, connection);
}

QString ControlStateReporter::introspect(const QString &path) const
{
    return m_bridge ? m_bridge->introspect(path) : QString();
}

} // namespace kivora
