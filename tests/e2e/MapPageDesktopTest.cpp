#include "tests/Kivora/Map/MapTestSite.h"
#include "tests/e2e/KivoraProcess.h"
#include "tests/e2e/TestComputer.h"
#include "tests/support/DesktopSession.h"
#include "tests/support/ScreenReader.h"
#include "tests/support/TestRegistry.h"
#include "tests/support/XKeyInjector.h"
#include "tests/support/XWindowProbe.h"

#include "Kivora/Map/MapAddress.h"
#include "KivoraCore/Activity/ActivityLine.h"
#include "KivoraCore/ParentAccess/LocalPIN.h"
#include "KivoraCore/ParentAccess/PINVerifier.h"
#include "KivoraCore/Profiles/ChildProfiles.h"
#include "KivoraCore/Profiles/DeviceSecret.h"
#include "KivoraPlatform/Defaults/UserDefaults.h"
#include "KivoraPlatform/Paths/AppPaths.h"

#include <QFile>
#include <QJsonDocument>
#include <QTest>

#include <unistd.h>

using namespace kivora;
using namespace kivora::test;

namespace {

const QString mapDesktopApplication = QStringLiteral("kivora");

// The journal's last "使用模块" line: the page the child saw last.
QString mapDesktopLastPage()
{
    QFile file(AppPaths::dataRoot() + QStringLiteral("/activity.jsonl"));
    QString last;
    if (!file.open(QIODevice::ReadOnly))
        return last;
    for (const QByteArray &text : file.readAll().split('\n')) {
        if (text.trimmed().isEmpty())
            continue;
        const ActivityLine line = ActivityLine::fromJson(QJsonDocument::fromJson(text).object());
        if (line.action == QStringLiteral("使用模块"))
            last = line.detail;
    }
    return last;
}

// Whether the running program has the web engine's library mapped.
bool mapDesktopLoadsWebEngine(qint64 pid)
{
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libQt6WebEngineCore");
}

// Whether the running program has an OpenGL driver mapped: Mesa's (a DRI driver) or the
// LLVM library its software rasteriser brings.
bool mapDesktopLoadsOpenGL(qint64 pid)
{
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    if (!maps.open(QIODevice::ReadOnly))
        return false;
    const QByteArray mapped = maps.readAll();
    return mapped.contains("_dri.so") || mapped.contains("libLLVM");
}

} // namespace

/// A signed-in child opens the map page of the real program: the web engine is loaded only
/// then, and the page shows the map site the settings name, here an HTTPS site on
/// 127.0.0.1 whose certificate only this desktop's trust store accepts.
class MapPageDesktopTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(m_display.isConnected(), "no X display: run this test under xvfb-run");
        QVERIFY(m_input.isConnected());
    }

    void childOpensTheMapPage()
    {
        DesktopSession desktop;
        QVERIFY2(desktop.isReady(), qPrintable(desktop.failure()));
        enterDesktop(desktop);
        MapTestSite site;
        QString error;
        QVERIFY2(site.prepare(desktop.home(), &error), qPrintable(error));
        QVERIFY(site.listen());
        // One child without PIN: it signs in by itself.
        LocalPIN record = LocalPIN::load();
        record.setVerifier(PINVerifier::make(QStringLiteral("1357")), std::nullopt);
        record.save();
        ChildProfiles(AppPaths::dataRoot(), std::nullopt, DeviceSecret::walletKey(), false).create(QStringLiteral("小舟"));
        ScreenReader reader(desktop.variables().value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")));
        QVERIFY(reader.isConnected());

        KivoraProcess kivora(QStringList{});
        // Only a test build honours it; the settings name no map site.
        kivora.setEnvironment(QString::fromLatin1(MapAddress::testEnvironmentVariable),
                              site.address(QStringLiteral("127.0.0.1"), QStringLiteral("/")));
        kivora.setEnvironment(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"), QStringLiteral("--disable-gpu"));
        if (::geteuid() == 0)
            kivora.setEnvironment(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
        QVERIFY(kivora.startOnDesktop(desktop));
        QByteArray errors;
        QTRY_VERIFY2_WITH_TIMEOUT(m_display.findWindow(QStringLiteral("Kivora")).has_value(),
                                  (errors += kivora.errorOutput()).constData(), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(mapDesktopLastPage(), QStringLiteral("学习大厅"), 15000);
        const qint64 pid = kivora.process().processId();
        QVERIFY2(!mapDesktopLoadsWebEngine(pid), "the web engine was loaded before the map page was shown");
        QVERIFY(site.requests().isEmpty());

        std::optional<QRect> mapRow;
        QTRY_VERIFY_WITH_TIMEOUT(
            (mapRow = reader.find(mapDesktopApplication, ScreenReader::button, QStringLiteral("地图"))).has_value(),
            30000);
        m_input.click(mapRow->center(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(mapDesktopLastPage(), QStringLiteral("正在查看地图"), 10000);
        QTRY_VERIFY2_WITH_TIMEOUT(site.received("/"), (errors += kivora.errorOutput()).constData(), 60000);
        QVERIFY(mapDesktopLoadsWebEngine(pid));
        // Drawn in software (a virtual X server), the program loads no OpenGL driver, not
        // even for the web engine.
        QVERIFY2(!mapDesktopLoadsOpenGL(pid), "the web engine loaded an OpenGL driver");
        QTest::qWait(2000);
        const QList<ScreenReader::Control> controls = reader.controls(mapDesktopApplication);
        QVERIFY2(std::none_of(controls.cbegin(), controls.cend(),
                              [](const ScreenReader::Control &control) {
                                  return control.name == QStringLiteral("百度地图暂时无法打开");
                              }),
                 "the map page shows its error card");
        QVERIFY(!site.receivedFromHost("localhost"));
        // The web engine starts without telling stderr about its start-up.
        errors += kivora.errorOutput();
        QVERIFY2(!errors.contains("qt.webenginecontext"), errors.constData());
        QVERIFY2(!errors.contains("Init Parameters"), errors.constData());

        // Panning: a drag across the map reaches the page, not the learning window.
        const QPoint onMap(mapRow->right() + 300, mapRow->center().y());
        const QPoint dragEnd = onMap + QPoint(40, onMap.y() > 300 ? -150 : 150);
        m_input.drag(onMap, dragEnd, 1);
        QTRY_VERIFY2_WITH_TIMEOUT(site.received("/dragged"), "the drag did not reach the map", 10000);
    }

private:
    XWindowProbe m_display;
    XKeyInjector m_input;
};

KIVORA_REGISTER_TEST(MapPageDesktopTest)
#include "MapPageDesktopTest.moc"
