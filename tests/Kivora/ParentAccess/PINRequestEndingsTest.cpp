/*
 * Checks which events end a pending PIN or phone request, which window its card goes to, and how
 * typed text is cut down to digits. The PINChallenge holds the request, the PINChallengeHost is
 * told which windows may carry it, and PINRequestEndings links the challenge to desktop events.
 * Requests report through a completion callback, and most tests collect its answers in a list, so
 * a second answer fails the comparison just as a missing one does.
 */
#include "Kivora/ParentAccess/PINChallengeHost.h"
#include "Kivora/ParentAccess/PINRequestEndings.h"
#include "KivoraCore/ParentAccess/PINChallenge.h"
#include "KivoraPlatform/SystemEvents/SystemEvents.h"
#include "tests/support/TestRegistry.h"

#include <QCoroFuture>
#include <QFuture>
#include <QGuiApplication>
#include <QPromise>
#include <QTest>
#include <QWindow>

#include <functional>

using namespace kivora;

namespace {

/// What ends a request in the test: something that happens to the desktop or the window.
using PINRequestEnding = std::function<void(SystemEvents &, QWindow &window, QWindow &other)>;

} // namespace

// Lets QTest carry the function in a data column through QVariant. The macro specialises a Qt
// template, so it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(PINRequestEnding)

class PINRequestEndingsTest : public QObject {
    Q_OBJECT

private slots:
    void aPendingRequestEndsWhenThePersonWalksAway_data()
    {
        QTest::addColumn<bool>("phone");
        QTest::addColumn<PINRequestEnding>("happening");
        QTest::addColumn<bool>("ends");
        const PINRequestEnding closeWindow = [](SystemEvents &, QWindow &window, QWindow &) { window.close(); };
        const PINRequestEnding closeOther = [](SystemEvents &, QWindow &, QWindow &other) { other.close(); };
        const PINRequestEnding screensSleep = [](SystemEvents &events, QWindow &, QWindow &) { emit events.screenSleep(true); };
        const PINRequestEnding screensWake = [](SystemEvents &events, QWindow &, QWindow &) { emit events.screenSleep(false); };
        const PINRequestEnding machineSleeps = [](SystemEvents &events, QWindow &, QWindow &) { emit events.willSleep(); };
        const PINRequestEnding switchedAway = [](SystemEvents &events, QWindow &, QWindow &) {
            emit events.sessionBecameInactive();
        };
        // Only the signal is sent; the application's real state stays as it was, so the row
        // depends on how the signal's argument is handled.
        const PINRequestEnding appInactive = [](SystemEvents &, QWindow &, QWindow &) {
            emit qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
        };
        // The first window is made active beforehand so that activating the other is a real
        // change. A QTRY_VERIFY that fails here returns from the lambda only; the test body goes
        // on, with the failure recorded.
        const PINRequestEnding otherWindowActive = [](SystemEvents &, QWindow &window, QWindow &other) {
            window.requestActivate();
            QTRY_VERIFY(window.isActive());
            other.requestActivate();
            QTRY_VERIFY(other.isActive());
        };
        QTest::newRow("its window closes") << false << closeWindow << true;
        QTest::newRow("another host window closes") << false << closeOther << false;
        QTest::newRow("screens sleep") << false << screensSleep << true;
        QTest::newRow("screens wake") << false << screensWake << false;
        QTest::newRow("machine sleeps") << false << machineSleeps << true;
        QTest::newRow("session switched away") << false << switchedAway << true;
        QTest::newRow("application inactive") << false << appInactive << true;
        // The same happening as in the next row with the opposite result: a PIN card survives a
        // move to another window, a phone card does not.
        QTest::newRow("PIN card, another window active") << false << otherWindowActive << false;
        QTest::newRow("phone card, another window active") << true << otherWindowActive << true;
        QTest::newRow("phone card, screens sleep") << true << screensSleep << true;
    }

    void aPendingRequestEndsWhenThePersonWalksAway()
    {
        QFETCH(bool, phone);
        QFETCH(PINRequestEnding, happening);
        QFETCH(bool, ends);
        PINChallenge challenge;
        PINChallengeHost host(challenge);
        // No D-Bus connection goes by this name, so both are disconnected and the desktop's real
        // events cannot disturb the rows; only the signals emitted above count.
        SystemEvents events(QDBusConnection(QStringLiteral("none")), QDBusConnection(QStringLiteral("none")));
        PINRequestEndings endings(challenge, events);
        QWindow window;
        QWindow other;
        // Both windows are registered and shown, so the rows that close or activate the other one
        // deal with a genuine host that does not carry the card.
        for (QWindow *shown : {&window, &other}) {
            host.addHost(shown);
            shown->resize(200, 200);
            shown->show();
        }
        QList<bool> outcome;
        auto complete = [&outcome](bool verified) { outcome.append(verified); };
        if (phone) {
            // Stays unanswered, so only the happening can end the request. The lambda keeps a
            // share because a QPromise destroyed before it finishes cancels its future, which
            // would end the wait early.
            auto never = std::make_shared<QPromise<void>>();
            never->start();
            challenge.requestPhoneApproval(
                [never]() -> QCoro::Task<> {
                    QFuture<void> answered = never->future();
                    co_await answered;
                },
                complete);
        } else {
            // This check would accept any PIN, but none is entered, so a true in the outcome
            // cannot come from here.
            challenge.present("退出 Kivora", "请输入管理员 PIN", &window,
                              PINChallenge::Method::pinPad([](QString) -> QCoro::Task<> { co_return; }), complete);
        }
        QVERIFY(challenge.hasRequest());
        // A phone request names no window, yet it must land on the first one: the row that
        // activates the other window relies on that.
        QCOMPARE(challenge.request()->window.data(), static_cast<QObject *>(&window));

        happening(events, window, other);
        QCoreApplication::processEvents();
        // A request that ends must report false exactly once; one that survives must have reported
        // nothing yet.
        QCOMPARE(outcome, ends ? QList<bool>{false} : QList<bool>{});
        QCOMPARE(challenge.hasRequest(), !ends);
        // Ends a surviving request while the outcome list still exists. The list is declared after
        // the challenge and is destroyed before it, so a late completion would write to a dead
        // list.
        challenge.finish(false);
    }

    void aRequestGoesToTheFrontSheetOnlyWhenItCarriesAShield_data()
    {
        QTest::addColumn<bool>("sheetShielded");
        QTest::newRow("shielded sheet") << true;
        QTest::newRow("ordinary sheet") << false;
    }

    void aRequestGoesToTheFrontSheetOnlyWhenItCarriesAShield()
    {
        QFETCH(bool, sheetShielded);
        PINChallenge challenge;
        PINChallengeHost host(challenge);
        QWindow window;
        QWindow sheet;
        host.addHost(&window);
        window.resize(300, 300);
        window.show();
        sheet.setTransientParent(&window);
        // A window-modal sheet blocks input to its parent, so a card on the parent could not be
        // used while the sheet is open.
        sheet.setModality(Qt::WindowModal);
        sheet.resize(200, 200);
        sheet.show();
        // Registering the sheet as a host is what makes it shielded here; the parent is registered
        // in both rows.
        if (sheetShielded)
            host.addHost(&sheet);
        QList<bool> outcome;
        challenge.present("退出 Kivora", "请输入管理员 PIN", &window,
                          PINChallenge::Method::pinPad([](QString) -> QCoro::Task<> { co_return; }),
                          [&outcome](bool verified) { outcome.append(verified); });
        // The request names the parent window but has to move to the shielded sheet. With an
        // ordinary sheet it is refused before present() returns, as no events are processed in
        // between.
        QCOMPARE(challenge.hasRequest(), sheetShielded);
        QCOMPARE(outcome, sheetShielded ? QList<bool>{} : QList<bool>{false});
        if (sheetShielded)
            QCOMPARE(challenge.request()->window.data(), static_cast<QObject *>(&sheet));
        challenge.finish(false);
    }

    void aMinimisedHostIsBroughtBackForTheCard()
    {
        PINChallenge challenge;
        PINChallengeHost host(challenge);
        QWindow window;
        host.addHost(&window);
        window.resize(300, 300);
        window.show();
        // Minimised after being shown, so the window is a known host that only has to be restored.
        window.setWindowStates(Qt::WindowMinimized);
        challenge.present("退出 Kivora", "请输入管理员 PIN", &window,
                          PINChallenge::Method::pinPad([](QString) -> QCoro::Task<> { co_return; }), [](bool) {});
        QVERIFY(challenge.hasRequest());
        QVERIFY(!window.windowStates().testFlag(Qt::WindowMinimized));
        QVERIFY(window.isVisible());
        challenge.finish(false);
    }

    void withoutVisibleHostARequestIsRefused()
    {
        PINChallenge challenge;
        PINChallengeHost host(challenge);
        QWindow hidden;
        // Registered but not shown, so being a host is not enough to receive a card.
        host.addHost(&hidden);
        QList<bool> outcome;
        challenge.present("退出 Kivora", "请输入管理员 PIN", nullptr,
                          PINChallenge::Method::pinPad([](QString) -> QCoro::Task<> { co_return; }),
                          [&outcome](bool verified) { outcome.append(verified); });
        // The refusal still calls the completion, so whoever asked is not left waiting.
        QCOMPARE(outcome, QList<bool>{false});
        QVERIFY(!challenge.hasRequest());
    }

    void thePadKeepsOnlyDigits_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::newRow("a letter among digits") << "12a3" << "123";
        // Cut after the sixth digit, the longest PIN, so 0123456789 leaves 012345.
        QTest::newRow("ten digits pasted") << "0123456789" << "012345";
        // Dropped, not converted to 1234, in line with the editor form, which refuses them.
        QTest::newRow("full-width digits") << "１２３４" << "";
        QTest::newRow("spaces") << " 4 5 6 7 " << "4567";
    }

    void thePadKeepsOnlyDigits()
    {
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        QCOMPARE(PINChallengeHost::padDigits(typed), kept);
    }
};

// Works together with the include below: a Q_OBJECT class defined in a .cpp file needs its moc
// output included in that same file.
KIVORA_REGISTER_TEST(PINRequestEndingsTest)
#include "PINRequestEndingsTest.moc"
