#include "tests/e2e/KivoraProcess.h"
#include "tests/support/TestRegistry.h"
#include "tests/support/XKeyInjector.h"
#include "tests/support/XWindowProbe.h"

#include "KivoraCore/Foundation/Json.h"
#include "KivoraCore/ParentAccess/LocalPIN.h"
#include "KivoraPlatform/Keychain/FileKeychainBackend.h"
#include "KivoraPlatform/Keychain/KeychainStatus.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QUuid>
#include <QDateTime>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include "tests/support/AppendOnlyFlags.h"

#include <memory>

using namespace kivora;
using namespace kivora::test;

namespace {

/// A normal (not isolated) run of the program with a home of its own: its own data,
/// config and cache folders, and no desktop keyring, so its keychain is the file store in
/// its data folder. Starts share one runtime folder, so a second start meets the first.
class Household {
public:
    Household() = default;
    ~Household() { clearAppendOnlyFlags(m_home.path()); }
    Household(const Household &) = delete;
    Household &operator=(const Household &) = delete;

    QString dataRoot() const { return m_home.path() + QStringLiteral("/data/Kivora"); }
    QString keychainRoot() const { return m_home.path() + QStringLiteral("/data/Kivora-Keychain"); }
    QString privateTemporary() const { return m_home.path() + QStringLiteral("/cache/Kivora/Temporary"); }
    QString home() const { return m_home.path(); }
    QString autostartEntry() const { return m_home.path() + QStringLiteral("/config/autostart/kivora.desktop"); }

    std::unique_ptr<KivoraProcess> start()
    {
        auto kivora = std::make_unique<KivoraProcess>(QStringList());
        kivora->setEnvironment(QStringLiteral("XDG_DATA_HOME"), m_home.path() + QStringLiteral("/data"));
        kivora->setEnvironment(QStringLiteral("XDG_CONFIG_HOME"), m_home.path() + QStringLiteral("/config"));
        kivora->setEnvironment(QStringLiteral("XDG_CACHE_HOME"), m_home.path() + QStringLiteral("/cache"));
        kivora->setEnvironment(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
        kivora->setEnvironment(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("disabled:"));
        return kivora->start() ? std::move(kivora) : nullptr;
    }

    /// Stores a parent PIN record the way the program keeps it.
    bool storeParentPIN(const QString &pin)
    {
        LocalPIN record;
        record.verifier = PINVerifier::make(pin);
        FileKeychainBackend keychain(keychainRoot() + QStringLiteral("/Keychain"));
        return keychain.add(QString::fromLatin1(LocalPIN::keychainService),
                            QString::fromLatin1(LocalPIN::keychainAccount), Json::serialize(record.toJson()))
            == KeychainStatus::success;
    }

    QByteArray journal() const
    {
        QFile file(dataRoot() + QStringLiteral("/activity.jsonl"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private:
    QTemporaryDir m_home;
    QTemporaryDir m_runtime;
};

class AppLifecycleTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(m_display.isConnected(), "no X display: run this test under xvfb-run");
        QVERIFY(m_keyboard.isConnected());
    }

    void keepsRunningWithoutWindowsAndComesBackWhenStartedAgain()
    {
        Household household;
        std::unique_ptr<KivoraProcess> kivora = household.start();
        QVERIFY(kivora);
        const uint32_t window = waitForWindow(*kivora);
        QTRY_VERIFY_WITH_TIMEOUT(household.journal().contains("应用启动"), 10000);
        // A normal run registers itself to start at login.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(household.autostartEntry()), 10000);

        m_display.requestClose(window);
        QTRY_VERIFY_WITH_TIMEOUT(!m_display.findWindow(QStringLiteral("Kivora")), 10000);
        QTest::qWait(1500);
        QVERIFY2(kivora->isRunning(), "the program ended with its last window");

        // A second start hands over to the running program, which shows its window again.
        std::unique_ptr<KivoraProcess> second = household.start();
        QVERIFY(second);
        QVERIFY2(second->waitForExit(15000), second->errorOutput().constData());
        QCOMPARE(second->process().exitCode(), 0);
        const uint32_t again = waitForWindow(*kivora);

        quitWithKeyboard(again);
        QVERIFY2(kivora->waitForExit(15000), "no PIN is set, yet the program did not quit");
        QCOMPARE(kivora->process().exitCode(), 0);
        QVERIFY(household.journal().contains("应用正常退出"));
    }

    void aLaterLaunchLeavesTheLoginItemAlone()
    {
        Household household;
        QByteArray firstEntry;
        for (int launch = 1; launch <= 2; ++launch) {
            std::unique_ptr<KivoraProcess> kivora = household.start();
            QVERIFY(kivora);
            const uint32_t window = waitForWindow(*kivora);
            if (launch == 1) {
                QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(household.autostartEntry()), 10000);
                // Dated back, so that a rewrite shows even within the same second.
                QFile entry(household.autostartEntry());
                QVERIFY(entry.open(QIODevice::ReadWrite));
                QVERIFY(entry.setFileTime(registeredAt(), QFileDevice::FileModificationTime));
                firstEntry = entry.readAll();
            }
            quitWithKeyboard(window);
            QVERIFY2(kivora->waitForExit(15000), "no PIN is set, yet the program did not quit");
        }
        QFile entry(household.autostartEntry());
        QVERIFY(entry.open(QIODevice::ReadOnly));
        QCOMPARE(entry.fileTime(QFileDevice::FileModificationTime), registeredAt());
        QCOMPARE(entry.readAll(), firstEntry);
        QCOMPARE(household.journal().count("应用启动"), 2);
        QList<QJsonObject> registrations;
        for (const QByteArray &line : household.journal().split('\n')) {
            const QJsonObject object = QJsonDocument::fromJson(line).object();
            if (object.value(QStringLiteral("action")) == QStringLiteral("注册登录时自动启动"))
                registrations.append(object);
        }
        QCOMPARE(registrations.size(), 1);
        QCOMPARE(registrations.first().value(QStringLiteral("loggedModule")).toString(), QStringLiteral("management"));
    }

    void quittingWithAParentPINNeedsTheRightPIN()
    {
        Household household;
        QVERIFY(household.storeParentPIN(QStringLiteral("2468")));
        std::unique_ptr<KivoraProcess> kivora = household.start();
        QVERIFY(kivora);
        const uint32_t window = waitForWindow(*kivora);

        quitWithKeyboard(window);
        QTest::qWait(1000);
        QVERIFY2(kivora->isRunning(), "the program quit without the parent PIN");

        // This run has no accessibility bus to tell when the pad is up, so the wrong PIN is
        // typed again, over a cleared field, until the pad has taken it.
        for (int attempt = 0; attempt < 6 && !household.journal().contains("退出 Kivora · 管理员 PIN 不正确。");
             ++attempt) {
            for (int key = 0; key < 6; ++key)
                m_keyboard.tap(XKeyInjector::BackSpace);
            m_keyboard.typeDigits(QStringLiteral("1357"));
            m_keyboard.tap(XKeyInjector::Return);
            // The loop looks again: a wait that ends empty-handed types the PIN once more.
            static_cast<void>(
                QTest::qWaitFor([&] { return household.journal().contains("退出 Kivora · 管理员 PIN 不正确。"); }, 5000));
        }
        QVERIFY(household.journal().contains("退出 Kivora · 管理员 PIN 不正确。"));
        QCOMPARE(household.journal().count("退出 Kivora · 管理员 PIN 不正确。"), 1);
        QVERIFY2(kivora->isRunning(), "a wrong PIN let the program quit");

        m_keyboard.typeDigits(QStringLiteral("2468"));
        m_keyboard.tap(XKeyInjector::Return);
        QVERIFY2(kivora->waitForExit(20000), "the right PIN did not quit the program");
        QCOMPARE(kivora->process().exitCode(), 0);
        const QByteArray journal = household.journal();
        QVERIFY(journal.contains("退出 Kivora · PIN"));
        QVERIFY(journal.contains("应用正常退出"));
    }

    // A damaged profile file stops the start on its own page; its main action, the parent
    // area, takes the keyboard and opens the settings window. The file stays as it was.
    void damagedProfilesLeadToTheParentArea()
    {
        Household household;
        QVERIFY(QDir().mkpath(household.dataRoot()));
        const QString profiles = household.dataRoot() + QStringLiteral("/profiles.json");
        const QByteArray damaged = "[{\"id\":";
        {
            QFile file(profiles);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(damaged);
        }
        std::unique_ptr<KivoraProcess> kivora = household.start();
        QVERIFY(kivora);
        const uint32_t window = waitForWindow(*kivora);
        m_keyboard.focus(window);
        QTest::qWait(500);
        m_keyboard.tap(XKeyInjector::Space);
        QTRY_VERIFY_WITH_TIMEOUT(m_display.findWindow(QStringLiteral("设置")).has_value(), 15000);
        QFile file(profiles);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), damaged);
        kivora->process().kill();
        kivora->process().waitForFinished(5000);
    }

    // A run killed with SIGKILL in the middle of a step leaves the step's files in the private
    // temporary folder: a decrypted review preview, a hand-over backup's folder, a large
    // payload's folder. A second start while the program runs touches none of them; the next
    // start after the kill removes them, says so in its log, and no decrypted byte (the
    // marker) is left under the home's data, cache or temporary folders.
    void leftoversOfAKilledRunGoAtTheNextStart()
    {
        Household household;
        std::unique_ptr<KivoraProcess> killed = household.start();
        QVERIFY(killed);
        waitForWindow(*killed);
        const QByteArray marker = "KIVORA-DECRYPTED-MARKER-" + QUuid::createUuid().toByteArray(QUuid::WithoutBraces);
        const QStringList leftovers{QStringLiteral("0F4C2D3E-8B1A-4C5D-9E6F-7A8B9C0D1E2F.mp4"),
                                    QStringLiteral("backup-Ab12Cd/backup.json"),
                                    QStringLiteral("payload-Ef34Gh/payload")};
        for (const QString &leftover : leftovers) {
            const QString path = household.privateTemporary() + QLatin1Char('/') + leftover;
            QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray(4096, 'v') + marker + QByteArray(4096, 'v'));
        }

        std::unique_ptr<KivoraProcess> second = household.start();
        QVERIFY(second);
        QVERIFY2(second->waitForExit(15000), second->errorOutput().constData());
        QCOMPARE(filesHolding(household.home(), marker).size(), leftovers.size());

        killed->process().kill();
        QVERIFY(killed->process().waitForFinished(15000));
        std::unique_ptr<KivoraProcess> next = household.start();
        QVERIFY(next);
        const QByteArray said = "Removed 3 entries (" + QByteArray::number(3 * (8192 + marker.size())) + " bytes)";
        QByteArray log;
        QTRY_VERIFY2_WITH_TIMEOUT((log += next->errorOutput()).contains(said), log.constData(), 20000);
        waitForWindow(*next);
        QCOMPARE(filesHolding(household.home(), marker), QStringList());
        QVERIFY(QFileInfo(household.privateTemporary()).isDir());
        next->process().kill();
        next->process().waitForFinished(5000);
    }

private:
    /// The files below `root` that hold `marker`.
    static QStringList filesHolding(const QString &root, const QByteArray &marker)
    {
        QStringList found;
        QDirIterator files(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            if (file.open(QIODevice::ReadOnly) && file.readAll().contains(marker))
                found.append(file.fileName());
        }
        return found;
    }

    static QDateTime registeredAt() { return QDateTime(QDate(2020, 1, 1), QTime(8, 0), Qt::UTC); }

    uint32_t waitForWindow(KivoraProcess &kivora)
    {
        std::optional<uint32_t> window;
        QByteArray errors;
        [&] {
            QTRY_VERIFY2_WITH_TIMEOUT((window = m_display.findWindow(QStringLiteral("Kivora"))).has_value(),
                                      (errors += kivora.errorOutput()).constData(), 20000);
        }();
        return window.value_or(0);
    }

    void quitWithKeyboard(uint32_t window)
    {
        m_keyboard.focus(window);
        QTest::qWait(300);
        m_keyboard.chord(XKeyInjector::ControlL, XKeyInjector::Q);
    }

    XWindowProbe m_display;
    XKeyInjector m_keyboard;
};

} // namespace

KIVORA_REGISTER_TEST(AppLifecycleTest)
#include "AppLifecycleTest.moc"
