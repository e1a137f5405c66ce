#include "tests/e2e/KivoraProcess.h"
#include "tests/e2e/LearningDesktop.h"
#include "tests/support/DesktopSession.h"
#include "tests/support/ScreenReader.h"
#include "tests/support/TestRegistry.h"
#include "tests/support/XKeyInjector.h"
#include "tests/support/XWindowProbe.h"

#include "KivoraCore/Profiles/ChildProfiles.h"
#include "KivoraCore/Profiles/DeviceSecret.h"
#include "KivoraCore/Reading/ReadingCatalog.h"
#include "KivoraCore/Training/ParentStudyReport.h"
#include "KivoraCore/Training/TrainingStore.h"
#include "KivoraCore/Wallet/WalletEvent.h"
#include "KivoraCore/Wallet/WalletEventID.h"
#include "KivoraPlatform/Paths/AppPaths.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <functional>

using namespace kivora;
using namespace kivora::test;

namespace {

const QString readingChild = QStringLiteral("小书");
const QString readingParentPIN = QStringLiteral("1357");
/// A grade-2 idiom of two sections, each with questions.
const QString dayWorkID = QStringLiteral("idiom-shouzhudaitu");

QByteArray readingJournal()
{
    QFile file(AppPaths::dataRoot() + QStringLiteral("/activity.jsonl"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

ReadingWork shippedWork(const QString &id)
{
    for (const ReadingWork &work : ReadingCatalog::works()) {
        if (work.id == id)
            return work;
    }
    return {};
}

ChildProfiles readingProfiles()
{
    return ChildProfiles(AppPaths::dataRoot(), std::nullopt, DeviceSecret::walletKey(), false);
}

} // namespace

/// A signed-in child reads in the real program: the reading row opens the page, Chinese is
/// chosen and the day's work started from its quick-start card, the first section is typed
/// by pinyin letters with real key presses and its questions answered with real clicks; the
/// program is quit in the second section and the next start continues there; the work is
/// finished, its tickets stand in the signed ledger and the parents' study report lists it.
class ReadingDesktopTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(m_display.isConnected(), "no X display: run this test under xvfb-run");
        QVERIFY(m_input.isConnected());
    }

    void childReadsTheDaysWorkAcrossARestart()
    {
        DesktopSession desktop;
        QVERIFY2(desktop.isReady(), qPrintable(desktop.failure()));
        desktop.enter();
        const QUuid child = LearningDesktop::setUpComputer(readingParentPIN, readingChild);
        m_work = shippedWork(dayWorkID);
        QCOMPARE(m_work.segments.size(), 2);
        {
            // The parents opened reading early; the second grade types Chinese by letters.
            ChildProfiles profiles = readingProfiles();
            LearningSettings settings = LearningSettings::make(2, std::nullopt);
            settings.readingUnlocked = true;
            profiles.setLearning(settings, child);
            // Earlier today the idiom was picked as the day's work.
            const std::shared_ptr<TrainingStore> store = profiles.store(child);
            QCOMPARE(store->dailyRecommendation(m_work, {m_work}, Date::now())->id, dayWorkID);
        }
        QTemporaryDir clockFolder;
        m_clockOffset = clockFolder.filePath(QStringLiteral("clock-offset"));
        ScreenReader reader(desktop.variables().value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")));
        QVERIFY(reader.isConnected());
        LearningDesktop window(reader, m_input, m_display);

        runProgram(desktop, window, [&] {
            window.clickButton(QStringLiteral("为你推荐 ") + m_work.title);
            typeSection(window, 0);
            window.clickButton(QStringLiteral("下一段"));
            window.waitFor(QStringLiteral("成语故事 · 第 2 / 2 段"));
            window.waitFor(QStringLiteral("开始打字"));
        });
        if (QTest::currentTestFailed())
            return;
        runProgram(desktop, window, [&] {
            // The session left in the second section continues there.
            window.clickButton(QStringLiteral("继续上次 · 拼音 ") + m_work.title);
            window.waitFor(QStringLiteral("成语故事 · 第 2 / 2 段"));
            typeSection(window, 1);
            window.waitFor(QStringLiteral("已收入我的书架"));
            window.clickButton(QStringLiteral("查看我的书架"));
            window.waitFor(QStringLiteral("中文书架 · 1 篇"));
        });
        if (QTest::currentTestFailed())
            return;

        // Both sections were paid once each, in a ledger whose signatures hold.
        ChildProfiles profiles = readingProfiles();
        const std::shared_ptr<TrainingStore> store = profiles.store(child);
        QVERIFY(store->isLocalWalletIntact());
        const QList<ReadingSession> sessions = store->readingSessions();
        QCOMPARE(sessions.size(), 1);
        QVERIFY(sessions.first().finishedAt);
        QCOMPARE(sessions.first().scores.size(), 2);
        const QUuid sessionID = sessions.first().id;
        const QList<WalletEvent> events = store->walletEvents(std::nullopt).result();
        const auto paidFor = [&](int section) {
            return std::count_if(events.cbegin(), events.cend(), [&](const WalletEvent &event) {
                return event.kind == WalletEvent::Kind::reading
                    && event.id == WalletEventID::typingSegment(sessionID, section) && event.stars > 0;
            });
        };
        QCOMPARE(paidFor(0), 1);
        QCOMPARE(paidFor(1), 1);

        // The parents' study report: the work among the week's reading, its tickets counted.
        const ParentStudyReport report = store->parentStudyReport(Date::now()).result();
        QVERIFY2(report.brief.works.contains(m_work.title), qPrintable(report.brief.works.join(',')));
        QVERIFY(report.brief.learningStars > 0);
    }

private:
    /// Starts the program with the test's clock, opens reading in Chinese, takes `steps`,
    /// then quits with the parent PIN; a failure reports the program's errors.
    void runProgram(const DesktopSession &desktop, LearningDesktop &window, const std::function<void()> &steps)
    {
        KivoraProcess kivora(QStringList{});
        kivora.setEnvironment(QStringLiteral("KIVORA_TEST_CLOCK_OFFSET_FILE"), m_clockOffset);
        QVERIFY(kivora.startOnDesktop(desktop));
        openReading(window, kivora);
        if (!QTest::currentTestFailed())
            steps();
        if (QTest::currentTestFailed()) {
            qWarning().noquote() << "the program's errors:" << kivora.errorOutput();
            return;
        }
        window.quitWithPIN(kivora, readingParentPIN);
    }

    /// Starts on the today page, opens the reading row and chooses Chinese.
    void openReading(LearningDesktop &window, KivoraProcess &kivora)
    {
        window.findWindow(kivora);
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(LearningDesktop::waitUntil([] { return readingJournal().contains("学习大厅"); }, 30000),
                 "the today page was never shown");
        m_display.resize(window.window(), QSize(1100, 800));
        QTRY_COMPARE_WITH_TIMEOUT(m_display.size(window.window()), QSize(1100, 800), 5000);
        window.clickButton(QStringLiteral("打字练习"));
        window.waitFor(QStringLiteral("练习语言"));
        window.clickButton(QStringLiteral("打中文"));
        window.waitFor(QStringLiteral("中文练习方式"));
    }

    /// From the section's introduction: its pinyin letters as real key presses, then the
    /// right answer of each question and "提交答案".
    void typeSection(LearningDesktop &window, int index)
    {
        window.clickButton(QStringLiteral("开始打字"));
        window.waitFor(QStringLiteral("暂停"));
        if (QTest::currentTestFailed())
            return;
        // A child's pace: the program's clock moves 28 s on over the section, so it is not
        // typed faster than a child can. It moves 7 s at a time, each step followed by a
        // moment for the program to take the keys sent so far: a key taken late after a
        // jump close to the 30 s idle limit would pause the section on a slow machine.
        constexpr int clockSteps = 4;
        constexpr int secondsPerStep = 7;
        const ReadingSegment &section = m_work.segments.at(index);
        const QString letters = section.typingText();
        int stepsTaken = 0;
        for (qsizetype i = 0; i < letters.size(); ++i) {
            const std::optional<uint8_t> key = XKeyInjector::keycodeOf(letters.at(i));
            QVERIFY2(key, qPrintable(QString(letters.at(i))));
            for (const qsizetype due = (i + 1) * clockSteps / letters.size(); stepsTaken < due; ++stepsTaken) {
                moveClock(secondsPerStep);
                QTest::qWait(500);
            }
            m_input.tap(*key);
        }
        window.waitFor(QStringLiteral("提交答案"));
        for (const ReadingQuestion &question : section.quiz)
            window.clickButton(question.choices.at(question.answer));
        window.clickButton(QStringLiteral("提交答案"));
        window.waitFor(QStringLiteral("本段答对 %1 / %1 题").arg(section.quiz.size()));
    }

    /// Moves the program's awake and continuous clocks ahead.
    void moveClock(int seconds)
    {
        m_clockSeconds += seconds;
        QFile file(m_clockOffset);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QByteArray::number(m_clockSeconds));
    }

    XWindowProbe m_display;
    XKeyInjector m_input;
    ReadingWork m_work;
    QString m_clockOffset;
    int m_clockSeconds = 0;
};

KIVORA_REGISTER_TEST(ReadingDesktopTest)
#include "ReadingDesktopTest.moc"
