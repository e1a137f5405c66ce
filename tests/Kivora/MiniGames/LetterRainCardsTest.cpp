// The cards over letter rain's field in a window: the card of each phase of the round shows
// alone, and none shows while the round is played.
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

Q_IMPORT_QML_PLUGIN(Kivora_DesignSystemPlugin)
Q_IMPORT_QML_PLUGIN(Kivora_TypingPlugin)
Q_IMPORT_QML_PLUGIN(Kivora_MiniGamesPlugin)

using namespace kivora;
using namespace kivora::testing;

namespace {

/// The round of a page over a real database, put into `phase`.
struct LetterRainCardsBench {
    ManualClock clock;
    PuzzleStore database;
    LetterRainSession session;
    LetterRainPageModel page;

    LetterRainCardsBench()
    {
        Clock::setCurrent(&clock);
        page.setStore(&database.store());
        page.setSession(&session);
        page.setActive(true);
    }
    ~LetterRainCardsBench() { Clock::setCurrent(nullptr); }

    void reach(LetterRainSession::Phase phase)
    {
        if (phase == LetterRainSession::Phase::None)
            return;
        page.start();
        if (phase == LetterRainSession::Phase::Paused)
            page.pause();
        if (phase == LetterRainSession::Phase::Finished) {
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
        QCOMPARE(bench.session.phase(), phase);
        QCOMPARE(bench.session.phaseName(), name);

        QQuickView view;
        view.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
        view.setInitialProperties({{QStringLiteral("model"), QVariant::fromValue(&bench.page)},
                                   {QStringLiteral("session"), QVariant::fromValue(&bench.session)}});
        view.setSource(QUrl(QStringLiteral("qrc:/qt/qml/Kivora/MiniGames/LetterRainCards.qml")));
        for (const QQmlError &error : view.errors())
            qWarning() << error.toString();
        QQuickItem *cards = view.rootObject();
        QVERIFY(cards);
        QCOMPARE(cards->isVisible(), shown);
        const QStringList buttons{QStringLiteral("startLetterRain"), QStringLiteral("resumeLetterRain"),
                                  QStringLiteral("againLetterRain")};
        for (const QString &each : buttons) {
            auto *item = cards->findChild<QQuickItem *>(each);
            QVERIFY2(item, qPrintable(each));
            QVERIFY2(item->isVisible() == (each == button), qPrintable(each));
        }
    }
};

KIVORA_REGISTER_TEST(LetterRainCardsTest)
#include "LetterRainCardsTest.moc"
