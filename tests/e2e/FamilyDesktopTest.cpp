#include "tests/e2e/KivoraProcess.h"
#include "tests/support/DesktopSession.h"
#include "tests/support/ScreenReader.h"
#include "tests/support/TestRegistry.h"
#include "tests/support/XKeyInjector.h"
#include "tests/support/XWindowProbe.h"

#include "KivoraCore/Database/Database.h"
#include "KivoraCore/ParentAccess/LocalPIN.h"
#include "KivoraCore/Profiles/ChildProfiles.h"
#include "KivoraCore/Profiles/DeviceSecret.h"
#include "KivoraCore/Trainer/Trainer.h"
#include "KivoraCore/Typing/Lesson.h"
#include "KivoraCore/Typing/PracticeRound.h"
#include "KivoraCore/Typing/TypingKeys.h"
#include "KivoraPlatform/Keychain/Keychain.h"
#include "KivoraPlatform/Paths/AppPaths.h"

#include <QCoroTask>
#include <QDeadlineTimer>
#include <QFile>
#include <QTest>

#include <functional>
#include <memory>

using namespace kivora;
using namespace kivora::test;

namespace {

const QString application = QStringLiteral("kivora");
const QString childName = QStringLiteral("小明");
const QString parentPIN = QStringLiteral("2468");
const QString childPIN = QStringLiteral("1357");

/// The upcoming keys the typing page shows, the key to type now first, as a screen reader
/// reads them ("F", ";", "空格"); none while no typing page shows.
QString upcomingKeys(const QList<ScreenReader::Control> &controls)
{
    QString keys;
    for (const ScreenReader::Control &control : controls) {
        if (control.role != QStringLiteral("label"))
            continue;
        if (control.name == QStringLiteral("空格"))
            keys += u' ';
        else if (control.name.size() == 1 && XKeyInjector::keycodeOf(control.name.at(0)))
            keys += control.name.at(0).toLower();
    }
    return keys;
}

bool shows(const QList<ScreenReader::Control> &controls, const QString &name)
{
    return std::any_of(controls.cbegin(), controls.cend(),
                       [&](const ScreenReader::Control &control) { return control.name == name; });
}

/// The first control whose name begins with `start`.
std::optional<QString> nameStartingWith(const QList<ScreenReader::Control> &controls, const QString &start)
{
    for (const ScreenReader::Control &control : controls) {
        if (control.name.startsWith(start))
            return control.name;
    }
    return std::nullopt;
}

/// How many journal lines name `action` and hold `detail`.
qsizetype journalCount(const QByteArray &journal, const QString &action, const QString &detail = QString())
{
    qsizetype count = 0;
    for (const QByteArray &line : journal.split('\n')) {
        const QString text = QString::fromUtf8(line);
        count += text.contains(QStringLiteral("\"action\":\"") + action + u'"') && text.contains(detail);
    }
    return count;
}

} // namespace

/// A family's first day on a real desktop: the program starts on a fresh data folder with
/// the warm-up, the child tries the F/J trial, the parent sets the parent PIN and creates
/// the child's profile from the set-up, the child picks it in the chooser, learns the finger
/// positions, warms up and types a whole timed round; and a child PIN set later is asked at
/// the next sign-in and locks out after three wrong tries. All with real mouse clicks and
/// key presses on the program as it normally runs.
class FamilyDesktopTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(m_display.isConnected(), "no X display: run this test under xvfb-run");
        QVERIFY(m_input.isConnected());
    }

    void firstStartLeadsFromTheWarmUpToARoundThatIsStoredOnce()
    {
        DesktopSession desktop;
        QVERIFY(enter(desktop));

        // The accessibility bus is up before the program looks for it.
        ScreenReader reader(desktop.variables().value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")));
        KivoraProcess kivora(QStringList{});
        const std::optional<uint32_t> window = launch(kivora, desktop, reader);
        QVERIFY(window);

        for (const auto &step : std::initializer_list<std::function<void()>>{
                 [&] { waitFor(reader, QStringLiteral("第一次练打字")); },
                 [&] { clickButton(reader, QStringLiteral("开始试练")); },
                 [&] { waitFor(reader, QStringLiteral("用左手食指按 F")); },
                 [&] { typeKeys({QStringLiteral("f"), QStringLiteral("j"), QStringLiteral("f"), QStringLiteral("j")}); },
                 [&] { waitFor(reader, QStringLiteral("四下都按对了！")); },
                 // Nothing is set up: the parents are asked, and the set-up needs no PIN yet.
                 [&] { clickButton(reader, QStringLiteral("请家长开启正式练习")); },
                 // A screen reader gives password fields no name: the PIN, then its repetition.
                 [&] { typeInto(reader, QString(), parentPIN, 0); },
                 [&] { typeInto(reader, QString(), parentPIN, 1); },
                 [&] { clickButton(reader, QStringLiteral("保存家长 PIN")); },
                 [&] { QTRY_VERIFY_WITH_TIMEOUT(journal().contains("设置家长 PIN"), 15000); },
                 [&] { typeInto(reader, QStringLiteral("孩子昵称"), childName); },
                 [&] { clickButton(reader, QStringLiteral("3 年级")); },
                 [&] { clickButton(reader, QStringLiteral("创建本机档案")); },
                 [&] { waitFor(reader, childName + QStringLiteral(" · 3 年级")); },
                 [&] { clickButton(reader, QStringLiteral("返回学习")); },
                 [&] { waitFor(reader, QStringLiteral("今天谁来学习？")); },
                 [&] { clickButton(reader, childName); },
                 [&] { QTRY_VERIFY_WITH_TIMEOUT(journal().contains("点选免 PIN 档案"), 15000); },
                 [&] { clickButton(reader, QStringLiteral("键盘指法")); },
                 [&] { clickButton(reader, QStringLiteral("开始练打字")); },
                 [&] { waitFor(reader, QStringLiteral("让手指就位")); },
                 [&] { typeKeys(Trainer::tutorialKeys() + TypingKeys::split(Lesson::all().constFirst().introduction)); },
                 // Only a window that took every key of the tutorial and the warm-up gets here.
                 [&] { clickButton(reader, QStringLiteral("开始 3 分钟练习")); },
                 [&] { typeTheRound(reader); },
                 [&] { quitWithParentPIN(kivora, *window); },
             }) {
            step();
            if (QTest::currentTestFailed())
                return;
        }

        const ChildProfile child = storedProfile();
        QCOMPARE(child.name, childName);
        QCOMPARE(child.grade(), 3);
        QVERIFY(LocalPIN::load().verifier);
        Database database(AppPaths::dataRoot() + u'/' + child.databaseFileName());
        QCOMPARE(database.fetchScalar<qint64>(QStringLiteral("SELECT count(*) FROM rounds")), 1);
        QCOMPARE(database.fetchScalar<qint64>(QStringLiteral("SELECT count(*) FROM rewardEvent")), 1);
        const qint64 tickets = database.fetchScalar<qint64>(QStringLiteral(
            "SELECT json_extract(CAST(data AS TEXT),'$.stars') FROM rewardEvent WHERE id LIKE 'typing_round:%'"));
        QVERIFY2(tickets > 0, qPrintable(QString::number(tickets)));
        QVERIFY(database.fetchScalar<bool>(QStringLiteral(
            "SELECT upper(substr(e.id, 14)) = upper(r.id) FROM rewardEvent e, rounds r")));
    }

    void theSinglePINLessChildSignsInByItself()
    {
        DesktopSession desktop;
        QVERIFY(enter(desktop));
        setUpComputer(std::nullopt);

        // The accessibility bus is up before the program looks for it.
        ScreenReader reader(desktop.variables().value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")));
        KivoraProcess kivora(QStringList{});
        const std::optional<uint32_t> window = launch(kivora, desktop, reader);
        QVERIFY(window);

        waitFor(reader, QStringLiteral("键盘指法"));
        QCOMPARE(journalCount(journal(), QStringLiteral("孩子登录"), QStringLiteral("单档案自动登录")), 1);
        QVERIFY(!shows(reader.controls(application), QStringLiteral("今天谁来学习？")));
        quitWithParentPIN(kivora, *window);
    }

    void theChildPINIsAskedAndThreeWrongOnesLockOut()
    {
        DesktopSession desktop;
        QVERIFY(enter(desktop));
        setUpComputer(childPIN);

        // The accessibility bus is up before the program looks for it.
        ScreenReader reader(desktop.variables().value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")));
        KivoraProcess kivora(QStringList{});
        const std::optional<uint32_t> window = launch(kivora, desktop, reader);
        QVERIFY(window);

        // A protected single child is not signed in by itself: the chooser shows its lock.
        waitFor(reader, QStringLiteral("需要孩子 PIN"));
        clickButton(reader, childName);
        waitFor(reader, QStringLiteral("登录小明的档案"));
        for (int attempt = 1; attempt <= 3; ++attempt) {
            m_input.typeDigits(QStringLiteral("0000"));
            m_input.tap(XKeyInjector::Return);
            QTRY_COMPARE_WITH_TIMEOUT(journalCount(journal(), QStringLiteral("孩子登录失败")), attempt, 15000);
        }
        // Locked out after three wrong PINs: the right one is refused too, with the end of the wait.
        m_input.typeDigits(childPIN);
        m_input.tap(XKeyInjector::Return);
        std::optional<QString> lockout;
        QTRY_VERIFY_WITH_TIMEOUT(
            (lockout = nameStartingWith(reader.controls(application), QStringLiteral("尝试次数过多，请在 "))).has_value(),
            15000);
        QVERIFY2(lockout->endsWith(QStringLiteral(" 后重试。")), qPrintable(*lockout));
        QCOMPARE(journalCount(journal(), QStringLiteral("孩子登录失败")), 4);
        QCOMPARE(journalCount(journal(), QStringLiteral("孩子登录"), QStringLiteral("孩子 PIN")), 0);
        clickButton(reader, QStringLiteral("取消"));
        QTRY_COMPARE_WITH_TIMEOUT(journalCount(journal(), QStringLiteral("孩子登录取消")), 1, 15000);
        quitWithParentPIN(kivora, *window);
    }

private:
    /// A computer a parent set up before: the parent PIN, and the child's profile made by the
    /// profile store the way the parent centre makes it, with `pin` as its child PIN.
    static void setUpComputer(const std::optional<QString> &pin)
    {
        LocalPIN record = LocalPIN::load();
        record.setVerifier(PINVerifier::make(parentPIN), std::nullopt);
        record.save();
        ChildProfiles profiles(AppPaths::dataRoot(), std::nullopt, DeviceSecret::walletKey(), false);
        const ChildProfile child = profiles.create(childName);
        if (pin)
            QCoro::waitFor(profiles.resetChildPIN(child, *pin));
    }

    /// The child's profile as "profiles.json" holds it.
    static ChildProfile storedProfile()
    {
        ChildProfiles profiles(AppPaths::dataRoot(), std::nullopt, std::nullopt, false);
        return profiles.profiles().isEmpty() ? ChildProfile() : profiles.profiles().constFirst();
    }

    /// Moves this process onto the test's desktop, whose keychain its code then uses.
    static bool enter(DesktopSession &desktop)
    {
        if (!desktop.isReady()) {
            qWarning().noquote() << desktop.failure();
            return false;
        }
        desktop.enter();
        // The keychain of this process picks its store again, now on the test's desktop.
        Keychain::setSharedBackendForTesting(nullptr);
        return true;
    }

    /// Starts the program as the desktop starts it, not in test mode and readable by the
    /// screen reader, and focuses its window once it shows; nothing when it does not.
    std::optional<uint32_t> launch(KivoraProcess &kivora, const DesktopSession &desktop, ScreenReader &reader)
    {
        if (!reader.isConnected()) {
            qWarning() << "no accessibility bus";
            return std::nullopt;
        }
        if (!kivora.startOnDesktop(desktop)) {
            qWarning() << "the program did not start";
            return std::nullopt;
        }
        std::optional<uint32_t> window;
        QDeadlineTimer deadline(20000);
        while (!(window = m_display.findWindow(QStringLiteral("Kivora"))) && !deadline.hasExpired())
            QTest::qWait(100);
        if (!window)
            qWarning().noquote() << "no window:" << kivora.errorOutput();
        else
            m_input.focus(*window);
        return window;
    }

    /// Ctrl+Q, then the parent PIN on the card the quit guard raises.
    void quitWithParentPIN(KivoraProcess &kivora, uint32_t window)
    {
        m_input.focus(window);
        m_input.chord(XKeyInjector::ControlL, XKeyInjector::Q);
        QTest::qWait(500);
        m_input.typeDigits(parentPIN);
        m_input.tap(XKeyInjector::Return);
        QVERIFY2(kivora.waitForExit(15000), "the program did not quit on Ctrl+Q and the parent PIN");
    }

    /// Clicks the `index`th text field named `name` and types `text` into it.
    void typeInto(ScreenReader &reader, const QString &name, const QString &text, int index = 0)
    {
        std::optional<QRect> place;
        QDeadlineTimer deadline(30000);
        while (!(place = fieldPlace(reader, name, index)) && !deadline.hasExpired())
            QTest::qWait(100);
        QVERIFY2(place, qPrintable(QStringLiteral("no field %1").arg(name)));
        m_input.click(place->center(), 1);
        QTest::qWait(200);
        QVERIFY(m_input.typeText(text));
    }

    static std::optional<QRect> fieldPlace(ScreenReader &reader, const QString &name, int index)
    {
        for (const ScreenReader::Control &control : reader.controls(application)) {
            if (control.role == QStringLiteral("text") && control.name == name && index-- == 0)
                return control.place;
        }
        return std::nullopt;
    }

    static QByteArray journal()
    {
        QFile file(AppPaths::dataRoot() + QStringLiteral("/activity.jsonl"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    /// Clicks the middle of the button named `name` once it shows.
    void clickButton(ScreenReader &reader, const QString &name)
    {
        std::optional<QRect> place;
        QTRY_VERIFY2_WITH_TIMEOUT((place = reader.find(application, ScreenReader::button, name)).has_value(),
                                  qPrintable(QStringLiteral("no button %1").arg(name)), 30000);
        m_input.click(place->center(), 1);
    }

    /// Waits for a control named `name` to show.
    void waitFor(ScreenReader &reader, const QString &name)
    {
        QTRY_VERIFY2_WITH_TIMEOUT(shows(reader.controls(application), name), qPrintable(name), 30000);
    }

    void typeKeys(const QStringList &keys)
    {
        for (const QString &key : keys) {
            // X takes a release and press at the same instant for a held key's repeat.
            QTest::qWait(60);
            m_input.tap(XKeyInjector::keycodeOf(key.at(0)).value());
        }
    }

    /// Types the key the page asks for, one about every 1.5 s, each once the page has
    /// moved on from the one before, until the result shows: the round's 180 s of typing
    /// at a pace that counts.
    void typeTheRound(ScreenReader &reader)
    {
        const auto finished = [](const QList<ScreenReader::Control> &controls) {
            return shows(controls, QStringLiteral("这一轮达标了！")) || shows(controls, QStringLiteral("练习完成"));
        };
        QDeadlineTimer deadline(int(PracticeRound::roundSeconds * 1000) + 120000);
        QList<ScreenReader::Control> controls = reader.controls(application);
        while (!finished(controls) && !deadline.hasExpired()) {
            const QString before = upcomingKeys(controls);
            QDeadlineTimer pace(1500);
            if (!before.isEmpty())
                m_input.tap(XKeyInjector::keycodeOf(before.at(0)).value());
            QDeadlineTimer moved(10000);
            do {
                QTest::qWait(100);
                controls = reader.controls(application);
            } while (upcomingKeys(controls) == before && !finished(controls) && !moved.hasExpired());
            QTest::qWait(int(pace.remainingTime()));
        }
        QVERIFY2(shows(controls, QStringLiteral("这一轮达标了！")), "the round did not end with a passed result");
    }

    XWindowProbe m_display;
    XKeyInjector m_input;
};

KIVORA_REGISTER_TEST(FamilyDesktopTest)
#include "FamilyDesktopTest.moc"
