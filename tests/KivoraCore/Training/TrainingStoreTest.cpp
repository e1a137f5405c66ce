/*
 * Checks how a training store behaves when it is opened with the right key, a wrong one or none,
 * and with a ledger that is whole, altered or under family rules. Most tests append an event,
 * close the store or change the file from outside, and then look at what the next opening does or
 * throws. The SQL functions the store offers to its queries, the recovery copies and the
 * reconciling with a confirmed report are covered as well.
 */
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Training/TrainingMigrations.h"
#include "KivoraCore/Wallet/RewardState.h"
#include "KivoraCore/Wallet/WalletIntegrityFailure.h"
#include "KivoraCore/Wallet/WalletLedger.h"
#include "KivoraPlatform/Crypto/Crypto.h"
#include "tests/KivoraCore/Training/TrainingTestSupport.h"
#include "tests/support/TestRegistry.h"

using namespace kivora;
using namespace kivora::testing;

namespace {

const QString march10 = QStringLiteral("2024-03-10");

// The default of 3 stars is also the number tamperWithLedger looks for, so the two have to change
// together.
WalletEvent award(const QString &id, qint64 stars = 3)
{
    return ledgerEvent(id, WalletEvent::Kind::typing, stars, noonOfMarch(10), march10);
}

// Writes the event straight to the ledger with the stars it is given, without asking
// grantLearningReward for an amount.
void appendTo(TrainingStore &store, const WalletEvent &event)
{
    store.queue().write([&event](Database &database) { WalletLedger::append(event, database); });
}

// The query has to give a single number, since only one scalar is fetched.
qint64 count(TrainingStore &store, const QString &sql)
{
    return store.queue().read([&sql](Database &database) { return database.fetchScalar<qint64>(sql); });
}

/// A store whose one ledger row had a byte of its data changed behind the store's back.
void tamperWithLedger(const TrainingFile &file)
{
    {
        // The inner block closes the store before the file is altered.
        const auto store = file.open();
        appendTo(*store, award(QStringLiteral("typing_round:A")));
    }
    // Changes the 3 stars in the stored data to 9. The signature still belongs to the old bytes,
    // so the row no longer verifies.
    file.rewriteStoredStars(3, 9);
}

// Returns the message of an Error thrown by fn, or an empty string when nothing is thrown. An
// exception of another type passes through and fails the test, so a result that is not empty also
// proves the type.
template <class Error, class Fn>
QString errorText(Fn &&fn)
{
    try {
        fn();
    } catch (const Error &error) {
        return QString::fromUtf8(error.what());
    }
    return {};
}

} // namespace

class TrainingStoreTest : public QObject {
    Q_OBJECT

private slots:
    void walletSignatureOfEachArgumentKind_data()
    {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<bool>("withKey");
        QTest::addColumn<QByteArray>("expected");
        // The hex digits 616263 are the bytes of abc, so the blob and the text must give the same
        // signature.
        const QByteArray abc = Crypto::hmacSha256(ledgerKey(), "abc");
        QTest::newRow("blob") << "walletSignature(x'616263')" << true << abc;
        QTest::newRow("text as its UTF-8 bytes") << "walletSignature('abc')" << true << abc;
        QTest::newRow("text beyond ASCII") << "walletSignature('家长')" << true
                                           << Crypto::hmacSha256(ledgerKey(), QByteArray("家长"));
        // Text that is not UTF-8 is signed as the string it reads as.
        QTest::newRow("text with a stray byte") << "walletSignature(CAST(x'61ff' AS TEXT))" << true
                                                << Crypto::hmacSha256(ledgerKey(), QByteArray("a\xef\xbf\xbd"));
        // From here on there is nothing to sign, or no key to sign with, and the expected answer
        // is a blob without bytes.
        QTest::newRow("null") << "walletSignature(NULL)" << true << QByteArray();
        QTest::newRow("integer") << "walletSignature(7)" << true << QByteArray();
        QTest::newRow("real") << "walletSignature(1.5)" << true << QByteArray();
        QTest::newRow("no key, blob") << "walletSignature(x'616263')" << false << QByteArray();
        QTest::newRow("no key, text") << "walletSignature('abc')" << false << QByteArray();
    }

    void walletSignatureOfEachArgumentKind()
    {
        QFETCH(QString, expression);
        QFETCH(bool, withKey);
        QFETCH(QByteArray, expected);
        TrainingFile file;
        const auto store = file.open(withKey ? std::optional(ledgerKey()) : std::nullopt);
        const auto [type, value] = store->queue().read([&expression](Database &database) {
            // The type is fetched next to the value because an empty blob and NULL could look
            // alike once read into a QByteArray; typeof tells them apart.
            const Row row = *database.fetchOne("SELECT typeof(" + expression + "), " + expression);
            return std::pair(row.text(0), row.blob(1));
        });
        QCOMPARE(type, QStringLiteral("blob"));
        QCOMPARE(value, expected);
    }

    void familyRequiredAnswersOneOrZero()
    {
        for (const bool required : {true, false}) {
            TrainingFile file;
            const auto store = file.open(ledgerKey(), required);
            QCOMPARE(count(*store, QStringLiteral("SELECT familyRequired()")), required ? 1 : 0);
        }
    }

    void recoveryCopyOnlyForSignedRows()
    {
        for (const bool withKey : {true, false}) {
            TrainingFile file;
            const auto store = file.open(withKey ? std::optional(ledgerKey()) : std::nullopt);
            appendTo(*store, award(QStringLiteral("typing_round:A")));
            // Without a key the signature is an empty blob, not NULL: length gives 0, and the
            // signReward trigger, which rejects only NULL, lets the row in. Such a row gets no
            // recovery copy.
            QCOMPARE(count(*store, "SELECT length(signature) FROM rewardEvent"), withKey ? 32 : 0);
            QCOMPARE(count(*store, "SELECT count(*) FROM walletRecoveryCopy"), withKey ? 1 : 0);
        }
    }

    void reopeningAppliesNoMigrationAgain()
    {
        TrainingFile file;
        file.open().reset();
        // Adds an old-style award after the migrations have run. If the conversion of typingAwards
        // ran a second time, this row would appear in rewardEvent, so the count of 0 below shows
        // that it did not.
        file.executeOutsideStore(
            QStringLiteral("INSERT INTO typingAwards VALUES ('late', '2024-03-10 12:00:00.000', 3, NULL)"));
        const auto store = file.open();
        QCOMPARE(count(*store, "SELECT count(*) FROM kivora_migrations"), 24);
        QCOMPARE(count(*store, "SELECT count(*) FROM rewardEvent"), 0);
    }

    void keyOfTheWrongLengthIsRefused()
    {
        TrainingFile file;
        // The key has 16 bytes instead of 32 and is refused with a PairingFailure, before any
        // question of whether the ledger matches it.
        const QString text = errorText<PairingFailure>([&file] { file.open(QByteArray(16, 'k')); });
        QCOMPARE(text, QStringLiteral("设备账本密钥损坏。"));
    }

    void changedLedgerDataFailsTheOpening()
    {
        TrainingFile file;
        tamperWithLedger(file);
        QCOMPARE(errorText<WalletIntegrityFailure>([&file] { file.open(); }),
                 QStringLiteral("心愿券账本校验失败，请家长核对账本。"));
        // Another device's key does not verify the rows either.
        file.executeOutsideStore("DELETE FROM rewardEvent");
        // The stored seal goes together with the rows, so that the next opening finds an empty
        // ledger with nothing left over from the changed one.
        file.executeOutsideStore("DELETE FROM rewardState WHERE key='ledgerSeal'");
        {
            const auto store = file.open();
            appendTo(*store, award(QStringLiteral("typing_round:B")));
        }
        // This key has the right length, so it gets past the length check and fails only when the
        // stored rows are verified.
        QVERIFY(!errorText<WalletIntegrityFailure>([&file] { file.open(QByteArray(32, 'x')); }).isEmpty());
        // Without a key nothing is checked.
        QVERIFY(file.open(std::nullopt));
    }

    void localCheckMarksTheDamagedWalletAndOpens()
    {
        TrainingFile file;
        tamperWithLedger(file);
        {
            // The last argument asks for the local check. Damage is then recorded in rewardState
            // and the store still opens, where the ordinary opening throws.
            const auto store = file.open(ledgerKey(), false, std::nullopt, true);
            const auto stored = store->queue().read(
                [](Database &database) { return RewardState::readData(RewardState::Key::localWalletDamaged, database); });
            QCOMPARE(stored, std::optional(QByteArray("true")));
            QVERIFY(!store->isLocalWalletIntact());
        }
        // Once marked, the ordinary opening refuses the wallet.
        QVERIFY(!errorText<WalletIntegrityFailure>([&file] { file.open(); }).isEmpty());
    }

    void localCheckOfAnIntactWallet()
    {
        TrainingFile file;
        const auto store = file.open(ledgerKey(), false, std::nullopt, true);
        appendTo(*store, award(QStringLiteral("typing_round:A")));
        QVERIFY(store->isLocalWalletIntact());
        // An intact wallet leaves no row under this key at all, not one that says false.
        QCOMPARE(count(*store, "SELECT count(*) FROM rewardState WHERE key='localWalletDamaged'"), 0);
    }

    void localCheckRefusesAFamilyWallet()
    {
        TrainingFile file;
        const auto store = file.open();
        // Storing family rewards under the policy key turns this into a family wallet, although
        // the store was opened as a local one.
        store->queue().write([](Database &database) {
            AppliedRewards family;
            family.generation = 2;
            RewardState::write(family, RewardState::Key::policy, database);
        });
        // The refusal is an exception and not the answer false, which would mean damage. It comes
        // both from a store that is already open and from a new opening with the local check.
        QCOMPARE(errorText<PairingFailure>([&store] { store->isLocalWalletIntact(); }), QStringLiteral("请选择本机档案。"));
        QCOMPARE(errorText<PairingFailure>([&file] { file.open(ledgerKey(), true, std::nullopt, true); }),
                 QStringLiteral("请选择本机档案。"));
    }

    void openingWithAConfirmedWalletReconcilesIt()
    {
        TrainingFile file;
        {
            const auto store = file.open();
            appendTo(*store, award(QStringLiteral("typing_round:local"), 2));
        }
        RewardReport confirmed;
        confirmed.events = {award(QStringLiteral("typing_round:family"), 4)};
        // Without a key the report is not applied.
        file.open(std::nullopt, true, confirmed).reset();
        const auto store = file.open(ledgerKey(), true, confirmed);
        const QList<WalletEvent> events =
            store->queue().read([](Database &database) { return WalletLedger::events(database); });
        // The local award stays first, the confirmed event follows unchanged, and reconciling adds
        // an entry of its own whose id starts with wallet_check:.
        QCOMPARE(events.size(), 3);
        QCOMPARE(events.at(0).id, QStringLiteral("typing_round:local"));
        QCOMPARE(events.at(1), confirmed.events.at(0));
        QVERIFY(events.at(2).id.startsWith(QStringLiteral("wallet_check:")));
    }

    void appliedRulesAndWish()
    {
        TrainingFile file;
        const auto store = file.open();
        // A store that was given no rules answers with the defaults.
        QCOMPARE(store->appliedRules(), RewardRules());
        const QUuid gift = QUuid::createUuid();
        store->setWish(gift);
        // Reads the wish back from the stored state by its key, so the test sees what setWish
        // wrote and not a value kept in memory.
        const auto wish =
            store->queue().read([](Database &database) { return RewardState::read<QUuid>("wish", database); });
        QCOMPARE(wish, std::optional(gift));
    }
};

KIVORA_REGISTER_TEST(TrainingStoreTest)
#include "TrainingStoreTest.moc"
