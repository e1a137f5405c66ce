/*
 * Checks what the About page shows: the version line, the web addresses and the switch for crash
 * reports. AppBundleInfo reads the version from a dictionary, ProductWebsite builds its pages from
 * a host setting, and MacAboutInfo joins both with the diagnostics object for the page. Settings
 * live in a file in a temporary folder, so a test starts without stored values. A counting client
 * stands in for crash reporting and shows whether the switch gets through to it.
 */
#include "Kivora/AppShell/AppBundleInfo.h"
#include "Kivora/AppShell/MacAboutInfo.h"
#include "Kivora/AppShell/ProductWebsite.h"
#include "KivoraCore/Diagnostics/MacDiagnostics.h"
#include "KivoraPlatform/CrashReporting/CrashReportingClient.h"
#include "KivoraPlatform/Defaults/UserDefaults.h"
#include "tests/support/TestRegistry.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace kivora;

namespace {

/// A crash-reporting client that counts its starts and closes.
class CountingClient : public CrashReportingClient {
public:
    void start(const Configure &) override { ++starts; running = true; }
    bool isRunning() const override { return running; }
    void captureError(const QString &, qint64) override {}
    void close() override { ++closes; running = false; }

    bool running = false;
    int starts = 0;
    int closes = 0;
};

} // namespace

class AboutInfoTest : public QObject {
    Q_OBJECT

private slots:
    // A value that is missing or not a string shows as a dash. In the third row the build number
    // 140 is an integer, so it is left out although it could be converted.
    void versionLineShowsADashForWhatIsMissing_data()
    {
        QTest::addColumn<QVariantMap>("info");
        QTest::addColumn<QString>("line");
        QTest::newRow("both") << QVariantMap{{"CFBundleShortVersionString", "1.4.0"}, {"CFBundleVersion", "140"}}
                              << "独立版 · 版本 1.4.0 · 构建号 140";
        QTest::newRow("no build") << QVariantMap{{"CFBundleShortVersionString", "1.4.0"}}
                                  << "独立版 · 版本 1.4.0 · 构建号 —";
        QTest::newRow("build not a string")
            << QVariantMap{{"CFBundleShortVersionString", "1.4.0"}, {"CFBundleVersion", 140}}
            << "独立版 · 版本 1.4.0 · 构建号 —";
        QTest::newRow("empty dictionary") << QVariantMap{} << "独立版 · 版本 — · 构建号 —";
    }

    void versionLineShowsADashForWhatIsMissing()
    {
        QFETCH(QVariantMap, info);
        QFETCH(QString, line);
        QCOMPARE(AppBundleInfo(info).versionLine(), line);
    }

    void theBuiltInDictionaryCarriesTheProjectVersion()
    {
        const AppBundleInfo &info = AppBundleInfo::main();
        QVERIFY(!info.version().isNull());
        QCOMPARE(info.version().toString(), info.shortVersion());
        // Text behind the number makes the whole version null; it is not cut down to 1.4.
        QVERIFY(AppBundleInfo(QVariantMap{{"CFBundleShortVersionString", "1.4 beta"}}).version().isNull());
    }

    // The setting may hold a host, with or without a port. Anything more, such as a path, a query
    // or a scheme, is refused as a whole and the default host is used, so a setting can change the
    // host but not the pages.
    void websiteHostIsASettingWithFixedPaths_data()
    {
        QTest::addColumn<QVariant>("setting");
        QTest::addColumn<QString>("home");
        QTest::newRow("default") << QVariant() << "https://kivora.veltrin.com/zh-cn/";
        QTest::newRow("own host") << QVariant("kivora.example.org") << "https://kivora.example.org/zh-cn/";
        QTest::newRow("with a port") << QVariant("localhost:8443") << "https://localhost:8443/zh-cn/";
        QTest::newRow("a path is no host") << QVariant("evil.example/x?y") << "https://kivora.veltrin.com/zh-cn/";
        QTest::newRow("a scheme is no host") << QVariant("https://a.example") << "https://kivora.veltrin.com/zh-cn/";
        QTest::newRow("not a string") << QVariant(7) << "https://kivora.veltrin.com/zh-cn/";
    }

    void websiteHostIsASettingWithFixedPaths()
    {
        QFETCH(QVariant, setting);
        QFETCH(QString, home);
        QTemporaryDir folder;
        UserDefaults defaults(folder.filePath(QStringLiteral("preferences.json")));
        // The default row stores an invalid QVariant, which must behave like no setting.
        defaults.set(QString::fromLatin1(ProductWebsite::hostKey), setting);
        const ProductWebsite site = ProductWebsite::fromDefaults(defaults);
        QCOMPARE(site.homePage().toString(), home);
        // The change log hangs below the home page, so both move together when the host changes.
        QCOMPARE(site.changeLog().toString(), home + QStringLiteral("changelog/"));
    }

    void aboutInfoFollowsTheHostSetting()
    {
        QTemporaryDir folder;
        UserDefaults defaults(folder.filePath(QStringLiteral("preferences.json")));
        // The dictionary has no build number, hence the dash in the line below.
        MacAboutInfo about(AppBundleInfo(QVariantMap{{"CFBundleShortVersionString", "2.0"}}), defaults);
        QCOMPARE(about.versionLine(), QStringLiteral("独立版 · 版本 2.0 · 构建号 —"));
        QSignalSpy changes(&about, &MacAboutInfo::websiteChanged);
        defaults.set(QString::fromLatin1(ProductWebsite::hostKey), QStringLiteral("kivora.example.org"));
        // The signal may come after set() has returned, so the test runs the event loop until one
        // has been counted.
        QTRY_COMPARE(changes.size(), 1);
        QCOMPARE(about.changeLogUrl(), QUrl(QStringLiteral("https://kivora.example.org/zh-cn/changelog/")));
    }

    void theReportSwitchIsTheSharedDiagnostics()
    {
        QCOMPARE(MacAboutInfo::shared().diagnostics(), &MacDiagnostics::shared());
        QTemporaryDir folder;
        UserDefaults defaults(folder.filePath(QStringLiteral("preferences.json")));
        // Without a third argument there is no diagnostics object, and the page has to cope with
        // null.
        QVERIFY(!MacAboutInfo(AppBundleInfo(QVariantMap{}), defaults).diagnostics());
    }

    void thePagesSwitchCallReachesTheClient()
    {
        QTemporaryDir folder;
        UserDefaults defaults(folder.filePath(QStringLiteral("preferences.json")));
        // Declared before the diagnostics that refer to it, so it is destroyed after them.
        CountingClient client;
        MacDiagnostics diagnostics(defaults, client);
        // Nothing is stored yet and reports count as enabled, so this is the first of the two
        // starts counted at the end.
        diagnostics.start();
        MacAboutInfo about(AppBundleInfo(QVariantMap{}), defaults, &diagnostics);
        // The page sees a plain QObject. Property and method are therefore reached by name, as QML
        // does it; invokeMethod returns false if setEnabled could not be called that way.
        QObject *shown = about.diagnostics();
        QCOMPARE(shown->property("isEnabled"), QVariant(true));
        // What the page's switch does when the parent turns reports off, then on again.
        QVERIFY(QMetaObject::invokeMethod(shown, "setEnabled", Q_ARG(bool, false)));
        QCOMPARE(shown->property("isEnabled"), QVariant(false));
        // The choice must be stored as well as applied, or it would be lost at the next launch.
        QCOMPARE(defaults.optionalBool(MacDiagnostics::sendReportsKey), false);
        QCOMPARE(client.closes, 1);
        QVERIFY(QMetaObject::invokeMethod(shown, "setEnabled", Q_ARG(bool, true)));
        QCOMPARE(defaults.optionalBool(MacDiagnostics::sendReportsKey), true);
        // One start from start() and one from switching on again; switching off made the single
        // close.
        QCOMPARE(client.starts, 2);
    }
};

KIVORA_REGISTER_TEST(AboutInfoTest)
#include "AboutInfoTest.moc"
