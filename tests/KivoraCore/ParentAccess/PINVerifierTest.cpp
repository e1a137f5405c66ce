/*
 * Checks how an administrator PIN is turned into a salted digest, compared and stored, and how
 * failed attempts lead to a growing lockout. A PIN first has to pass the form check; only then is
 * a digest derived from it and the salt, and a later attempt repeats that derivation with the
 * stored salt. The asynchronous forms must give the same answers and failures while the event loop
 * keeps running. The lockout tests pass in their own time, so they do not depend on the clock. The
 * tests share no state, and each builds the verifier or attempt count it needs.
 */
#include "KivoraCore/Foundation/Json.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/ParentAccess/PINAttempts.h"
#include "KivoraCore/ParentAccess/PINVerifier.h"
#include "tests/KivoraCore/ParentAccess/AwaitFuture.h"
#include "tests/support/FailureMessage.h"
#include "tests/support/TestRegistry.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QThread>
#include <QTimeZone>
#include <QTimer>

#include <cmath>

using namespace kivora;
using kivora::test::Awaited;
using kivora::test::awaitFuture;
using kivora::test::pairingFailureOf;

class PINVerifierTest : public QObject {
    Q_OBJECT

private slots:
    // PINs are text, so the leading zero of "0427" counts as a digit. The full-width and
    // Arabic-Indic rows would pass a check based on QChar::isDigit(); only ASCII digits are
    // accepted.
    void acceptablePINs_data()
    {
        QTest::addColumn<QString>("pin");
        QTest::addColumn<bool>("acceptable");
        QTest::newRow("four digits") << "0427" << true;
        QTest::newRow("six digits") << "998877" << true;
        QTest::newRow("three digits") << "123" << false;
        QTest::newRow("seven digits") << "1234567" << false;
        QTest::newRow("a letter among digits") << "12a4" << false;
        QTest::newRow("full-width digits") << QString::fromUtf8("１２３４") << false;
        QTest::newRow("Arabic-Indic digits") << QString::fromUtf8("١٢٣٤") << false;
        QTest::newRow("surrounding space") << " 1234" << false;
        QTest::newRow("empty") << "" << false;
    }

    void acceptablePINs()
    {
        QFETCH(QString, pin);
        QFETCH(bool, acceptable);
        QCOMPARE(PINVerifier::isAcceptablePIN(pin), acceptable);
        // The failure text is compared only for refused PINs, because validating() would derive a
        // whole digest for the accepted ones.
        if (!acceptable)
            QCOMPARE(pairingFailureOf([&] { PINVerifier::validating(pin); }), QString("请输入 4–6 位数字 PIN。"));
    }

    // Python: hashlib.pbkdf2_hmac('sha256', b'2468', b'0123456789abcdef', 600000).hex()
    void digestIsPBKDF2WithSixHundredThousandRounds()
    {
        // Pins the hash, the round count and the 32-byte length (64 hex digits) to a value
        // computed elsewhere. Changing any of them would stop verifiers already stored from
        // matching their PINs. The salt is taken as sixteen raw bytes, not decoded as hex.
        QCOMPARE(PINVerifier::digestOf("2468", "0123456789abcdef").toHex(),
                 QByteArray("8d15bf2088225845b964dd1b54d016f235b409ec777ebaf7b5fa0dfdbc1137e0"));
    }

    void madeVerifierMatchesOnlyItsPIN()
    {
        const PINVerifier verifier = PINVerifier::validating("2468");
        QCOMPARE(verifier.salt.size(), 16);
        QCOMPARE(verifier.digest, PINVerifier::digestOf("2468", verifier.salt));
        QVERIFY(verifier.isWellFormed());
        QVERIFY(verifier.matches("2468"));
        QVERIFY(!verifier.matches("2469"));
        // A PIN of acceptable form that begins with the right one, so that a comparison of only
        // the first four digits would be noticed.
        QVERIFY(!verifier.matches("24680"));
    }

    // The same PIN gives different digests because each verifier draws its own salt. Both still
    // match, since the salt is kept beside the digest.
    void saltIsFreshEveryTime()
    {
        const PINVerifier first = PINVerifier::make("2468");
        const PINVerifier second = PINVerifier::make("2468");
        QVERIFY(first.salt != second.salt);
        QVERIFY(first.digest != second.digest);
        QVERIFY(first.matches("2468") && second.matches("2468"));
    }

    // A verifier is well formed with a 16-byte salt and a 32-byte digest. The first three rows
    // miss one of these lengths by a single byte.
    void malformedVerifierIsReported_data()
    {
        QTest::addColumn<int>("saltLength");
        QTest::addColumn<int>("digestLength");
        QTest::newRow("short salt") << 15 << 32;
        QTest::newRow("short digest") << 16 << 31;
        QTest::newRow("long digest") << 16 << 33;
        QTest::newRow("empty") << 0 << 0;
    }

    void malformedVerifierIsReported()
    {
        QFETCH(int, saltLength);
        QFETCH(int, digestLength);
        const PINVerifier verifier{QByteArray(saltLength, 's'), QByteArray(digestLength, 'd')};
        QVERIFY(!verifier.isWellFormed());
        // The PIN has an acceptable form, so the failure can come only from the verifier. Damaged
        // data is thrown as an error rather than answered with false, which would look like a
        // wrong PIN.
        QCOMPARE(pairingFailureOf([&] { verifier.matches("1234"); }), QString("PIN 校验数据损坏。"));
    }

    void pinOfTheWrongFormCostsNoDerivation()
    {
        // Filler of the right lengths, so that the call is not stopped by the malformed-data
        // error. The answer would be false with or without a derivation; only the time tells them
        // apart, and 200 ms leaves 10 ms for each of the 20 calls.
        const PINVerifier verifier{QByteArray(16, 's'), QByteArray(32, 'd')};
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < 20; ++i)
            QVERIFY(!verifier.matches("12a4"));
        QVERIFY2(timer.elapsed() < 200, "20 refusals took as long as a derivation");
    }

    // The stored digest is compared whole: a change in its first byte, its last byte or
    // its length is a mismatch, and answers take the same path (CRYPTO_memcmp).
    void digestComparison_data()
    {
        QTest::addColumn<QByteArray>("storedDigest");
        QTest::addColumn<bool>("matches");
        const QByteArray salt(16, 'k');
        // "blue sky" is no acceptable PIN, which shows that digestMatches() leaves the form check
        // to its callers. It also answers false for a stored digest of the wrong length, where
        // matches() throws.
        const QByteArray right = PINVerifier::digestOf("blue sky", salt);
        QByteArray firstChanged = right;
        // XOR with a non-zero mask is certain to change the byte, whatever the digest holds.
        firstChanged[0] = char(firstChanged[0] ^ 0x01);
        QByteArray lastChanged = right;
        lastChanged[31] = char(lastChanged[31] ^ 0x80);
        QTest::newRow("same") << right << true;
        QTest::newRow("first byte differs") << firstChanged << false;
        QTest::newRow("last byte differs") << lastChanged << false;
        // This row and the next agree with the right digest in every byte they share, so only the
        // length can reveal the mismatch.
        QTest::newRow("31-byte prefix") << right.left(31) << false;
        QTest::newRow("one byte more") << right + QByteArray(1, '\0') << false;
    }

    void digestComparison()
    {
        QFETCH(QByteArray, storedDigest);
        QFETCH(bool, matches);
        // The salt must be the same sixteen bytes as in the data function, or even the "same" row
        // would fail.
        const PINVerifier verifier{QByteArray(16, 'k'), storedDigest};
        QCOMPARE(verifier.digestMatches("blue sky"), matches);
    }

    void jsonForm()
    {
        const PINVerifier verifier{QByteArray(16, 's'), QByteArray(32, 'd')};
        const QJsonObject json = verifier.toJson().toObject();
        // QJsonObject returns its keys sorted, so this order does not depend on how toJson()
        // inserts them.
        QCOMPARE(json.keys(), (QStringList{"digest", "salt"}));
        QCOMPARE(json.value("salt").toString(), QString::fromLatin1(QByteArray(16, 's').toBase64()));
        QCOMPARE(PINVerifier::fromJson(json), verifier);
        // Both keys are required: each of these two objects lacks one and must be refused, not
        // filled with an empty value.
        QVERIFY_THROWS_EXCEPTION(DecodingError, PINVerifier::fromJson(QJsonObject{{"salt", json.value("salt")}}));
        QVERIFY_THROWS_EXCEPTION(DecodingError, PINVerifier::fromJson(QJsonObject{{"digest", json.value("digest")}}));
    }

    // While the derivation runs on the pool, the GUI thread keeps serving its events.
    void asyncMatchKeepsTheEventLoopRunning()
    {
        const PINVerifier verifier = PINVerifier::make("8642");
        int ticks = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, this, [&ticks] { ++ticks; });
        ticker.start(5);
        QCoro::Task<Awaited<bool>> task = awaitFuture(verifier.matchesAsync("8642"));
        // The derivation must still be under way here. If it had run on this thread, the task
        // would already be finished and the tick count would prove nothing.
        QVERIFY(!task.isReady());
        // waitFor() runs an event loop until the task ends, which is what lets the ticker fire.
        // Five ticks of 5 ms mean that the loop was served for about 25 ms.
        const Awaited<bool> awaited = QCoro::waitFor(task);
        QCOMPARE(awaited.value, std::optional(true));
        // The work is done on a pool thread, but the awaiting coroutine has to resume on the
        // application's thread, where QObjects living there can be used.
        QCOMPARE(awaited.resumeThread, QCoreApplication::instance()->thread());
        QVERIFY2(ticks >= 5, qPrintable(QString("only %1 timer ticks during the derivation").arg(ticks)));
        QCOMPARE(QCoro::waitFor(awaitFuture(verifier.matchesAsync("8643"))).value, std::optional(false));
    }

    // An exception thrown for a refused PIN must cross the future with its text intact and be
    // delivered on the application's thread, as a normal result is.
    void asyncFormsPassFailuresOnUnchanged()
    {
        const Awaited<PINVerifier> refused = QCoro::waitFor(awaitFuture(PINVerifier::validatingAsync("12")));
        QCOMPARE(refused.failure, QString("请输入 4–6 位数字 PIN。"));
        QCOMPARE(refused.resumeThread, QCoreApplication::instance()->thread());
        const Awaited<PINVerifier> made = QCoro::waitFor(awaitFuture(PINVerifier::validatingAsync("1234")));
        QVERIFY(made.failure.isEmpty() && made.value && made.value->matches("1234"));
    }

    // The first two failures are free. From the third on, the wait is 300 s times 2^(n-3), with
    // the exponent held at 20: the 5th gives 300 × 4 = 1200 s, the 23rd reaches 300 × 2^20 =
    // 314572800 s, and the 24th and 1000th stay there. Without the cap the wait would grow without
    // bound.
    void lockoutRule_data()
    {
        QTest::addColumn<qint64>("failure"); // the failure being counted
        QTest::addColumn<double>("wait");    // seconds it locks for; 0: none
        QTest::newRow("1st") << qint64(1) << 0.0;
        QTest::newRow("2nd") << qint64(2) << 0.0;
        QTest::newRow("3rd") << qint64(3) << 300.0;
        QTest::newRow("4th") << qint64(4) << 600.0;
        QTest::newRow("5th") << qint64(5) << 1200.0;
        QTest::newRow("22nd") << qint64(22) << 300.0 * std::pow(2.0, 19);
        QTest::newRow("23rd") << qint64(23) << 300.0 * std::pow(2.0, 20);
        QTest::newRow("24th") << qint64(24) << 300.0 * std::pow(2.0, 20);
        QTest::newRow("1000th") << qint64(1000) << 300.0 * std::pow(2.0, 20);
    }

    void lockoutRule()
    {
        QFETCH(qint64, failure);
        QFETCH(double, wait);
        const Date now(700000000.5);
        // Starts one failure short with no lock in force, so a single recordFailure() reaches the
        // row's count without replaying the ones before it.
        PINAttempts attempts{failure - 1, PINAttempts::distantPast};
        attempts.recordFailure(now);
        QCOMPARE(attempts.failures, failure);
        QCOMPARE(attempts.until, wait == 0 ? PINAttempts::distantPast : now.addingSeconds(wait));
        QCOMPARE(attempts.isLockedOut(now), wait > 0);
        // The end is exclusive: at the very moment stored in until, the lockout is over. For rows
        // without a wait this repeats the check at now.
        QVERIFY(!attempts.isLockedOut(now.addingSeconds(wait)));
    }

    void lockoutMessageNamesTheEnd()
    {
        const PINAttempts attempts{3, Date(700000300)};
        // Three failures are on record, yet at the end time nothing is thrown and the helper
        // returns an empty text. Half a second earlier the same attempts are refused.
        QCOMPARE(pairingFailureOf([&] { attempts.checkLockout(Date(700000300)); }), QString());
        const QString message = pairingFailureOf([&] { attempts.checkLockout(Date(700000299.5)); });
        QVERIFY2(message.startsWith("尝试次数过多，请在 ") && message.endsWith(" 后重试。"), qPrintable(message));
        // The message gives local time, so the expected parts are worked out in the system time
        // zone instead of being written as fixed text.
        const QDateTime end = Date(700000300).toDateTime().toTimeZone(QTimeZone::systemTimeZone());
        QVERIFY2(message.contains(end.toString("HH:mm:ss")), qPrintable(message));
        QVERIFY2(message.contains(QString::number(end.date().year()) + "年"), qPrintable(message));
    }

    void attemptsJson()
    {
        const QJsonObject fresh = PINAttempts().toJson().toObject();
        // A fresh count writes both keys, with a plain number for until even though no lock is
        // set. Reading depends on that, because an object lacking either key is refused.
        QCOMPARE(fresh, (QJsonObject{{"failures", 0}, {"until", -63114076800.0}}));
        const PINAttempts locked{4, Date(700000600.25)};
        QCOMPARE(PINAttempts::fromJson(locked.toJson()), locked);
        QVERIFY_THROWS_EXCEPTION(DecodingError, PINAttempts::fromJson(QJsonObject{{"failures", 1}}));
        QVERIFY_THROWS_EXCEPTION(DecodingError, PINAttempts::fromJson(QJsonObject{{"until", 0}}));
    }
};

KIVORA_REGISTER_TEST(PINVerifierTest)
#include "PINVerifierTest.moc"
