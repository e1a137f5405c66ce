/*
 * Writes two rows, rewrites them with SQL and checks that reading the events and asking the store
 * whether its wallet is intact lead to the same verdict. The statements run on the ledger's own
 * connection, where `walletSignature` can be called, so a case can pair changed bytes with a
 * matching signature. That separates a change of form, which must be accepted, from a change of
 * content, which must not. A second test holds the text of the seal against Qt's compact JSON,
 * byte for byte.
 */
#include "KivoraCore/Wallet/LedgerSeal.h"
#include "KivoraCore/Wallet/WalletIntegrityFailure.h"
#include "tests/KivoraCore/Wallet/LedgerTestSupport.h"
#include "tests/support/TestRegistry.h"

#include <QJsonDocument>
#include <QJsonObject>

// Opening a wallet reads rows written by the ledger itself quickly and leaves every other
// row to the full check. Rows changed behind the wallet's back, into forms the ledger never
// writes, get the same verdict either way.

using namespace kivora;
using namespace kivora::testing;

namespace {

const QString rowFormsDay = QStringLiteral("2024-03-10");

/// A wallet holding one row of each shape the ledger writes: a plain award, and a parent's
/// command with a note that needs escapes.
void fillRowFormsLedger(LedgerStore &ledger)
{
    ledger.append(ledgerEvent(QStringLiteral("typing_round:A"), WalletEvent::Kind::typing, 3, noonOfMarch(10),
                              rowFormsDay));
    // A quarter of a second past noon, so that the comparison of events also covers a time with a
    // fraction.
    WalletEvent command = ledgerEvent(QStringLiteral("adjustment:B"), WalletEvent::Kind::adjustment, -2,
                                      noonOfMarch(10).addingSeconds(0.25), rowFormsDay, 600);
    command.note = QStringLiteral("家长调整 \"a/b\"\n\\ 🎁");
    command.commandID = QUuid::fromString(QStringLiteral("0E1D2C3B-4A59-4867-9586-A4B3C2D1E0F9"));
    command.generation = 0;
    ledger.append(command);
}

bool ledgerReadsIntact(LedgerStore &ledger)
{
    // Only an integrity failure counts as a verdict. Any other exception, such as an error in the
    // SQL, passes through and fails the test instead of looking like detected damage.
    try {
        ledger.events();
        return true;
    } catch (const WalletIntegrityFailure &) {
        return false;
    }
}

} // namespace

class LedgerRowFormsTest : public QObject {
    Q_OBJECT

private slots:
    void rowsInEveryFormGetTheSameVerdict_data()
    {
        QTest::addColumn<QString>("alteration");
        QTest::addColumn<bool>("intact");

        QTest::newRow("as the ledger wrote them") << QString() << true;
        QTest::newRow("JSON stored as text, the same bytes")
            << QStringLiteral("UPDATE rewardEvent SET data=CAST(data AS TEXT)") << true;
        // SQLite evaluates the right-hand sides of an UPDATE against the old row, so the signature
        // has to repeat the whole expression; `walletSignature(data)` would sign the bytes from
        // before the change.
        QTest::newRow("JSON spaced out and signed again")
            << QStringLiteral("UPDATE rewardEvent SET data=CAST(replace(data,',\"stars\":',', \"stars\": ') AS BLOB),"
                              " signature=walletSignature(CAST(replace(data,',\"stars\":',', \"stars\": ') AS BLOB))")
            << true;
        // Takes `"stars":3` from the end of the object and puts it at the front. The second
        // statement already sees the new bytes, so here it can sign `data` directly.
        QTest::newRow("members reordered and signed again")
            << QStringLiteral("UPDATE rewardEvent SET data=CAST('{\"stars\":3,' || replace(substr(CAST(data AS TEXT),2),"
                              " ',\"stars\":3}','}') AS BLOB) WHERE id='typing_round:A';"
                              "UPDATE rewardEvent SET signature=walletSignature(data) WHERE id='typing_round:A'")
            << true;
        // Turns the award's 3 into 30. The command's -2 does not match the pattern, so a single
        // bad row must be enough to refuse the ledger.
        QTest::newRow("stars raised, signature kept")
            << QStringLiteral("UPDATE rewardEvent SET data=CAST(replace(data,'\"stars\":3','\"stars\":30') AS BLOB)")
            << false;
        QTest::newRow("note changed, signature kept")
            << QStringLiteral("UPDATE rewardEvent SET data=CAST(replace(data,'家长','孩子') AS BLOB)") << false;
        QTest::newRow("signature removed") << QStringLiteral("UPDATE rewardEvent SET signature=NULL") << false;
        QTest::newRow("signature emptied") << QStringLiteral("UPDATE rewardEvent SET signature=x''") << false;
        QTest::newRow("id column as a blob") << QStringLiteral("UPDATE rewardEvent SET id=CAST(id AS BLOB)") << false;
        // `data` and its signature still agree in this case and when the day is moved, so checking
        // the signature alone would miss both.
        QTest::newRow("id column renamed")
            << QStringLiteral("UPDATE rewardEvent SET id='typing_round:Z' WHERE id='typing_round:A'") << false;
        QTest::newRow("row moved to another day") << QStringLiteral("UPDATE rewardEvent SET day='2024-03-11'") << false;
        QTest::newRow("JSON replaced by a number, signed again")
            << QStringLiteral("UPDATE rewardEvent SET data=7, signature=walletSignature(7)") << false;
    }

    void rowsInEveryFormGetTheSameVerdict()
    {
        QFETCH(QString, alteration);
        QFETCH(bool, intact);
        LedgerStore ledger;
        fillRowFormsLedger(ledger);
        // Read before the alteration: an accepted form must give back equal events, not merely
        // avoid an exception.
        const QList<WalletEvent> written = ledger.events();
        QCOMPARE(written.size(), 2);
        // Splitting at every semicolon works only while no statement carries one inside a string
        // literal.
        for (const QString &statement : alteration.split(u';', Qt::SkipEmptyParts))
            ledger.write([&statement](Database &database) { database.execute(statement); });

        QCOMPARE(ledgerReadsIntact(ledger), intact);
        if (intact)
            QCOMPARE(ledger.events(), written);
        // The store's own check is a second way to a verdict and must not differ from that of the
        // read above.
        QCOMPARE(ledger.store().isLocalWalletIntact(), intact);
    }

    void theSealIsWrittenAsItsCompactJson_data()
    {
        QTest::addColumn<qint64>("count");
        QTest::addColumn<bool>("bound");
        QTest::addColumn<QString>("owner");

        QTest::newRow("empty, unbound") << qint64(0) << false << QString();
        QTest::newRow("bound to a file") << qint64(100300) << true << QStringLiteral("A.sqlite");
        // The count is 2^53 - 1, the end of the range in which a double holds every integer
        // exactly.
        QTest::newRow("owner that needs escapes")
            << qint64(9007199254740991) << true << QStringLiteral("孩子/\"b\"\\\n\t\x01 🎁");
        // An empty owner is still an owner: the seal gets a `ledger` member with an empty string,
        // while an unbound seal has no such member.
        QTest::newRow("empty owner") << qint64(1) << true << QString();
    }

    void theSealIsWrittenAsItsCompactJson()
    {
        QFETCH(qint64, count);
        QFETCH(bool, bound);
        QFETCH(QString, owner);
        const std::optional<QString> ledgerOwner = bound ? std::optional<QString>(owner) : std::nullopt;
        LedgerSeal::Digest digest;
        digest.count = count;
        // The first three bytes are F0 F7 FE, which Base64 turns into "8Pf+". From the fourth on
        // the sum exceeds 255 and wraps to a low byte.
        for (qsizetype index = 0; index < digest.codes.size(); ++index)
            digest.codes[index] = char(0xF0 + index * 7); // Base64 with "+" and "/"
        // Three bytes of FB become "+/v7", so both special characters occur in the signature too.
        const QByteArray signature(32, char(0xFB));
        QJsonObject object{{QStringLiteral("count"), count},
                           {QStringLiteral("digest"), QString::fromLatin1(digest.codes.toBase64())},
                           {QStringLiteral("signature"), QString::fromLatin1(signature.toBase64())}};
        // QJsonObject keeps its keys sorted, so `ledger` is printed before `signature` although it
        // is inserted last; the seal's text must follow that order.
        if (ledgerOwner)
            object.insert(QStringLiteral("ledger"), *ledgerOwner);

        const QByteArray text = LedgerSeal::sealText(digest, signature, ledgerOwner);
        QCOMPARE(text, QJsonDocument(object).toJson(QJsonDocument::Compact));
        // Parsing the text back shows that the escapes in the owner and the large count survive,
        // besides the bytes being equal.
        QCOMPARE(QJsonDocument::fromJson(text).object(), object);
    }
};

KIVORA_REGISTER_TEST(LedgerRowFormsTest)

#include "LedgerRowFormsTest.moc"
