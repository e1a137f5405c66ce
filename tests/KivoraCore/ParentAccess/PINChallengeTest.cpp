#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/ParentAccess/PINChallenge.h"
#include "tests/support/TestRegistry.h"

#include <QCoroFuture>
#include <QFuture>
#include <QPromise>
#include <QTest>

#include <memory>

using namespace kivora;

namespace {

/// Windows of a test: one shielded window, or none; the phone card's window holds the
/// person's attention unless told otherwise.
struct ChallengeWindows : PINChallenge::Windows {
    QObject window;
    bool hasHost = true;
    bool attention = true;
    int presented = 0;

    // A null asked window means no preference and gets the one window. Asking for a different
    // window, or having no host, yields null, which makes the challenge refuse the request.
    QObject *presentTarget(QObject *asked) override
    {
        if (!hasHost || (asked && asked != &window))
            return nullptr;
        ++presented;
        return &window;
    }
    bool holdsAttention(QObject *shown) const override { return attention && shown == &window; }
};

/// A proof the test answers by hand: `pass()` lets it return, `fail()` makes it throw.
struct HeldProof {
    // Read only when the proof throws, so a test may replace the text up to the moment it calls
    // settle(false).
    QString failure = QStringLiteral("指纹未能通过验证。");
    std::shared_ptr<QPromise<bool>> answer;
    int runs = 0;

    // The coroutine uses its captured pointer again after the wait, to read the failure text. Both
    // this object and the returned callable must therefore outlive a run that ends in failure.
    PINChallenge::Proof proof()
    {
        return [this]() -> QCoro::Task<> {
            ++runs;
            // A new promise for every run: the earlier one is already finished and could not carry
            // a second answer. settle() thus answers the latest run.
            answer = std::make_shared<QPromise<bool>>();
            answer->start();
            QFuture<bool> answered = answer->future();
            const bool passed = co_await answered;
            // The task returns no value, so a refusal can be told only by throwing. The text of
            // the exception is what the challenge shows as its message.
            if (!passed)
                throw PairingFailure(failure);
        };
    }
    // Needs a proof that has already been started, because the promise is null until then, and can
    // be called once per run. The result is added before finish(), since a finished promise takes
    // no more results.
    void settle(bool passed)
    {
        answer->addResult(passed);
        answer->finish();
    }
};

/// The completions a test has seen.
struct Outcomes {
    // A list rather than a flag, so that a completion called twice shows up: {true, true} is not
    // equal to {true}.
    QList<bool> seen;
    std::function<void(bool)> record()
    {
        return [this](bool verified) { seen.append(verified); };
    }
};

// Records every PIN that gets as far as the check, wrong ones included, before comparing it. A
// test can so tell a PIN that was checked and refused from one that was dropped beforehand. The
// list is held by pointer and must outlive the request.
PINChallenge::Verify acceptingOnly(const QString &rightPIN, QStringList *offered)
{
    return [rightPIN, offered](QString pin) -> QCoro::Task<> {
        offered->append(pin);
        if (pin != rightPIN)
            throw PairingFailure(QStringLiteral("管理员 PIN 不正确。"));
        co_return;
    };
}

class PINChallengeTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        m_windows = std::make_unique<ChallengeWindows>();
        m_challenge = std::make_unique<PINChallenge>();
        // The challenge is given a bare pointer, so the windows are made before it and released
        // after it in cleanup().
        m_challenge->setWindows(m_windows.get());
    }

    void cleanup()
    {
        m_challenge.reset();
        m_windows.reset();
    }

    // The first request is brought into a recognisable state, with a wrong PIN and its message,
    // before the second one arrives. That way the test notices a replaced request and also a
    // cleared message.
    void aSecondRequestIsRefusedAndTheFirstStaysAsItWas()
    {
        QStringList offered;
        Outcomes first;
        Outcomes second;
        m_challenge->present("退出 Kivora", "请输入管理员 PIN", nullptr,
                             PINChallenge::Method::pinPad(acceptingOnly("2468", &offered)), first.record());
        m_challenge->submit("1111");
        QTRY_COMPARE(m_challenge->message(), std::optional<QString>(QStringLiteral("管理员 PIN 不正确。")));
        // The id is kept because a request rebuilt with the same title would pass the title check
        // alone.
        const QUuid pendingID = m_challenge->request()->id;

        m_challenge->present("进入家长管理中心", "请输入管理员 PIN", nullptr,
                             PINChallenge::Method::pinPad(acceptingOnly("2468", &offered)), second.record());
        // Compared without polling: the refusal has to reach the second caller before present()
        // returns.
        QCOMPARE(second.seen, QList<bool>{false});
        QCOMPARE(m_challenge->request()->id, pendingID);
        QCOMPARE(m_challenge->request()->title, QStringLiteral("退出 Kivora"));
        QCOMPARE(m_challenge->message(), std::optional<QString>(QStringLiteral("管理员 PIN 不正确。")));
        QVERIFY(first.seen.isEmpty());

        m_challenge->submit("2468");
        QTRY_COMPARE(first.seen, QList<bool>{true});
        QCOMPARE(second.seen, QList<bool>{false});
        QVERIFY(!m_challenge->hasRequest());
        QVERIFY(!m_challenge->message());
    }

    void aRequestWithoutShieldedWindowIsRefused()
    {
        m_windows->hasHost = false;
        Outcomes outcome;
        m_challenge->present("退出 Kivora", "请输入管理员 PIN", nullptr, PINChallenge::Method::phoneWait(),
                             outcome.record());
        QCOMPARE(outcome.seen, QList<bool>{false});
        QVERIFY(!m_challenge->hasRequest());
    }

    // The limits are four and six digits, with one row just outside each. The full-width row holds
    // characters that Unicode counts as digits, but that are not ASCII.
    void onlyAcceptablePINsReachTheCheck_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("checked");
        QTest::newRow("three digits") << "123" << false;
        QTest::newRow("seven digits") << "1234567" << false;
        QTest::newRow("a letter among four") << "12a4" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("full-width digits") << "１２３４" << false;
        QTest::newRow("four digits") << "1234" << true;
        QTest::newRow("six digits") << "123456" << true;
    }

    void onlyAcceptablePINsReachTheCheck()
    {
        QFETCH(QString, typed);
        QFETCH(bool, checked);
        QStringList offered;
        Outcomes outcome;
        // The right PIN, 999999, is in none of the rows. An entry that reaches the check therefore
        // fails there, leaving the request open with a message: "1234" gives offered {"1234"} and
        // a message, "123" gives neither.
        m_challenge->present("退出 Kivora", "请输入管理员 PIN", nullptr,
                             PINChallenge::Method::pinPad(acceptingOnly("999999", &offered)), outcome.record());
        m_challenge->submit(typed);
        QCoreApplication::processEvents();
        QCOMPARE(offered, checked ? QStringList{typed} : QStringList());
        QCOMPARE(bool(m_challenge->message()), checked);
        QVERIFY(m_challenge->hasRequest());
        QVERIFY(outcome.seen.isEmpty());
    }

    void aPINTypedDuringTheFingerprintCheckIsIgnored()
    {
        QStringList offered;
        HeldProof touch;
        Outcomes outcome;
        m_challenge->present("本次解除学习锁定", "请输入管理员 PIN", nullptr,
                             PINChallenge::Method::pinPad(acceptingOnly("2468", &offered), touch.proof()),
                             outcome.record());
        m_challenge->startTouch();
        QVERIFY(m_challenge->checkingTouch());
        m_challenge->submit("2468");
        // The right PIN is dropped, not queued: after the fingerprint fails, nothing has
        // completed, and the same PIN must be submitted again.
        QVERIFY(offered.isEmpty());

        touch.settle(false);
        QTRY_VERIFY(!m_challenge->checkingTouch());
        QCOMPARE(m_challenge->message(), std::optional<QString>(QStringLiteral("指纹未能通过验证。")));
        QVERIFY(outcome.seen.isEmpty());
        m_challenge->submit("2468");
        QTRY_COMPARE(outcome.seen, QList<bool>{true});
    }

    // The fingerprint proof of a closed request is still waiting when the next request opens. Its
    // success must change neither the old outcome nor the new request, so the result has to be
    // tied to the request that started it.
    void aLateFingerprintSuccessNeitherCompletesTwiceNorTouchesTheNextRequest()
    {
        QStringList offered;
        HeldProof touch;
        Outcomes first;
        Outcomes next;
        m_challenge->present("退出 Kivora", "请输入管理员 PIN", nullptr,
                             PINChallenge::Method::pinPad(acceptingOnly("2468", &offered), touch.proof()),
                             first.record());
        m_challenge->startTouch();
        m_challenge->finish(false);
        QCOMPARE(first.seen, QList<bool>{false});

        m_challenge->present("进入家长管理中心", "请输入管理员 PIN", nullptr,
                             PINChallenge::Method::pinPad(acceptingOnly("2468", &offered)), next.record());
        touch.settle(true);
        // That nothing happens cannot be polled for, so the event loop runs for 20 ms to let the
        // late result arrive before the checks.
        QTest::qWait(20);
        QCOMPARE(first.seen, QList<bool>{false});
        QVERIFY(next.seen.isEmpty());
        QVERIFY(m_challenge->hasRequest());
        QVERIFY(!m_challenge->checkingTouch());
        m_challenge->finish(false);
        m_challenge->finish(false); // nothing pending: harmless
        QCOMPARE(next.seen, QList<bool>{false});
    }

    void aPhoneApprovalCountsOnlyWhileItsWindowHoldsAttention_data()
    {
        QTest::addColumn<bool>("attention");
        QTest::newRow("window active") << true;
        QTest::newRow("child switched away") << false;
    }

    // The expected outcome is the attention flag itself: with attention the approval gives {true},
    // without it {false}. In the second case the request is still completed, not left waiting.
    void aPhoneApprovalCountsOnlyWhileItsWindowHoldsAttention()
    {
        QFETCH(bool, attention);
        HeldProof approve;
        Outcomes outcome;
        m_challenge->requestPhoneApproval(approve.proof(), outcome.record());
        QVERIFY(m_challenge->request()->isPhone());
        QCOMPARE(m_challenge->request()->title, PINChallenge::phoneTitle);
        m_challenge->submit("2468"); // a phone request takes no PIN
        // Changed only after the request is shown, which proves that attention is looked up when
        // the approval arrives, not when the request opens.
        m_windows->attention = attention;
        // Answering straight away works only because requestPhoneApproval() starts the proof
        // before it returns.
        approve.settle(true);
        QTRY_COMPARE(outcome.seen, QList<bool>{attention});
    }

    // A failed wait sets the message but does not complete the request. The caller hears false
    // only when the dialog is closed by finish(false).
    void aFailedPhoneWaitShowsItsTextAndWaitsToBeClosed()
    {
        const QString lapsed = QStringLiteral("管理申请已失效，请重新申请。");
        HeldProof approve;
        approve.failure = lapsed;
        Outcomes outcome;
        m_challenge->requestPhoneApproval(approve.proof(), outcome.record());
        approve.settle(false);
        QTRY_COMPARE(m_challenge->message(), std::optional<QString>(lapsed));
        QVERIFY(m_challenge->hasRequest());
        // An error is shown: the expiry changes nothing.
        m_challenge->expire(m_challenge->request()->id);
        QCOMPARE(m_challenge->message(), std::optional<QString>(lapsed));
        QVERIFY(outcome.seen.isEmpty());
        m_challenge->finish(false);
        QCOMPARE(outcome.seen, QList<bool>{false});
    }

    void anExpiredPhoneRequestIgnoresALateApproval()
    {
        HeldProof approve;
        Outcomes outcome;
        m_challenge->requestPhoneApproval(approve.proof(), outcome.record());
        // Expiry is matched by id, so a timer left over from another request has no effect on this
        // one.
        m_challenge->expire(QUuid::createUuid()); // an earlier request's id
        QVERIFY(!m_challenge->message());

        m_challenge->expire(m_challenge->request()->id);
        QCOMPARE(m_challenge->message(), std::optional<QString>(PINChallenge::expiredMessage));
        approve.settle(true);
        QTest::qWait(20);
        // The expired request stays on screen with its message, and the approval that follows is
        // ignored. The single completion comes from closing it.
        QVERIFY(outcome.seen.isEmpty());
        QVERIFY(m_challenge->hasRequest());
        m_challenge->finish(false);
        QCOMPARE(outcome.seen, QList<bool>{false});
    }

    // Here the PIN goes to the callback without being compared with anything, but the length rule
    // still holds: "123" is ignored and the request stays open, then the five digits of "80516"
    // are accepted, fill the field and close it.
    void theKeypadFillsItsFieldOnlyWithAnAcceptedEntry()
    {
        QString field = QStringLiteral("12");
        m_challenge->keypadEntry("新 PIN", [&field](QString pin) { field = pin; });
        QCOMPARE(m_challenge->request()->prompt, PINChallenge::keypadPrompt);
        // Cancelling must not call the callback, so the earlier text "12" survives.
        m_challenge->finish(false);
        QCOMPARE(field, QStringLiteral("12"));

        m_challenge->keypadEntry("新 PIN", [&field](QString pin) { field = pin; });
        m_challenge->submit("123");
        m_challenge->submit("80516");
        QTRY_VERIFY(!m_challenge->hasRequest());
        QCOMPARE(field, QStringLiteral("80516"));
    }

private:
    // Declared before the challenge, so that it is also destroyed after it if the members are ever
    // released without cleanup().
    std::unique_ptr<ChallengeWindows> m_windows;
    std::unique_ptr<PINChallenge> m_challenge;
};

} // namespace

KIVORA_REGISTER_TEST(PINChallengeTest)
#include "PINChallengeTest.moc"
