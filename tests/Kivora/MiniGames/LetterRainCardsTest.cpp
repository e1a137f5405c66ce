// The cards over letter rain's field in a window: the card of each phase of the round shows
// alone, none shows while the round is played, and the start card tells the chosen
// difficulty's target.
#include "Kivora/MiniGames/LetterRainPageModel.h"
#include "Kivora/MiniGames/LetterRainSession.h"
#include "KivoraPlatform/Clock/Clock.h"
#include "tests/KivoraCore/Puzzles/PuzzleTestSupport.h"
#include "tests/support/TestRegistry.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <memory>

// The QML modules are imported as static plugins; without these lines the linker could drop them,
// and the engine would not find the types the cards use.
Q_IMPORT_QML_PLUGIN(Kivora_DesignSystemPlugin)
Q_IMPORT_QML_PLUGIN(Kivora_TypingPlugin)
Q_IMPORT_QML_PLUGIN(Kivora_MiniGamesPlugin)

using namespace kivora;
using namespace kivora::testing;

namespace {

/// The round of a page over a real database, put into `phase`.
struct LetterRainCardsBench {
    // The members are destroyed in reverse order, so the page goes first, while the session,
    // database and clock it was given still exist.
    ManualClock clock;
    PuzzleStore database;
    LetterRainSession session;
    LetterRainPageModel page;

    LetterRainCardsBench()
    {
        // The manual clock is installed before the page becomes active, so the time the page reads
        // from then on moves only when a test moves it.
        Clock::setCurrent(&clock);
        page.setStore(&database.store());
        page.setSession(&session);
        page.setActive(true);
    }
    // The destructor body runs before the members are destroyed, so the current clock is cleared
    // while the object it points to still exists.
    ~LetterRainCardsBench() { Clock::setCurrent(nullptr); }

    /// The cards over this bench's page and session in `view`.
    QQuickItem *show(QQuickView &view)
    {
        view.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
        // Initial properties take effect when the root object is created, so they must be set
        // before setSource.
        view.setInitialProperties({{QStringLiteral("model"), QVariant::fromValue(&page)},
                                   {QStringLiteral("session"), QVariant::fromValue(&session)}});
        view.setSource(QUrl(QStringLiteral("qrc:/qt/qml/Kivora/MiniGames/LetterRainCards.qml")));
        // After a load error there is no root object and the caller's QVERIFY fails; the warnings
        // printed here then tell the reason.
        for (const QQmlError &error : view.errors())
            qWarning() << error.toString();
        return view.rootObject();
    }

    // Brings a new bench to the wanted phase. Playing needs just the start, and Paused and
    // Finished go on from there, since both need a round to exist.
    void reach(LetterRainSession::Phase phase)
    {
        if (phase == LetterRainSession::Phase::None)
            return;
        page.start();
        if (phase == LetterRainSession::Phase::Paused)
            page.pause();
        if (phase == LetterRainSession::Phase::Finished) {
            // The phase is changed on a copy that is then handed back to the session, which spares
            // the test from playing a round until its lives are lost.
            LetterRainRound round = *session.round();
            round.phase = LetterRainRound::Phase::finished;
            session.setRound(round);
        }
    }
};

} // namespace

class LetterRainCardsTest : public QObject {
    Q_OBJECT

private slots:
    void eachPhaseShowsItsOwnCard_data()
    {
        QTest::addColumn<LetterRainSession::Phase>("phase");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<QString>("button");
        QTest::newRow("before a round") << LetterRainSession::Phase::None << QString() << true
                                        << QStringLiteral("startLetterRain");
        // While the round is played the whole cards item is hidden, and as no button carries the
        // empty name, the loop in the test expects all three buttons to be hidden too.
        QTest::newRow("playing") << LetterRainSession::Phase::Playing << QStringLiteral("playing") << false << QString();
        QTest::newRow("paused") << LetterRainSession::Phase::Paused << QStringLiteral("paused") << true
                                << QStringLiteral("resumeLetterRain");
        QTest::newRow("finished") << LetterRainSession::Phase::Finished << QStringLiteral("finished") << true
                                  << QStringLiteral("againLetterRain");
    }

    void eachPhaseShowsItsOwnCard()
    {
        QFETCH(LetterRainSession::Phase, phase);
        QFETCH(QString, name);
        QFETCH(bool, shown);
        QFETCH(QString, button);
        LetterRainCardsBench bench;
        bench.reach(phase);
        // Checks the bench itself first, so that a phase not reached is reported as such and not
        // as a wrong card.
        QCOMPARE(bench.session.phase(), phase);
        QCOMPARE(bench.session.phaseName(), name);

        // The view is declared after the bench and so destroyed before it, while the page and
        // session its properties point to are still there.
        QQuickView view;
        QQuickItem *cards = bench.show(view);
        QVERIFY(cards);
        QCOMPARE(cards->isVisible(), shown);
        const QStringList buttons{QStringLiteral("startLetterRain"), QStringLiteral("resumeLetterRain"),
                                  QStringLiteral("againLetterRain")};
        for (const QString &each : buttons) {
            // Hidden buttons must be found as well: the cards have to keep all three in the object
            // tree and only switch their visibility.
            auto *item = cards->findChild<QQuickItem *>(each);
            QVERIFY2(item, qPrintable(each));
            QVERIFY2(item->isVisible() == (each == button), qPrintable(each));
        }
    }

    // The start card tells each difficulty's target; the low one is a practice round.
    void theStartCardTellsTheChosenDifficultysTarget_data()
    {
        QTest::addColumn<int>("difficulty");
        QTest::addColumn<QString>("target");
        QTest::newRow("low") << int(ComputerDifficulty::low) << QString();
        QTest::newRow("medium") << int(ComputerDifficulty::medium) << QStringLiteral("击中 20 个，准确率至少 80%");
        QTest::newRow("high") << int(ComputerDifficulty::high) << QStringLiteral("击中 30 个，准确率至少 80%");
    }

    void theStartCardTellsTheChosenDifficultysTarget()
    {
        QFETCH(int, difficulty);
        QFETCH(QString, target);
        LetterRainCardsBench bench;
        // The difficulty is chosen with no round started, which is the state in which the start
        // card shows.
        bench.session.setDifficulty(ComputerDifficulty(difficulty));
        QQuickView view;
        QQuickItem *cards = bench.show(view);
        QVERIFY(cards);
        auto *line = cards->findChild<QQuickItem *>(QStringLiteral("letterRainTarget"));
        QVERIFY(line);
        QCOMPARE(line->isVisible(), !target.isEmpty());
        if (!target.isEmpty())
            QCOMPARE(line->property("text").toString(), target);
        // The practice line is looked up by its text. If no item has that text the flag stays
        // false, and the row for the low difficulty fails.
        bool practiceShown = false;
        for (QQuickItem *item : cards->findChildren<QQuickItem *>()) {
            if (item->property("text").toString() == QStringLiteral("低难度练习局 · 0 张心愿券"))
                practiceShown = item->isVisible();
        }
        // The two lines exclude each other: a difficulty with a target shows the target, and the
        // low one shows the practice line instead.
        QCOMPARE(practiceShown, target.isEmpty());
    }
};

KIVORA_REGISTER_TEST(LetterRainCardsTest)
#include "LetterRainCardsTest.moc"
