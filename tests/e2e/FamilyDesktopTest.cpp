#include "tests/e2e/KivoraProcess.h"
#include "tests/support/DesktopSession.h"
#include "tests/support/ScreenReader.h"
#include "tests/support/TestRegistry.h"
#include "tests/support/XKeyInjector.h"
#include "tests/support/XWindowProbe.h"

#include "KivoraCore/Database/Database.h"
#include "KivoraCore/Profiles/ChildProfiles.h"
#include "KivoraCore/Profiles/DeviceSecret.h"
#include "KivoraCore/Trainer/Trainer.h"
#include "KivoraCore/Typing/Lesson.h"
#include "KivoraCore/Typing/PracticeRound.h"
#include "KivoraCore/Typing/TypingKeys.h"
#include "KivoraPlatform/Keychain/Keychain.h"
#include "KivoraPlatform/Paths/AppPaths.h"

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

} // namespace

/// A family's first day on a real desktop: a parent made the child's profile, the child
/// picks it in the chooser, learns the finger positions, warms up and types a whole timed
/// round, all with real mouse clicks and key presses on the program as it normally runs.
class FamilyDesktopTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(m_display.isConnected(), "no X display: run this test under xvfb-run");
        QVERIFY(m_input.isConnected());
    }

    void childSignsInAndTypesARoundThatIsStoredOnce()
    {
        DesktopSession desktop;
        QVERIFY2(desktop.isReady(), qPrintable(desktop.failure()));
        desktop.enter();
        // The keychain of this process picks its store again, now on the test's desktop.
        Keychain::setSharedBackendForTesting(nullptr);
        const ChildProfile child = makeProfile();

        // The accessibility bus is up before the program looks for it.
        ScreenReader reader(desktop.variables().value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")));
        QVERIFY(reader.isConnected());

        KivoraProcess kivora(QStringList{});
        for (auto variable = desktop.variables().cbegin(); variable != desktop.variables().cend(); ++variable)
            kivora.setEnvironment(variable.key(), variable.value());
        kivora.setEnvironment(ScreenReader::programVariable, QStringLiteral("1"));
        QVERIFY(kivora.start());
        std::optional<uint32_t> window;
        QByteArray errors;
        QTRY_VERIFY2_WITH_TIMEOUT((window = m_display.findWindow(QStringLiteral("Kivora"))).has_value(),
                                  (errors += kivora.errorOutput()).constData(), 20000);
        m_input.focus(*window);

        clickButton(reader, childName);
        QTRY_VERIFY_WITH_TIMEOUT(journal().contains("孩子登录"), 15000);

        for (const auto &step : std::initializer_list<std::function<void()>>{
                 [&] { clickButton(reader, QStringLiteral("键盘指法")); },
                 [&] { clickButton(reader, QStringLiteral("开始练打字")); },
                 [&] { waitFor(reader, QStringLiteral("让手指就位")); },
                 [&] { typeKeys(Trainer::tutorialKeys() + TypingKeys::split(Lesson::all().constFirst().introduction)); },
                 // Only a window that took every key of the tutorial and the warm-up gets here.
                 [&] { clickButton(reader, QStringLiteral("开始 3 分钟练习")); },
                 [&] { typeTheRound(reader); },
             }) {
            step();
            if (QTest::currentTestFailed())
                return;
        }

        m_input.focus(*window);
        m_input.chord(XKeyInjector::ControlL, XKeyInjector::Q);
        QVERIFY2(kivora.waitForExit(15000), "the program did not quit on Ctrl+Q");

        Database database(AppPaths::dataRoot() + u'/' + child.databaseFileName());
        QCOMPARE(database.fetchScalar<qint64>(QStringLiteral("SELECT count(*) FROM rounds")), 1);
        QCOMPARE(database.fetchScalar<qint64>(QStringLiteral("SELECT count(*) FROM rewardEvent")), 1);
        const qint64 tickets = database.fetchScalar<qint64>(QStringLiteral(
            "SELECT json_extract(CAST(data AS TEXT),'$.stars') FROM rewardEvent WHERE id LIKE 'typing_round:%'"));
        QVERIFY2(tickets > 0, qPrintable(QString::number(tickets)));
        QVERIFY(database.fetchScalar<bool>(QStringLiteral(
            "SELECT upper(substr(e.id, 14)) = upper(r.id) FROM rewardEvent e, rounds r")));
    }

private:
    /// The child's profile, made by the profile store the way the parent centre makes it.
    static ChildProfile makeProfile()
    {
        ChildProfiles profiles(AppPaths::dataRoot(), std::nullopt, DeviceSecret::walletKey(), false);
        return profiles.create(childName);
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
