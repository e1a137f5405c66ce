#pragma once

#include <QDBusConnection>
#include <QRect>
#include <QString>

#include <optional>

namespace kivora::test {

/// Finds the controls of the programs on a session bus the way a screen reader does:
/// through the accessibility bus (AT-SPI) that the session bus starts on demand, by role
/// and accessible name, and says where they are on the screen, so a test can click them
/// with real mouse events wherever the layout puts them. A Qt program shows its controls
/// there when started with QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 (`programVariable`).
class ScreenReader {
public:
    static inline const QString programVariable = QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON");
    /// The AT-SPI role name of buttons.
    static inline const QString button = QStringLiteral("push button");

    /// Asks the session bus at `sessionBusAddress` for the accessibility bus and connects.
    explicit ScreenReader(const QString &sessionBusAddress);
    ~ScreenReader();
    ScreenReader(const ScreenReader &) = delete;
    ScreenReader &operator=(const ScreenReader &) = delete;

    /// What a screen reader tells of one control.
    struct Control {
        QString role;
        QString name;
        /// Where it is, in screen coordinates.
        QRect place;
    };

    bool isConnected() const { return m_bus.isConnected(); }

    /// The visible controls of the application called `application` (case ignored), in
    /// the order of its accessibility tree; none while it has not shown any.
    QList<Control> controls(const QString &application);
    /// The place of the first visible control of `role` named `name`.
    std::optional<QRect> find(const QString &application, const QString &role, const QString &name);
    /// What a screen reader says after the name of the first visible control of `role` named
    /// `name` (its description, such as a side-column row's badge); none when none shows.
    std::optional<QString> description(const QString &application, const QString &role, const QString &name);

private:
    struct Node {
        QString service;
        QString path;
    };
    /// The visible controls under `node`, and their nodes in `nodes` when given.
    void collect(const Node &node, QList<Control> &controls, int depth, QList<Node> *nodes = nullptr);
    QList<Control> controls(const QString &application, QList<Node> *nodes);
    QList<Node> children(const Node &node);
    QString property(const Node &node, const QString &name);
    QString roleName(const Node &node);
    bool isVisible(const Node &node);
    QRect extents(const Node &node);

    QString m_connectionName;
    QDBusConnection m_bus;
};

} // namespace kivora::test
