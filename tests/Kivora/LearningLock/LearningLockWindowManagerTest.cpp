#include "Kivora/ParentAccess/LearningLock.h"
#include "KivoraPlatform/Defaults/ParentSwitch.h"
#include "KivoraPlatform/Defaults/UserDefaults.h"
#include "tests/support/TestRegistry.h"
#include "tests/support/XWindowProbe.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRect>
#include <QRasterWindow>
#include <QTemporaryDir>
#include <QTest>

#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <thread>

// The learning lock under a real window manager (openbox), against another program that
// unmaps the locked window or covers it with a window of its own.

using namespace kivora;
using kivora::test::XWindowProbe;

namespace {

QCoro::Task<bool> answerAsWindowManagerTestParent(QString, QWindow *)
{
    co_return true;
}

std::optional<ParentSwitch::SigningKey> windowManagerTestKeys()
{
    return ParentSwitch::SigningKey{QByteArray(32, 'w'), false};
}

class WindowManagerTestWindow : public QRasterWindow {
public:
    explicit WindowManagerTestWindow(const QString &title)
    {
        setTitle(title);
        setGeometry(100, 80, 640, 480);
    }

protected:
    void paintEvent(QPaintEvent *) override {}
};

/// Another X client: sees the stacking order and puts windows of its own on the screen.
class OtherProgram {
public:
    OtherProgram()
        : m_connection(xcb_connect(nullptr, nullptr))
    {
        m_screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
    }
    ~OtherProgram() { xcb_disconnect(m_connection); }

    bool windowManagerRuns()
    {
        return !property(m_screen->root, atom("_NET_SUPPORTING_WM_CHECK")).isEmpty();
    }

    /// A window of the screen's size, kept above others as the window manager allows.
    void coverScreen()
    {
        const xcb_window_t window = xcb_generate_id(m_connection);
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, window, m_screen->root, 0, 0, m_screen->width_in_pixels,
                          m_screen->height_in_pixels, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, m_screen->root_visual, 0,
                          nullptr);
        const xcb_atom_t above = atom("_NET_WM_STATE_ABOVE");
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, atom("_NET_WM_STATE"), XCB_ATOM_ATOM, 32, 1,
                            &above);
        xcb_map_window(m_connection, window);
        xcb_flush(m_connection);
    }

    /// Whether `window` is mapped and no visible window lies above it and over it.
    bool isOnTop(xcb_window_t window)
    {
        const auto attributes = reply(xcb_get_window_attributes_reply(
            m_connection, xcb_get_window_attributes(m_connection, window), nullptr));
        if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE)
            return false;
        xcb_window_t frame = window;
        for (;;) {
            const auto tree = reply(xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, frame), nullptr));
            if (!tree)
                return false;
            if (tree->parent == tree->root)
                break;
            frame = tree->parent;
        }
        const auto tree = reply(xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, m_screen->root), nullptr));
        const xcb_window_t *children = xcb_query_tree_children(tree.get());
        bool above = false;
        for (int index = 0; index < xcb_query_tree_children_length(tree.get()); ++index) {
            if (children[index] == frame)
                above = true;
            else if (above && area(children[index]).intersects(area(frame)))
                return false;
        }
        return above;
    }

private:
    template <class Reply>
    static std::unique_ptr<Reply, decltype(&std::free)> reply(Reply *value)
    {
        return {value, &std::free};
    }

    /// Where a visible window is drawn; empty for one that is not.
    QRect area(xcb_window_t window)
    {
        const auto attributes = reply(xcb_get_window_attributes_reply(
            m_connection, xcb_get_window_attributes(m_connection, window), nullptr));
        if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE
            || attributes->_class != XCB_WINDOW_CLASS_INPUT_OUTPUT)
            return {};
        const auto geometry = reply(xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, window), nullptr));
        return geometry ? QRect(geometry->x, geometry->y, geometry->width, geometry->height) : QRect();
    }

    xcb_atom_t atom(const char *name)
    {
        const auto answer = reply(xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 0, uint16_t(qstrlen(name)), name), nullptr));
        return answer ? answer->atom : xcb_atom_t(XCB_ATOM_NONE);
    }

    QByteArray property(xcb_window_t window, xcb_atom_t name)
    {
        const auto answer = reply(xcb_get_property_reply(
            m_connection, xcb_get_property(m_connection, 0, window, name, XCB_ATOM_ANY, 0, 16), nullptr));
        if (!answer)
            return {};
        return QByteArray(static_cast<const char *>(xcb_get_property_value(answer.get())),
                          xcb_get_property_value_length(answer.get()));
    }

    xcb_connection_t *m_connection;
    xcb_screen_t *m_screen = nullptr;
};

// The lock answers the window manager's events at once (and checks again every half
// second); this bound only has to outlast a loaded machine: a CI run with the Release
// compile check beside the tests once took 5.2 s to let the window manager restack.
constexpr int backWithinMilliseconds = 15000;

class LearningLockWindowManagerTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        m_windowManager.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
        QVERIFY2(m_windowManager.waitForStarted(10000), "openbox is not installed (scripts/install-deps)");
        OtherProgram probe;
        QTRY_VERIFY_WITH_TIMEOUT(probe.windowManagerRuns(), 10000);
        // The window manager announces itself before it manages windows: a first window is
        // shown (again) until it is on screen.
        WindowManagerTestWindow first(QStringLiteral("first window"));
        bool shown = false;
        for (int attempt = 0; attempt < 5 && !shown; ++attempt) {
            first.hide();
            first.show();
            shown = QTest::qWaitForWindowExposed(&first, 2000);
        }
        QVERIFY2(shown, "openbox shows no window");
        m_defaults = std::make_unique<UserDefaults>(m_folder.filePath(QStringLiteral("preferences.json")));
        QVERIFY(ParentSwitch(*m_defaults, LearningLock::learningLockEnabledKey, false, true, windowManagerTestKeys)
                    .write(true));
    }

    void cleanupTestCase()
    {
        m_windowManager.terminate();
        m_windowManager.waitForFinished(5000);
    }

    void unmappedByAnotherProgramComesBack()
    {
        auto lock = makeLock();
        WindowManagerTestWindow window(QStringLiteral("unmapped by another program"));
        const xcb_window_t id = lockWindow(window, *lock);
        QVERIFY(id);
        OtherProgram other;
        QTRY_VERIFY(other.isOnTop(id));

        QCOMPARE(QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("windowunmap"), QString::number(id)}), 0);
        QTRY_VERIFY_WITH_TIMEOUT(other.isOnTop(id), backWithinMilliseconds);
        XWindowProbe windowManager;
        QTRY_VERIFY_WITH_TIMEOUT(!windowManager.canGrabKeyboard(), backWithinMilliseconds);
        QVERIFY(window.isExposed());
    }

    void coveredByAnotherProgramComesBackOnTop()
    {
        auto lock = makeLock();
        WindowManagerTestWindow window(QStringLiteral("covered by another program"));
        const xcb_window_t id = lockWindow(window, *lock);
        QVERIFY(id);
        OtherProgram other;
        QTRY_VERIFY(other.isOnTop(id));

        other.coverScreen();
        // Without this process's events the lock cannot answer yet: the cover must get above it
        // first, or the window manager itself keeps the lock on top and nothing is proved.
        QVERIFY(untilWithoutEvents([&] { return !other.isOnTop(id); }, 15000));
        // The window manager may restack the cover once more after the lock first answered,
        // and the lock answers again: a single look could fall in between.
        QVERIFY(staysOnTop(other, id));
    }

private:
    /// Whether `window` comes on top within backWithinMilliseconds and stays there for a second
    /// in a row, this thread's events turning meanwhile.
    static bool staysOnTop(OtherProgram &other, xcb_window_t window)
    {
        QElapsedTimer elapsed;
        elapsed.start();
        std::optional<qint64> onTopSince;
        while (!onTopSince || elapsed.elapsed() - *onTopSince < 1000) {
            if (!other.isOnTop(window))
                onTopSince.reset();
            else if (!onTopSince)
                onTopSince = elapsed.elapsed();
            if (!onTopSince && elapsed.hasExpired(backWithinMilliseconds))
                return false;
            QTest::qWait(20);
        }
        return true;
    }

    /// Polls `condition` without turning this thread's event loop; whether it held in time.
    template <typename Condition>
    static bool untilWithoutEvents(Condition condition, int milliseconds)
    {
        QElapsedTimer elapsed;
        elapsed.start();
        while (!condition()) {
            if (elapsed.hasExpired(milliseconds))
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

    std::unique_ptr<LearningLock> makeLock()
    {
        LearningLock::ParentCheck check{[] { return true; }, answerAsWindowManagerTestParent};
        return std::make_unique<LearningLock>(std::move(check), *m_defaults,
                                              LearningLock::SwitchGuard{windowManagerTestKeys, {}});
    }

    /// Shows `window`, hands it to the lock and gives its X window once it is locked on screen.
    xcb_window_t lockWindow(WindowManagerTestWindow &window, LearningLock &lock)
    {
        window.show();
        if (!QTest::qWaitForWindowExposed(&window, 15000))
            return 0;
        lock.refresh(&window);
        if (!lock.active() || !QTest::qWaitFor([&window] { return window.isExposed(); }, 15000))
            return 0;
        return xcb_window_t(window.winId());
    }

    QProcess m_windowManager;
    QTemporaryDir m_folder;
    std::unique_ptr<UserDefaults> m_defaults;
};

} // namespace

KIVORA_REGISTER_TEST(LearningLockWindowManagerTest)
#include "LearningLockWindowManagerTest.moc"
