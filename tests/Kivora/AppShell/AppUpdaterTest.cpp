/*
 * Checks the search for new versions, from the feed address in the settings to the window that
 * shows the result. AppUpdater fetches the feed, compares it with the running version and emits
 * checkFinished; AppUpdates wraps it for the views. A local FeedServer plays the web server and
 * counts requests, and init() points the feed setting at it. An updater does nothing until
 * startUpdater() has been called. Checks are asynchronous, so the tests wait on a spy made before
 * the check begins.
 */
#include "Kivora/AppShell/AppUpdater.h"
#include "Kivora/AppShell/AppUpdates.h"
#include "KivoraPlatform/Defaults/UserDefaults.h"
#include "tests/Kivora/AppShell/FeedServer.h"
#include "tests/support/TestRegistry.h"

#include <QQmlEngine>
#include <QRegularExpression>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <memory>

// Static QML modules are linked into the program only when imported by name. The updater's window
// is loaded from them.
Q_IMPORT_QML_PLUGIN(Kivora_DesignSystemPlugin)
Q_IMPORT_QML_PLUGIN(Kivora_AppShellPlugin)

using namespace kivora;
using namespace std::chrono_literals;
using Outcome = UpdateCheckResult::Outcome;

namespace {

// The version the updater believes it runs as; the feeds below are older than, equal to or newer
// than this.
const QVersionNumber running(1, 2, 0);

/// How the feed's server meets a request.
enum class Server { answers, hangsUp, gone };

// The first argument of checkFinished is the result. The second, read directly in the tests, tells
// whether a person asked for the check.
UpdateCheckResult resultIn(const QSignalSpy &spy, int index = 0)
{
    return spy.at(index).at(0).value<UpdateCheckResult>();
}

/// Two English words in a row: a phrase of Qt or the system that must not reach a person.
bool holdsAnEnglishPhrase(const QString &text)
{
    // Two or more letters, a space, then two or more letters: "Connection refused" matches, while
    // a single word between Chinese characters does not.
    static const QRegularExpression phrase(QStringLiteral("[A-Za-z]{2,}\\s+[A-Za-z]{2,}"));
    return phrase.match(text).hasMatch();
}

} // namespace

Q_DECLARE_METATYPE(Server)

class AppUpdaterTest : public QObject {
    Q_OBJECT

private slots:
    // Settings and server are new for each test, so a stored last check or switch cannot carry
    // over.
    void init()
    {
        m_folder = std::make_unique<QTemporaryDir>();
        m_defaults = std::make_unique<UserDefaults>(m_folder->filePath(QStringLiteral("preferences.json")));
        m_server = std::make_unique<test::FeedServer>();
        QVERIFY(m_server->isListening());
        m_defaults->set(QString::fromLatin1(AppUpdater::feedUrlKey), m_server->url().toString());
    }

    void nothingIsCheckedBeforeTheUpdaterStarts()
    {
        AppUpdater updater(*m_defaults, running);
        QVERIFY(!updater.canCheckForUpdates());
        QSignalSpy finished(&updater, &AppUpdater::checkFinished);
        updater.checkForUpdates();
        // A request sent by mistake would need the event loop to reach the server, so it gets time
        // before the counts are read.
        QTest::qWait(100);
        QCOMPARE(finished.size(), 0);
        QCOMPARE(m_server->requests(), 0);
    }

    void findsANewerReleaseOnTheFeed()
    {
        // The newest release stands in the middle, so taking the first or the last entry would
        // give a wrong answer.
        m_server->respond(200, test::feedListing({"0.9", "1.3.0", "1.2.0"}));
        AppUpdater updater(*m_defaults, running);
        updater.startUpdater();
        QVERIFY(updater.canCheckForUpdates());
        QSignalSpy finished(&updater, &AppUpdater::checkFinished);

        updater.checkForUpdates();
        // No second check can be asked for while one is running. The updater is free again once
        // the result is out.
        QVERIFY(!updater.canCheckForUpdates());
        QVERIFY(finished.wait(5000));

        QCOMPARE(resultIn(finished).outcome, Outcome::updateAvailable);
        QCOMPARE(resultIn(finished).release->versionText, QStringLiteral("1.3.0"));
        QCOMPARE(resultIn(finished).release->page, QUrl(QStringLiteral("http://127.0.0.1/download/1.3.0")));
        // True because checkForUpdates() was called, as opposed to the timer.
        QCOMPARE(finished.at(0).at(1).toBool(), true);
        QCOMPARE(m_server->lastRequestPath(), QByteArray("/feed.json"));
        QVERIFY(updater.canCheckForUpdates());
        QVERIFY(updater.lastUpdateCheckDate().has_value());
        // The date is stored as seconds since the reference date and must equal the one the
        // updater reports.
        QCOMPARE(m_defaults->optionalDouble(QString::fromLatin1(AppUpdater::lastCheckKey)),
                 std::optional<double>(updater.lastUpdateCheckDate()->secondsSinceReferenceDate()));
    }

    void reportsNoneWhenTheRunningVersionIsCurrent()
    {
        // 1.2 in the feed does not count as newer than the running 1.2.0.
        m_server->respond(200, test::feedListing({"1.1.0", "1.2"}));
        AppUpdater updater(*m_defaults, running);
        updater.startUpdater();
        QSignalSpy finished(&updater, &AppUpdater::checkFinished);
        updater.checkForUpdates();
        QVERIFY(finished.wait(5000));
        QCOMPARE(resultIn(finished).outcome, Outcome::upToDate);
        QVERIFY(!resultIn(finished).release.has_value());
        // A check that finds nothing still succeeded, so its date is kept.
        QVERIFY(updater.lastUpdateCheckDate().has_value());
    }

    // The rows cover an error status, a good status with a body that is no feed, a refused
    // connection and a broken one. Only the start of the message is compared, because details may
    // follow it.
    void failuresAreReportedAndLeaveTheLastCheckAlone_data()
    {
        QTest::addColumn<Server>("server");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("failureStart");
        QTest::newRow("not found") << Server::answers << 404 << QByteArray("gone") << "更新服务器返回了状态 404";
        QTest::newRow("not a feed") << Server::answers << 200 << QByteArray("<html></html>") << "更新信息无法读取：";
        QTest::newRow("nobody listens") << Server::gone << 0 << QByteArray()
                                        << "无法连接更新服务器：服务器拒绝了连接。（错误 1）";
        QTest::newRow("server hangs up") << Server::hangsUp << 0 << QByteArray()
                                         << "无法连接更新服务器：服务器中途断开了连接。（错误 2）";
    }

    void failuresAreReportedAndLeaveTheLastCheckAlone()
    {
        QFETCH(Server, server);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, failureStart);
        m_server->respond(status, body);
        if (server == Server::hangsUp)
            m_server->hangUp();
        // The server goes away but its address stays in the settings, so the connection is
        // refused.
        if (server == Server::gone)
            m_server.reset();
        AppUpdater updater(*m_defaults, running);
        updater.startUpdater();
        QSignalSpy finished(&updater, &AppUpdater::checkFinished);
        updater.checkForUpdates();
        QVERIFY(finished.wait(5000));
        QCOMPARE(resultIn(finished).outcome, Outcome::failed);
        QVERIFY2(resultIn(finished).failure.startsWith(failureStart), qPrintable(resultIn(finished).failure));
        // Qt words its network errors in English. Such a text must not be passed on in the
        // message.
        QVERIFY2(!holdsAnEnglishPhrase(resultIn(finished).failure), qPrintable(resultIn(finished).failure));
        // A failed check leaves no date, so it does not count as the last check.
        QVERIFY(!updater.lastUpdateCheckDate().has_value());
        QVERIFY(updater.canCheckForUpdates());
    }

    void aSilentServerTimesOut()
    {
        m_server->stayQuiet();
        AppUpdater updater(*m_defaults, running);
        // Shortens the updater's patience so that its own timeout comes well within the five
        // seconds the test waits.
        updater.setTransferTimeout(300ms);
        updater.startUpdater();
        QSignalSpy finished(&updater, &AppUpdater::checkFinished);
        updater.checkForUpdates();
        QVERIFY(finished.wait(5000));
        QCOMPARE(resultIn(finished).outcome, Outcome::failed);
        QVERIFY(resultIn(finished).failure.contains(QStringLiteral("超时")));
        QVERIFY(updater.canCheckForUpdates());
    }

    // An https address is accepted for another host, plain http only for this machine. A different
    // scheme or a bare word is refused.
    void feedAddressesMustBeSecureUnlessLocal_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("https") << "https://updates.example.org/feed.json" << true;
        QTest::newRow("http to this machine") << "http://127.0.0.1:8080/feed.json" << true;
        QTest::newRow("http to localhost") << "http://localhost/feed.json" << true;
        QTest::newRow("http elsewhere") << "http://updates.example.org/feed.json" << false;
        QTest::newRow("a file") << "file:///etc/passwd" << false;
        QTest::newRow("not an address") << "feed" << false;
    }

    void feedAddressesMustBeSecureUnlessLocal()
    {
        QFETCH(QString, setting);
        QFETCH(bool, accepted);
        m_defaults->set(QString::fromLatin1(AppUpdater::feedUrlKey), setting);
        AppUpdater updater(*m_defaults, running);
        // A refused setting shows as an empty address.
        QCOMPARE(updater.feedUrl().isEmpty(), !accepted);
        // Accepted rows end here, since a check would go to the address in the row and not to the
        // test's server.
        if (accepted)
            return;
        updater.startUpdater();
        QSignalSpy finished(&updater, &AppUpdater::checkFinished);
        updater.checkForUpdates();
        // Without a usable address the failure is reported before checkForUpdates() returns, so no
        // wait is needed.
        QCOMPARE(finished.size(), 1);
        QCOMPARE(resultIn(finished).outcome, Outcome::failed);
        QCOMPARE(m_server->requests(), 0);
    }

    void theDefaultFeedFollowsTheWebSiteHost()
    {
        // init() has set a feed address, which would take precedence over the default.
        m_defaults->remove(QString::fromLatin1(AppUpdater::feedUrlKey));
        AppUpdater updater(*m_defaults, running);
        QCOMPARE(updater.feedUrl(), QUrl(QStringLiteral("https://kivora.veltrin.com/updates/feed.json")));
        m_defaults->set(QStringLiteral("about.websiteHost"), QStringLiteral("mirror.example.org"));
        // The same updater gives the new address; it need not be built again after the host
        // changes.
        QCOMPARE(updater.feedUrl(), QUrl(QStringLiteral("https://mirror.example.org/updates/feed.json")));
    }

    void automaticChecksRunWhenDueAndCanBeSwitchedOff()
    {
        m_server->respond(200, test::feedListing({"1.2.0"}));
        AppUpdater updater(*m_defaults, running);
        // Without this a check that is due would be held back for longer than the test waits.
        updater.setMinimumAutomaticDelay(0ms);
        QSignalSpy finished(&updater, &AppUpdater::checkFinished);
        updater.startUpdater();
        QTest::qWait(200);
        // Automatic checks are off until someone switches them on, even though no check has ever
        // been made.
        QCOMPARE(finished.size(), 0);

        // No last check is stored, so one is due at once.
        updater.setAutomaticallyChecksForUpdates(true);
        QCOMPARE(m_defaults->optionalBool(QString::fromLatin1(AppUpdater::automaticChecksKey)), std::optional<bool>(true));
        QVERIFY(finished.wait(5000));
        QCOMPARE(finished.at(0).at(1).toBool(), false);

        // The next one is a day away; switching off keeps it from ever running.
        updater.setAutomaticallyChecksForUpdates(false);
        QTest::qWait(200);
        QCOMPARE(finished.size(), 1);
        // A second updater on the same settings shows that the switch was stored.
        QCOMPARE(AppUpdater(*m_defaults, running).automaticallyChecksForUpdates(), false);
    }

    void theModelMirrorsTheUpdater()
    {
        // Set before the model is made, which has to pick it up from the settings.
        m_defaults->set(QString::fromLatin1(AppUpdater::automaticChecksKey), true);
        m_server->respond(200, test::feedListing({"1.2.0"}));
        AppUpdates updates(*m_defaults, running);
        QVERIFY(!updates.canCheck());
        QVERIFY(updates.automaticallyChecks());
        QCOMPARE(updates.lastCheckText(), QStringLiteral("尚未检查更新"));

        QSignalSpy canCheck(&updates, &AppUpdates::canCheckChanged);
        updates.controller().startUpdater();
        QVERIFY(updates.canCheck());
        // One signal for one change, from not started to ready.
        QCOMPARE(canCheck.size(), 1);

        // The event loop has not run since the start, so switching off here keeps an automatic
        // check from getting in before the one below.
        updates.setAutomaticallyChecks(false);
        QVERIFY(!updates.automaticallyChecks());
        QCOMPARE(m_defaults->boolValue(QString::fromLatin1(AppUpdater::automaticChecksKey)), false);

        QSignalSpy lastCheck(&updates, &AppUpdates::lastCheckChanged);
        updates.checkForUpdates();
        QVERIFY(!updates.canCheck());
        QVERIFY(lastCheck.wait(5000));
        QVERIFY(updates.canCheck());
        QVERIFY2(updates.lastCheckText().startsWith(QStringLiteral("上次检查：")), qPrintable(updates.lastCheckText()));
        // The date is written in Chinese, so it holds the character for year.
        QVERIFY(updates.lastCheckText().contains(QStringLiteral("年")));
    }

    void aCheckAPersonAskedForIsShownInTheUpdaterWindow()
    {
        m_server->respond(200, test::feedListing({"1.3.0"}));
        // Declared before the updates object that uses it, so it is destroyed later.
        QQmlEngine engine;
        // The folder in the resources where the linked QML modules are found.
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        AppUpdates updates(*m_defaults, running);
        updates.setUserInterfaceEngine(&engine);
        updates.controller().startUpdater();
        QSignalSpy finished(&updates.controller(), &AppUpdater::checkFinished);

        updates.checkForUpdates();
        QVERIFY(finished.wait(5000));
        QQuickWindow *window = updates.alertWindow();
        // The window does not exist until there is something to show, so this check guards the
        // ones that follow.
        QVERIFY(window);
        QVERIFY(window->isVisible());
        QCOMPARE(window->property("outcome").toString(), QStringLiteral("updateAvailable"));
        QCOMPARE(window->property("newVersion").toString(), QStringLiteral("1.3.0"));
        QCOMPARE(window->property("heading").toString(), QStringLiteral("有新版本可用"));
        QCOMPARE(window->property("releasePage").toUrl(), QUrl(QStringLiteral("http://127.0.0.1/download/1.3.0")));
        // Keeps the window from staying open during the tests that come next.
        window->close();
    }

    void anAutomaticCheckStaysQuietWhenNothingIsNew()
    {
        m_server->respond(200, test::feedListing({"1.2.0"}));
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        AppUpdates updates(*m_defaults, running);
        updates.setUserInterfaceEngine(&engine);
        updates.controller().setMinimumAutomaticDelay(0ms);
        QSignalSpy finished(&updates.controller(), &AppUpdater::checkFinished);
        // Here the switch is on before the updater starts, the other way round from the test of
        // due checks. Both orders must lead to a check.
        updates.setAutomaticallyChecks(true);
        updates.controller().startUpdater();
        QVERIFY(finished.wait(5000));
        QCOMPARE(resultIn(finished).outcome, Outcome::upToDate);
        // The check did finish, so the missing window comes from the quiet result and not from a
        // check that never ran.
        QVERIFY(!updates.alertWindow());
    }

private:
    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<UserDefaults> m_defaults;
    // A pointer, so that init() can replace the server and a test can take it away.
    std::unique_ptr<test::FeedServer> m_server;
};

KIVORA_REGISTER_TEST(AppUpdaterTest)
#include "AppUpdaterTest.moc"
