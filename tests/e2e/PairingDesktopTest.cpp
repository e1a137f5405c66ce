#include "tests/KivoraCore/Household/HouseholdPeerProcess.h"
#include "tests/e2e/FamilyDesktopDriver.h"
#include "tests/e2e/KivoraProcess.h"
#include "tests/e2e/SelectionRequests.h"
#include "tests/support/DesktopSession.h"
#include "tests/support/ScreenReader.h"
#include "tests/support/TestRegistry.h"
#include "tests/support/XKeyInjector.h"

#include "KivoraCore/Profiles/ChildProfiles.h"
#include "KivoraPlatform/Cloud/CloudFolder.h"
#include "KivoraPlatform/Paths/AppPaths.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <algorithm>
#include <functional>
#include <optional>

using namespace kivora;
using namespace kivora::test;
using Driver = FamilyDesktopDriver;

namespace {

const QString pairedChildName = QStringLiteral("小明");
const QString pairedParentPIN = QStringLiteral("3579");
const QString computerName = QStringLiteral("书房电脑");
const QString linkField = QStringLiteral("粘贴家长发来的 iCloud 邀请链接");
const QString acceptButton = QStringLiteral("接受邀请");
const QString joinedLine = QStringLiteral("本机已加入家庭，已分配 0 个孩子档案。");
/// The program's pause between two refresh passes, set short for the test (a real run
/// pauses 15 s): each change of the parents waits for the next pass.
constexpr qint64 refreshPeriod = 3000;
/// How long the parents' changes may take to show on the computer: the pause, and 5 s.
constexpr qint64 followWithin = refreshPeriod + 5000;
/// One sync pass: the pause, and the pass itself on a loaded machine.
constexpr qint64 onePass = refreshPeriod + 10000;

/// The wallet's exchange line for the day caps `weekday` and `weekend` (one ticket a minute).
QString capLine(int weekday, int weekend)
{
    return QStringLiteral("每 1 张心愿券可兑换 1 分钟观看时间（工作日上限 %1 分钟，周末 %2 分钟）。"
                          "也可以把喜欢的礼品设为心愿，攒够券就能兑换。")
        .arg(weekday)
        .arg(weekend);
}

} // namespace

/// A computer joins the parents' household and follows it, on a real desktop: the program
/// starts on a fresh data folder; the parent sets the parent PIN and opens the family
/// pairing page, whose device code goes to the parents (played by household_peer, a process
/// of its own on the program's cloud folder); they add the computer and send the invitation
/// links of its zones, which are pasted into the page and join the household. The parents
/// add 小明 and place it on this computer: within one sync pass the chooser shows 小明's
/// family profile, and the child picks it. The parents' new grade and viewing caps reach the
/// side column and the wallet within one pass and 5 s, and so does their pause of viewing. The child
/// types a round, which reaches the parents in the computer's report, and the sign-in in
/// their activity archive.
class PairingDesktopTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(m_driver.isConnected(), "no X display: run this test under xvfb-run");
    }

    void computerJoinsTheFamilyAndFollowsTheParents()
    {
        DesktopSession desktop;
        QVERIFY(Driver::enter(desktop));
        QTemporaryDir parentsHome;
        meetTheParents(parentsHome);

        // The accessibility bus is up before the program looks for it.
        ScreenReader reader(desktop.variables().value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")));
        KivoraProcess kivora(QStringList{});
        // The round's clock is moved on while the child types.
        const QString clockOffset = kivora.temporaryFolder() + QStringLiteral("/clock-offset");
        kivora.setEnvironment(QStringLiteral("KIVORA_TEST_CLOCK_OFFSET_FILE"), clockOffset);
        kivora.setEnvironment(QStringLiteral("KIVORA_TEST_REFRESH_PERIOD_MS"), QString::number(refreshPeriod));
        const std::optional<uint32_t> window = m_driver.launch(kivora, desktop, reader);
        QVERIFY(window);

        const auto clickButton = [&](const QString &name) { return [&, name] { m_driver.clickButton(reader, name); }; };
        const auto waitFor = [&](const QString &name) { return [&, name] { m_driver.waitFor(reader, name); }; };
        if (!Driver::runSteps(reader, {
                 [&] { setTheParentPIN(reader); },
                 [&] { QTRY_VERIFY_WITH_TIMEOUT(Driver::journal().contains("设置家长 PIN"), 15000); },
                 // The sections follow the first PIN; the computer joins the family.
                 waitFor(QStringLiteral("孩子昵称")),
                 [&] { joinTheFamily(reader); },
                 // Only the joined line: no red error line under the field.
                 [&] { QVERIFY(!Driver::shows(reader.controls(Driver::application), QStringLiteral("请输入完整的 iCloud 邀请链接。"))); },
                 clickButton(QStringLiteral("完成")),
                 // Back from the centre; with nobody to learn yet, to the warm-up.
                 clickButton(QStringLiteral("返回试练")),
                 waitFor(QStringLiteral("第一次练打字")),
                 [&] { parentsPlaceTheChild(); },
                 [&] { childArrivesInTheChooser(reader); },
                 clickButton(pairedChildName),
                 [&] { QTRY_COMPARE_WITH_TIMEOUT(Driver::journalCount(Driver::journal(), QStringLiteral("孩子登录"),
                                                                      QStringLiteral("点选免 PIN 档案")), 1, 15000); },
                 waitFor(QStringLiteral("学习大厅")),
                 // The side column says the child's family settings are in step.
                 waitFor(QStringLiteral("家庭已同步")),
                 // On the wallet page the parents change the grade and the viewing caps, then pause viewing.
                 clickButton(QStringLiteral("我的奖励")),
                 waitFor(capLine(30, 60)),
                 [&] { parentsEdit({{QStringLiteral("grade"), pairedChildName, QStringLiteral("5")},
                                    {QStringLiteral("viewing-cap"), pairedChildName, QStringLiteral("25"), QStringLiteral("50")}}); },
                 [&] { waitToFollow(reader, {QStringLiteral("5 年级"), capLine(25, 50)}); },
                 [&] { QVERIFY(!Driver::shows(reader.controls(Driver::application), QStringLiteral("家长暂停了观看"))); },
                 [&] { parentsEdit({{QStringLiteral("pause-viewing"), pairedChildName, QStringLiteral("on")}}); },
                 [&] { waitToFollow(reader, {QStringLiteral("家长暂停了观看")}); },
                 // The child types a round; it reaches the parents.
                 clickButton(QStringLiteral("学习大厅")),
                 [&] { m_driver.typeTheFirstRound(reader, clockOffset); },
                 [&] { roundReachesTheParents(); },
                 [&] { m_driver.quitWithParentPIN(reader, kivora, *window, pairedParentPIN); },
             }))
            return;
        const ChildProfile profile = storedProfile();
        QCOMPARE(profile.name, pairedChildName);
        QVERIFY(profile.family.has_value());
        QCOMPARE(profile.grade(), 5);
    }

    /// A computer whose parent made a local profile first: the household child the parents
    /// place on it waits on the profile page, and "使用独立档案" gives it a profile of its own
    /// beside the local one, with the centre still open and the waiting section gone.
    void householdChildGetsAProfileOfItsOwn()
    {
        DesktopSession desktop;
        QVERIFY(Driver::enter(desktop));
        QTemporaryDir parentsHome;
        meetTheParents(parentsHome);
        ScreenReader reader(desktop.variables().value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")));
        KivoraProcess kivora(QStringList{});
        kivora.setEnvironment(QStringLiteral("KIVORA_TEST_REFRESH_PERIOD_MS"), QString::number(refreshPeriod));
        const std::optional<uint32_t> window = m_driver.launch(kivora, desktop, reader);
        QVERIFY(window);

        const QString localChild = QStringLiteral("小红");
        const QString waitingHeader = QStringLiteral("关联家庭孩子「%1」").arg(pairedChildName);
        const auto clickButton = [&](const QString &name) { return [&, name] { m_driver.clickButton(reader, name); }; };
        const auto waitFor = [&](const QString &name) { return [&, name] { m_driver.waitFor(reader, name); }; };
        if (!Driver::runSteps(reader, {
                 [&] { setTheParentPIN(reader); },
                 waitFor(QStringLiteral("孩子昵称")),
                 [&] { m_driver.typeInto(reader, QStringLiteral("孩子昵称"), localChild); },
                 clickButton(QStringLiteral("创建本机档案")),
                 [&] { QTRY_VERIFY_WITH_TIMEOUT(Driver::journal().contains("创建孩子档案"), 15000); },
                 [&] { joinTheFamily(reader); },
                 clickButton(QStringLiteral("完成")),
                 [&] { m_driver.clickNamed(reader, QStringLiteral("孩子档案与学习")); },
                 [&] { parentsPlaceTheChild(); },
                 [&] { QTRY_VERIFY_WITH_TIMEOUT(Driver::shows(reader.controls(Driver::application), waitingHeader),
                                                2 * onePass); },
                 [&] { QVERIFY(reader.findButton(Driver::application, QStringLiteral("关联本机档案 ") + localChild)); },
                 [&] { scrollToButton(reader, waitingHeader, QStringLiteral("使用独立档案")); },
                 clickButton(QStringLiteral("使用独立档案")),
                 [&] { QTRY_VERIFY_WITH_TIMEOUT(!Driver::shows(reader.controls(Driver::application), waitingHeader),
                                                onePass); },
                 [&] { QTRY_COMPARE_WITH_TIMEOUT(storedNames(), (QStringList{localChild, pairedChildName}), onePass); },
                 // Still in the centre, with nothing in red.
                 [&] { QTest::qWait(1000); },
                 waitFor(QStringLiteral("孩子昵称")),
                 [&] { QVERIFY(!Driver::shows(reader.controls(Driver::application), QStringLiteral("家庭分配已变化，请刷新后重新选择。"))); },
                 [&] { m_driver.quitWithParentPIN(reader, kivora, *window, pairedParentPIN); },
             })) {
            qInfo().noquote() << "the program's log:" << kivora.errorOutput().right(6000);
            return;
        }
        ChildProfiles profiles(AppPaths::dataRoot(), std::nullopt, std::nullopt, false);
        for (const ChildProfile &profile : profiles.profiles())
            QCOMPARE(profile.family.has_value(), profile.name == pairedChildName);
    }

private:
    /// The parents' side, on a second account of the program's cloud folder (the default one
    /// beside its data folder on the desktop), at home in `home`.
    void meetTheParents(const QTemporaryDir &home)
    {
        const QString parentsAccount = QLatin1Char('_') + QUuid::createUuid().toString(QUuid::Id128);
        m_parents.emplace(CloudFolder::defaultPath(), parentsAccount, QStringLiteral("parents"), home.path());
    }

    /// The first start: the parent goes to the parent settings and sets the PIN.
    void setTheParentPIN(ScreenReader &reader)
    {
        runInOrder({
            [&] { m_driver.clickButton(reader, QStringLiteral("前往家长设置")); },
            [&] { m_driver.typeInto(reader, QStringLiteral("新 PIN（4–6 位数字）"), pairedParentPIN); },
            [&] { m_driver.typeInto(reader, QStringLiteral("再次输入新 PIN"), pairedParentPIN); },
            [&] { m_driver.clickButton(reader, QStringLiteral("设置 PIN")); },
        });
    }

    /// Runs `steps` in order until one fails.
    static void runInOrder(std::initializer_list<std::function<void()>> steps)
    {
        for (const std::function<void()> &step : steps) {
            step();
            if (QTest::currentTestFailed())
                return;
        }
    }

    /// From the centre: "连接家人" opens the family pairing page, whose device code goes to
    /// the parents; they add the computer, and their two invitation links are pasted and
    /// accepted until the page says the computer joined.
    void joinTheFamily(ScreenReader &reader)
    {
        runInOrder({
            [&] { m_driver.clickNamed(reader, QStringLiteral("连接家人")); },
            [&] { m_driver.clickButton(reader, QStringLiteral("打开家庭配对")); },
            [&] { m_driver.waitFor(reader, QStringLiteral("家庭配对")); },
            [&] { copyTheDeviceCode(reader); },
            [&] { parentsAddTheComputer(); },
            [&] { paste(reader, m_invitations.value(0)); },
            [&] { acceptPastedLink(reader, false); },
            [&] { paste(reader, m_invitations.value(1)); },
            [&] { acceptPastedLink(reader, true); },
        });
    }

    /// Turns the mouse wheel over the line `over` until the whole button `name` shows inside
    /// the window, where a click at its middle reaches it.
    void scrollToButton(ScreenReader &reader, const QString &over, const QString &name)
    {
        const auto wholeInWindow = [&] {
            const std::optional<QRect> button = reader.findButton(Driver::application, name);
            const std::optional<QRect> window = reader.find(Driver::application, QStringLiteral("frame"),
                                                            QStringLiteral("Kivora"));
            return button && window && window->contains(*button);
        };
        for (int turn = 0; turn < 20 && !wholeInWindow(); ++turn) {
            const std::optional<QRect> line = reader.find(Driver::application, QStringLiteral("label"), over);
            QVERIFY2(line, qPrintable(over));
            m_driver.input().click(line->center(), 5);
            QTest::qWait(200);
        }
        QVERIFY2(wholeInWindow(), qPrintable(name + QStringLiteral(" does not come whole into the window")));
    }

    /// The nicknames "profiles.json" holds, in stored order.
    static QStringList storedNames()
    {
        ChildProfiles profiles(AppPaths::dataRoot(), std::nullopt, std::nullopt, false);
        QStringList names;
        for (const ChildProfile &profile : profiles.profiles())
            names.append(profile.name);
        return names;
    }

    /// The page's device code, copied with its button once the program's first sync pass
    /// has made it; keeps the installation id it names.
    void copyTheDeviceCode(ScreenReader &reader)
    {
        QClipboard *clipboard = QGuiApplication::clipboard();
        clipboard->clear();
        m_driver.clickButton(reader, QStringLiteral("复制本机设备码（用于家长手机上的“添加 Mac”）"));
        QTRY_VERIFY_WITH_TIMEOUT(clipboard->text().startsWith(QStringLiteral("KV2.")), 15000);
        m_deviceCode = clipboard->text();
        m_installation = m_deviceCode.section(u'.', 1, 1);
        QVERIFY2(QUuid::fromString(m_installation) != QUuid(), qPrintable(m_deviceCode));
    }

    /// The parents make the household, add the computer by its code and send the
    /// invitation links of its two zones.
    void parentsAddTheComputer()
    {
        parents({QStringLiteral("create-household")});
        parents({QStringLiteral("add-mac"), m_deviceCode, computerName});
        const HouseholdPeerProcess::Answer links = parents({QStringLiteral("share-device"), m_installation});
        m_invitations = QStringList{links.value(QStringLiteral("control")), links.value(QStringLiteral("activity"))};
        QVERIFY2(!m_invitations.contains(QString()), qPrintable(m_invitations.join(u' ')));
    }

    /// Puts `text` on the clipboard and pastes it over what the link field holds (Ctrl+A,
    /// Ctrl+V), as a parent pastes the link a phone sent.
    void paste(ScreenReader &reader, const QString &text)
    {
        QGuiApplication::clipboard()->setText(text);
        std::optional<QRect> place;
        QTRY_VERIFY_WITH_TIMEOUT((place = reader.find(Driver::application, QStringLiteral("text"), linkField)).has_value(),
                                 30000);
        m_driver.input().click(place->center(), 1);
        QTest::qWait(200);
        // The program asks this process for the clipboard's formats, then its text.
        SelectionRequests requests;
        m_driver.input().chord(XKeyInjector::ControlL, XKeyInjector::A);
        m_driver.input().chord(XKeyInjector::ControlL, XKeyInjector::V);
        QTRY_VERIFY_WITH_TIMEOUT(requests.count() >= 2, 15000);
        QTRY_COMPARE_WITH_TIMEOUT(fieldText(reader), text, 15000);
    }

    QString fieldText(ScreenReader &reader)
    {
        for (const ScreenReader::Control &control : reader.controls(Driver::application)) {
            if (control.role == QStringLiteral("text") && control.name == linkField)
                return control.text;
        }
        return QString();
    }

    /// "接受邀请" is pressed while it is enabled (it is not while an acceptance runs); for
    /// the last link, again until the page says the computer joined.
    void acceptPastedLink(ScreenReader &reader, bool last)
    {
        const auto acceptState = [&]() -> std::optional<ScreenReader::Control> {
            for (const ScreenReader::Control &control : reader.controls(Driver::application)) {
                if (control.role == ScreenReader::button && control.name == acceptButton)
                    return control;
            }
            return std::nullopt;
        };
        std::optional<ScreenReader::Control> button;
        QTRY_VERIFY_WITH_TIMEOUT((button = acceptState()) && button->has(ScreenReader::Enabled), 30000);
        m_driver.input().click(button->place.center(), 1);
        if (!last)
            return;
        QElapsedTimer waited;
        waited.start();
        while (!Driver::shows(reader.controls(Driver::application), joinedLine) && waited.elapsed() < 90000) {
            QTest::qWait(500);
            // The first link's acceptance may still have held the button at the click.
            if ((button = acceptState()) && button->has(ScreenReader::Enabled)
                && !Driver::shows(reader.controls(Driver::application), joinedLine))
                m_driver.input().click(button->place.center(), 1);
        }
        QVERIFY2(Driver::shows(reader.controls(Driver::application), joinedLine), "the computer did not join the household");
    }

    /// The parents add 小明 and place it on the computer.
    void parentsPlaceTheChild()
    {
        parentsEdit({{QStringLiteral("add-child"), pairedChildName}, {QStringLiteral("assign"), pairedChildName, m_installation}});
    }

    /// Within one sync pass of the parents' change the chooser shows 小明's family profile.
    void childArrivesInTheChooser(ScreenReader &reader)
    {
        QTRY_VERIFY_WITH_TIMEOUT(Driver::shows(reader.controls(Driver::application), QStringLiteral("今天谁来学习？"))
                                     && reader.findButton(Driver::application, pairedChildName).has_value(),
                                 2 * onePass);
        QVERIFY2(m_changed.elapsed() <= onePass, qPrintable(QStringLiteral("%1 ms").arg(m_changed.elapsed())));
        QVERIFY(Driver::shows(reader.controls(Driver::application), QStringLiteral("家庭档案")));
    }

    /// The parents' side runs each of `commands`, then its device pass, which hands the
    /// changes to the computer; the time of the change starts then.
    void parentsEdit(const QList<QStringList> &commands)
    {
        for (const QStringList &command : commands) {
            parents(command);
            if (QTest::currentTestFailed())
                return;
        }
        parents({QStringLiteral("reconcile")});
        m_changed.start();
    }

    /// Waits for every one of `names` to show, at most `followWithin` after the parents' change.
    void waitToFollow(ScreenReader &reader, const QStringList &names)
    {
        const auto showsAll = [&] {
            const QList<ScreenReader::Control> controls = reader.controls(Driver::application);
            return std::all_of(names.cbegin(), names.cend(), [&](const QString &name) { return Driver::shows(controls, name); });
        };
        QTRY_VERIFY2_WITH_TIMEOUT(showsAll(), qPrintable(names.join(u' ')), 3 * followWithin);
        QVERIFY2(m_changed.elapsed() <= followWithin,
                 qPrintable(QStringLiteral("%1 after %2 ms").arg(names.join(u' ')).arg(m_changed.elapsed())));
    }

    /// The parents read the computer's report of the child: the round with its tickets, and
    /// the journal lines of the child's visit in their activity archive.
    void roundReachesTheParents()
    {
        HouseholdPeerProcess::Answer report;
        QTRY_VERIFY_WITH_TIMEOUT((report = m_parents->run({QStringLiteral("report"), pairedChildName}).answer)
                                         .value(QStringLiteral("rounds")) == QStringLiteral("1"),
                                 2 * onePass);
        QVERIFY2(report.value(QStringLiteral("eventIDs")).contains(QStringLiteral("typing_round:")),
                 qPrintable(report.value(QStringLiteral("eventIDs"))));
        QVERIFY(report.value(QStringLiteral("balance")).toLongLong() > 0);

        const QString signIn = QStringLiteral("孩子登录|点选免 PIN 档案");
        QStringList events;
        QTRY_VERIFY2_WITH_TIMEOUT(
            (events = m_parents->run({QStringLiteral("activity"), pairedChildName}).answer.values(QStringLiteral("event")))
                .contains(signIn),
            qPrintable(events.join(u' ')), 2 * onePass);
    }

    /// One command of the parents' side; its failure fails the test.
    HouseholdPeerProcess::Answer parents(const QStringList &command)
    {
        const HouseholdPeerProcess::Result result = m_parents->run(command);
        [&] { QVERIFY2(result.ok, qPrintable(command.join(u' ') + QStringLiteral(": ") + result.failure)); }();
        return result.answer;
    }

    /// The child's profile as "profiles.json" holds it.
    static ChildProfile storedProfile()
    {
        ChildProfiles profiles(AppPaths::dataRoot(), std::nullopt, std::nullopt, false);
        return profiles.profiles().isEmpty() ? ChildProfile() : profiles.profiles().constFirst();
    }

    Driver m_driver;
    std::optional<HouseholdPeerProcess> m_parents;
    QString m_deviceCode;
    QString m_installation;
    QStringList m_invitations;
    /// Since the parents' last change was handed to the computer.
    QElapsedTimer m_changed;
};

KIVORA_REGISTER_TEST(PairingDesktopTest)
#include "PairingDesktopTest.moc"
