/*
 * Checks that theme colours given to a window reach the palettes of the window and of its
 * controls, whether made before or after. Windows are built from inline QML and never shown, since
 * palettes can be read without drawing a frame. The expected colour is looked up by name in the
 * theme palette, the shown one by group and role in the Qt Quick palette, so one test body serves
 * a whole table of pairs.
 */
#include "Kivora/DesignSystem/ControlsPalette.h"
#include "Kivora/DesignSystem/KivoraPalette.h"
#include "Kivora/DesignSystem/KivoraThemeKind.h"
#include "tests/support/TestRegistry.h"

#include <QMetaProperty>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <memory>

using namespace kivora;

namespace {

/// A window of standard controls: a button, and a field made after the colours were given.
const QByteArray controlsWindow = R"(
import QtQuick
import QtQuick.Controls
ApplicationWindow {
    width: 200; height: 120
    property Component fieldMaker: Component { TextField {} }
    Button { objectName: "button"; text: "按钮" }
}
)";

/// The colour of `role` ("windowText"...) in `group` ("active", "inactive", "disabled")
/// of the Qt Quick palette that `owner` (a window or an item) shows.
QColor shownColour(QObject *owner, const char *group, const char *role)
{
    // Palette and groups are QObjects reached by property name, which spares the test Qt's private
    // headers. A missing palette or group gives an invalid colour, so comparing it with a real
    // theme colour fails instead of crashing.
    auto *palette = owner->property("palette").value<QObject *>();
    auto *colours = palette ? palette->property(group).value<QObject *>() : nullptr;
    return colours ? colours->property(role).value<QColor>() : QColor();
}

/// The theme colour `name` ("canvas"...) of `palette`; white for no name.
QColor themeColour(const KivoraPalette &palette, const QByteArray &name)
{
    if (name.isEmpty())
        return QColor(Qt::white);
    // KivoraPalette is a gadget, not a QObject, so its properties are read through the static
    // meta-object. A name it doesn't have gives an invalid colour.
    const QMetaObject &meta = KivoraPalette::staticMetaObject;
    return meta.property(meta.indexOfProperty(name.constData())).readOnGadget(&palette).value<QColor>();
}

} // namespace

class ControlsPaletteTest : public QObject {
    Q_OBJECT

private:
    // Outlives the windows, which are locals of the test functions; QML objects must not outlast
    // their engine.
    QQmlEngine m_engine;

    // The caller owns the window, which outlives the component that made it. On a QML error the
    // result is null and the reason is logged, so callers verify it before use.
    std::unique_ptr<QQuickWindow> makeWindow()
    {
        QQmlComponent component(&m_engine);
        component.setData(controlsWindow, QUrl());
        std::unique_ptr<QQuickWindow> window(qobject_cast<QQuickWindow *>(component.create()));
        if (!window)
            qWarning() << component.errorString();
        return window;
    }

private slots:
    // Each row: a role in a colour group and the theme colour it shows (none: white).
    void theWindowAndItsControlsShowTheThemeColours_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QByteArray>("group");
        QTest::addColumn<QByteArray>("role");
        QTest::addColumn<QByteArray>("colourName");
        struct Row {
            const char *group, *role, *themeColour;
        };
        // Groups are mixed on purpose of coverage: "text" is expected as inkPrimary when active
        // but inkMuted when disabled. The empty name in the last row stands for white, which is
        // not looked up in the theme.
        const Row rows[] = {
            {"active", "window", "canvas"},          {"inactive", "base", "card"},
            {"active", "button", "cardSubtle"},      {"active", "mid", "cardBorder"},
            {"active", "dark", "sidebarDivider"},    {"active", "shadow", "cardShadow"},
            {"active", "text", "inkPrimary"},        {"inactive", "buttonText", "inkPrimary"},
            {"disabled", "text", "inkMuted"},        {"disabled", "windowText", "inkMuted"},
            {"active", "placeholderText", "inkMuted"}, {"active", "highlight", "brandPrimary"},
            {"active", "link", "brandPrimary"},      {"active", "highlightedText", ""},
        };
        // 14 pairs in two themes make 28 rows, named like "cozyNight disabled text", so a failure
        // tells theme, group and role.
        for (const KivoraThemeKind kind : {KivoraThemeKind::warmLight, KivoraThemeKind::cozyNight}) {
            for (const Row &row : rows)
                QTest::addRow("%s %s %s", kind == KivoraThemeKind::warmLight ? "warmLight" : "cozyNight", row.group,
                              row.role)
                    << int(kind) << QByteArray(row.group) << QByteArray(row.role) << QByteArray(row.themeColour);
        }
    }

    void theWindowAndItsControlsShowTheThemeColours()
    {
        QFETCH(int, kind);
        QFETCH(QByteArray, group);
        QFETCH(QByteArray, role);
        QFETCH(QByteArray, colourName);
        const std::unique_ptr<QQuickWindow> window = makeWindow();
        QVERIFY(window);
        const KivoraPalette palette{KivoraThemeKind(kind)};
        const QColor expected = themeColour(palette, colourName);
        // The button already exists at this point, so its check below shows that the colours reach
        // controls made earlier.
        ControlsPalette::applyTo(*window, palette);
        QCOMPARE(shownColour(window.get(), group, role), expected);
        QObject *button = window->findChild<QObject *>(QStringLiteral("button"));
        QVERIFY(button);
        QCOMPARE(shownColour(button, group, role), expected);
        // A control made later takes the window's colours too.
        auto *maker = window->property("fieldMaker").value<QQmlComponent *>();
        QVERIFY(maker);
        // The object is created without a parent, so this pointer owns it. Declared after the
        // window, it is destroyed first, while its visual parent still exists.
        std::unique_ptr<QObject> field(maker->create());
        QVERIFY(field);
        // Palettes are inherited through the visual parent; until the field is placed in the
        // window it has no window palette to take.
        field->setProperty("parent", QVariant::fromValue(window->contentItem()));
        QCOMPARE(shownColour(field.get(), group, role), expected);
    }

    // A theme chosen while the window is open recolours it and the controls it holds.
    void anotherThemeRecoloursAnOpenWindow()
    {
        const std::unique_ptr<QQuickWindow> window = makeWindow();
        QVERIFY(window);
        QObject *button = window->findChild<QObject *>(QStringLiteral("button"));
        QVERIFY(button);
        const KivoraPalette day{KivoraThemeKind::warmLight};
        const KivoraPalette night{KivoraThemeKind::cozyNight};
        // Were the two themes to share these colours, the checks after the switch would pass even
        // if nothing had been recoloured.
        QVERIFY(day.canvas != night.canvas && day.inkPrimary != night.inkPrimary);
        ControlsPalette::applyTo(*window, day);
        // Confirms the starting point: the button has taken the day colours, so the night colours
        // below must replace values already inherited.
        QCOMPARE(shownColour(button, "active", "window"), day.canvas);
        ControlsPalette::applyTo(*window, night);
        QCOMPARE(shownColour(window.get(), "active", "window"), night.canvas);
        QCOMPARE(shownColour(button, "active", "window"), night.canvas);
        QCOMPARE(shownColour(button, "active", "buttonText"), night.inkPrimary);
        // The disabled group is read directly, with no need to disable the button, and must follow
        // the new theme as well.
        QCOMPARE(shownColour(button, "disabled", "buttonText"), night.inkMuted);
    }
};

KIVORA_REGISTER_TEST(ControlsPaletteTest)
#include "ControlsPaletteTest.moc"
