#pragma once

#include <QDBusConnection>
#include <QDBusPendingCall>
#include <QRect>
#include <QString>

#include <optional>
#include <vector>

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

    /// The AT-SPI states a walk over the tree asks about (bits of the state set).
    enum State : int {
        Checked = 4,
        Enabled = 8,
        Focused = 12,
        Selectable = 22,
        Selected = 23,
        Showing = 25,
        Visible = 30,
        Checkable = 41,
    };

    /// What a screen reader tells of one control.
    struct Control {
        QString role;
        QString name;
        /// Where it is, in screen coordinates.
        QRect place;
        /// What is read after the name (a field's placeholder, for one).
        QString description;
        /// The AT-SPI state set, one bit per `State`.
        quint64 states = 0;
        /// What a field holds, as its text interface gives it to the reader; fields only.
        QString text;
        /// The index in the same list of the nearest listed control that holds this one;
        /// -1 for a control of the window itself.
        int container = -1;

        bool has(State state) const { return states >> state & 1u; }
    };

    bool isConnected() const { return m_bus.isConnected(); }
    /// The accessibility bus, for a listener of its events (ScreenReaderEvents).
    const QDBusConnection &bus() const { return m_bus; }

    /// The visible controls of the application called `application` (case ignored), in
    /// the order of its accessibility tree; none while it has not shown any.
    QList<Control> controls(const QString &application);
    /// Every node of the application's tree, hidden ones and those without a place too, in
    /// the tree's order: what a reader that walks the whole tree finds, each with its states
    /// (a reader trusts `Showing` to tell what is on screen).
    QList<Control> everyNode(const QString &application);
    /// The place of the first visible control of `role` named `name`.
    std::optional<QRect> find(const QString &application, const QString &role, const QString &name);
    /// What a screen reader says after the name of the first visible control of `role` named
    /// `name` (its description, such as a side-column row's badge); none when none shows.
    std::optional<QString> description(const QString &application, const QString &role, const QString &name);
    /// Whether a control of `role` is pressed to act: a push button, the radio button,
    /// toggle button or check box of a choice or a switch, or a page tab.
    static bool isButton(const QString &role);
    /// The place of the first visible button (see `isButton`) named `name`.
    std::optional<QRect> findButton(const QString &application, const QString &name);
    /// The place of the first visible button named `name` inside a control named `container`
    /// (a tab of a strip, apart from a button of the same name elsewhere in the window).
    std::optional<QRect> findButtonIn(const QString &application, const QString &container, const QString &name);

private:
    /// Whether a read goes into hidden nodes and lists nodes without a place.
    enum class Reach { shown, everything };
    QList<Control> read(const QString &application, Reach reach);
    struct Node {
        QString service;
        QString path;
    };
    /// One node of the tree as a read found it: its answers and its place in the tree.
    struct Visit {
        Node node;
        bool visible = false;
        QRect place;
        quint64 states = 0;
        QString role;
        QString name;
        QString description;
        QString text;
        /// Indexes of its children among the read's visits, in the tree's order.
        QList<int> children;
    };
    /// Asks every node of one level of the tree what a reader wants of it, all before the
    /// first answer is awaited: one round trip per level instead of several per node, which
    /// made one read of a large window take seconds on a loaded machine. Returns the level
    /// below (the visible nodes' children).
    QList<int> readLevel(std::vector<Visit> &visits, const QList<int> &level, Reach reach);
    /// Adds `children` as visits held by the visit at `parent`; their indexes.
    static QList<int> adopt(std::vector<Visit> &visits, int parent, const QList<Node> &children);
    /// What the listed fields hold.
    void readFieldTexts(std::vector<Visit> &visits);
    /// The listed controls of the visit at `index` and what it holds, in the tree's order.
    static void collect(const std::vector<Visit> &visits, int index, QList<Control> &controls, int container,
                        Reach reach);
    QDBusPendingCall ask(const Node &node, const QString &interface, const QString &method,
                         const QVariantList &arguments = {});
    QDBusPendingCall askProperty(const Node &node, const QString &name);
    static QDBusMessage answer(QDBusPendingCall call);
    static QList<Node> children(const QDBusPendingCall &call);
    /// A string answer, or a property's string value.
    static QString string(const QDBusPendingCall &call);
    static quint64 states(const QDBusPendingCall &call);
    static QRect extents(const QDBusPendingCall &call);

    QString m_connectionName;
    QDBusConnection m_bus;
};

} // namespace kivora::test
