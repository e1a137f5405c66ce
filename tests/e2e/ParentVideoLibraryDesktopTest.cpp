#include "tests/Kivora/Map/MapTestSite.h"
#include "tests/e2e/KivoraProcess.h"
#include "tests/e2e/ReaderControls.h"
#include "tests/e2e/TestComputer.h"
#include "tests/support/DesktopSession.h"
#include "tests/support/ScreenReader.h"
#include "tests/support/TestRegistry.h"
#include "tests/support/XKeyInjector.h"
#include "tests/support/XWindowProbe.h"

#include "KivoraPlatform/Paths/AppPaths.h"

#include <QDir>
#include <QRegularExpression>
#include <QTest>

#include <unistd.h>

using namespace kivora;
using namespace kivora::test;

namespace {

const QString libraryDesktopApplication = QStringLiteral("kivora");

// Files of the library folder named by an id: vault files and sealed covers.
QStringList libraryItemFiles()
{
    const QRegularExpression idName(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));
    QStringList items;
    for (const QString &name : QDir(AppPaths::dataRoot() + QStringLiteral("/VideoLibrary")).entryList(QDir::Files)) {
        if (idName.match(name).hasMatch())
            items << name;
    }
    return items;
}

} // namespace

/// A parent in the real program's centre adds a web video by its address (an HTTPS page on
/// 127.0.0.1 that only this desktop trusts): the preview loads, the save takes a picture of
/// it for the cover; then a tag is made and the video renamed and tagged in its sheet.
/// Every control is found by its screen-reader name.
class ParentVideoLibraryDesktopTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(m_display.isConnected(), "no X display: run this test under xvfb-run");
        QVERIFY(m_input.isConnected());
    }

    void aParentAddsEditsAndTagsAWebVideo()
    {
        DesktopSession desktop;
        QVERIFY2(desktop.isReady(), qPrintable(desktop.failure()));
        enterDesktop(desktop);
        storeParentPIN(QStringLiteral("2468"));
        MapTestSite site;
        QString error;
        QVERIFY2(site.prepare(desktop.home(), &error), qPrintable(error));
        QVERIFY(site.listen());
        ScreenReader reader(desktop.variables().value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")));
        QVERIFY(reader.isConnected());

        KivoraProcess kivora(QStringList{});
        kivora.setEnvironment(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), QStringLiteral("disabled:"));
        kivora.setEnvironment(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"), QStringLiteral("--disable-gpu"));
        if (::geteuid() == 0)
            kivora.setEnvironment(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
        QVERIFY(kivora.startOnDesktop(desktop));
        QByteArray errors;
        QTRY_VERIFY2_WITH_TIMEOUT(m_display.findWindow(QStringLiteral("Kivora")).has_value(),
                                  (errors += kivora.errorOutput()).constData(), 20000);

        // The centre, unlocked, at its video library.
        clickNamed(reader, QStringLiteral("Kivora"), QStringLiteral("menu bar"));
        clickNamed(reader, QStringLiteral("设置…"));
        clickNamed(reader, QStringLiteral("解锁家长设置"));
        waitFor(reader, QStringLiteral("请输入管理员 PIN"));
        QTRY_VERIFY_WITH_TIMEOUT(reader.find(libraryDesktopApplication, ScreenReader::button, QStringLiteral("确认")).has_value(),
                                 20000);
        QTest::qWait(300);
        m_input.typeDigits(QStringLiteral("2468"));
        m_input.tap(XKeyInjector::Return);
        clickNamed(reader, QStringLiteral("视频库"));
        waitFor(reader, QStringLiteral("添加第一部奖励视频"));

        // A web address: checked, previewed, saved with a picture of the page as its cover.
        clickNamed(reader, QStringLiteral("添加网址"));
        clickNamed(reader, QStringLiteral("HTTPS 视频地址或抖音分享文字"));
        QVERIFY(m_input.typeText(site.address(QStringLiteral("127.0.0.1"), QStringLiteral("/"))));
        clickNamed(reader, QStringLiteral("预览并检查"));
        QTRY_VERIFY2_WITH_TIMEOUT(shows(reader, QStringLiteral("当前网页尚未提供可续播的进度。")),
                                  (errors += kivora.errorOutput()).constData(), 60000);
        QVERIFY(site.received("/"));
        QVERIFY(libraryItemFiles().isEmpty());
        clickNamed(reader, QStringLiteral("保存"));
        waitFor(reader, QStringLiteral("查看《Map home》的观看进度"));
        QTRY_COMPARE_WITH_TIMEOUT(libraryItemFiles().size(), 1, 10000);

        // A tag, then the video renamed and tagged in its sheet.
        clickNamed(reader, QStringLiteral("管理标签"));
        clickNamed(reader, QStringLiteral("标签名称"));
        QVERIFY(m_input.typeText(QStringLiteral("Songs")));
        clickNamed(reader, QStringLiteral("添加"));
        clickNamed(reader, QStringLiteral("完成"));
        clickNamed(reader, QStringLiteral("编辑"));
        clickNamed(reader, QStringLiteral("名称"));
        QVERIFY(m_input.typeText(QStringLiteral(" 2")));
        clickNamed(reader, QStringLiteral("选择标签"));
        clickNamed(reader, QStringLiteral("Songs"));
        m_input.tap(XKeyInjector::Escape);
        QTest::qWait(300);
        if (!shows(reader, QStringLiteral("编辑视频")))
            QFAIL("the sheet closed with the tag chooser");
        clickNamed(reader, QStringLiteral("保存"));
        waitFor(reader, QStringLiteral("查看《Map home 2》的观看进度"));
        waitFor(reader, QStringLiteral("网页视频 · Songs"));
        QCOMPARE(libraryItemFiles().size(), 1);

        kivora.process().kill();
        kivora.process().waitForFinished(5000);
    }

private:
    static bool shows(ScreenReader &reader, const QString &name)
    {
        return readerShows(reader, libraryDesktopApplication, name);
    }

    void waitFor(ScreenReader &reader, const QString &name)
    {
        QTRY_VERIFY2_WITH_TIMEOUT(shows(reader, name), qPrintable(name), 20000);
    }

    /// Clicks the visible control named `name` (with the role `role`, when one is given).
    void clickNamed(ScreenReader &reader, const QString &name, const QString &role = QString())
    {
        const std::optional<QRect> place = readerPlace(reader, libraryDesktopApplication, name, role);
        QVERIFY2(place, qPrintable(QStringLiteral("nothing named %1").arg(name)));
        m_input.click(place->center(), 1);
        QTest::qWait(300);
    }

    XWindowProbe m_display;
    XKeyInjector m_input;
};

KIVORA_REGISTER_TEST(ParentVideoLibraryDesktopTest)
#include "ParentVideoLibraryDesktopTest.moc"
