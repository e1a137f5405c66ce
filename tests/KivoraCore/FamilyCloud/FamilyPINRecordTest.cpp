// The family's admin PIN record on a real cloud folder: read for a binding, created by the
// first update, replaced only while it is the copy that was read and the binding holds.
#include "KivoraCore/FamilyCloud/FamilyPIN.h"
#include "KivoraCore/FamilyCloud/FamilyRecordBounds.h"
#include "KivoraCore/FamilyCloud/FamilyZone.h"
#include "KivoraCore/Household/LearningSettings.h"
#include "KivoraCore/Foundation/JsonSerialization.h"
#include "KivoraPlatform/Cloud/CloudFaults.h"
#include "tests/KivoraCore/Household/HouseholdCloudFixture.h"
#include "tests/support/FailureMessage.h"
#include "tests/support/TestRegistry.h"

#include <QJsonObject>
#include <QTest>

using namespace kivora;
using namespace kivora::test;

namespace {

// Both texts are compared in full with the text of the failure, so a rewording in the core has to
// be repeated here. This one stands for a stored record that cannot be taken as a PIN, `moved` for
// a copy that no longer matches the cloud.
const QString invalidRecordMessage = QStringLiteral("家庭 PIN 数据无效，请检查 iCloud。");
const QString moved = QStringLiteral("家庭 PIN 已更新，请使用最新 PIN 重试。");

/// Two verifiers, each derived once (a derivation takes a quarter second).
const PINVerifier &firstVerifier()
{
    // The static is derived on the first call and shared by all later ones, so a test can compare
    // what it reads back with the very verifier it wrote.
    static const PINVerifier verifier = PINVerifier::make(QStringLiteral("2468"));
    return verifier;
}

const PINVerifier &secondVerifier()
{
    static const PINVerifier verifier = PINVerifier::make(QStringLiteral("1357"));
    return verifier;
}

} // namespace

// Runs the PIN operations of a parent account against a cloud folder that is set up anew for each
// test. Most tests read a FamilyPIN, pass it back to an update and then look at the outcome,
// either through the core again or at the raw record. Records the core would not write itself are
// planted directly in the private database. Refusals are checked by their text, and a refused
// write is often followed by a look at what is stored.
class FamilyPINRecordTest : public QObject {
    Q_OBJECT

    std::unique_ptr<HouseholdCloud> m_cloud;
    FamilyAccount m_parent;
    Household m_household;

    PINBinding binding() const { return m_household.pinBinding(); }
    FamilyPIN read() { return awaitCloud(m_parent->familyPIN(binding())); }
    void update(const PINVerifier &verifier, const FamilyPIN &pin) { awaitCloud(m_parent->updateFamilyPIN(verifier, pin)); }
    // Fetches the raw record named by the binding's scope without decoding a PIN, so tests can see
    // its type and extra fields, or nullopt when there is none.
    std::optional<CloudRecord> stored()
    {
        return awaitCloud(m_parent->record(binding().scope, binding().zone, m_parent->database(binding().zone)));
    }
    // Saves straight to the private database, past the checks of updateFamilyPIN, so a test can
    // plant a damaged record under the name that read() looks up.
    void store(const QString &type, const QMap<QString, CloudValue> &fields)
    {
        CloudRecord record(type, CloudRecordID(binding().scope, binding().zone));
        for (auto field = fields.cbegin(); field != fields.cend(); ++field)
            record.setValue(field.key(), field.value());
        awaitCloud(m_parent->container().privateDatabase().saveRecord(record));
    }

private slots:
    void init()
    {
        m_cloud = std::make_unique<HouseholdCloud>();
        m_parent = m_cloud->open();
        m_household = HouseholdCloud::createHousehold(m_parent);
    }

    void cleanup()
    {
        // The account is released before the cloud it was opened from.
        m_parent = {};
        m_cloud.reset();
    }

    void theFirstUpdateCreatesTheRecordAndAStaleCopyIsRefused()
    {
        // A missing record is no failure: the result has neither verifier nor tag but still
        // carries the binding, which is all the first update needs.
        const FamilyPIN none = read();
        QCOMPARE(none.verifier, std::nullopt);
        QCOMPARE(none.tag, std::nullopt);
        QCOMPARE(none.binding, binding());
        update(firstVerifier(), none);
        const FamilyPIN first = read();
        QCOMPARE(first.verifier, std::optional(firstVerifier()));
        QVERIFY(first.tag.has_value());
        QCOMPARE(stored()->recordType(), QStringLiteral("KVAdminPIN"));
        // The copy read before the record existed is stale now.
        QCOMPARE(pairingFailureOf([&] { update(secondVerifier(), none); }), moved);
        // `first` carries the tag of the record just created, so this replacement is accepted. It
        // also makes `first` stale, which is why the same copy is refused two lines on.
        update(secondVerifier(), first);
        QCOMPARE(read().verifier, std::optional(secondVerifier()));
        QCOMPARE(pairingFailureOf([&] { update(firstVerifier(), first); }), moved);
    }

    void anUpdateKeepsTheOlderFamilysVerifier()
    {
        const QByteArray legacy = Json::serialize(firstVerifier().toJson());
        store(QStringLiteral("KVAdminPIN"), {{"verifier", legacy}, {"legacyVerifier", legacy}});
        update(secondVerifier(), read());
        // Both fields started with the same bytes; the update may change only "verifier" and must
        // carry this one over unchanged.
        QCOMPARE(stored()->valueAs<QByteArray>("legacyVerifier"), std::optional(legacy));
        QCOMPARE(read().verifier, std::optional(secondVerifier()));
    }

    void aRecordThatHoldsNoWellFormedVerifierIsNoPIN_data()
    {
        QJsonObject shortSalt = firstVerifier().toJson().toObject();
        // 15 bytes encode to exactly 20 Base64 characters without padding, so the text is valid
        // Base64 and only the decoded length is wrong.
        shortSalt.insert("salt", QString::fromLatin1(QByteArray(15, 'x').toBase64()));
        QTest::addColumn<QString>("type");
        QTest::addColumn<QVariant>("verifier"); // invalid: no field
        // The payload is a good verifier here, so the record type alone has to cause the refusal.
        QTest::newRow("another type") << "KVFamily" << QVariant(Json::serialize(firstVerifier().toJson()));
        QTest::newRow("no verifier") << "KVAdminPIN" << QVariant();
        QTest::newRow("verifier as text") << "KVAdminPIN" << QVariant(QString::fromUtf8(Json::serialize(firstVerifier().toJson())));
        QTest::newRow("not a verifier") << "KVAdminPIN" << QVariant(QByteArray(R"({"pin":"2468"})"));
        QTest::newRow("not JSON") << "KVAdminPIN" << QVariant(QByteArray("2468"));
        QTest::newRow("a 15-byte salt") << "KVAdminPIN" << QVariant(Json::serialize(shortSalt));
        // A verifier the decoding alone would take, beyond a bound.
        QJsonObject padded = firstVerifier().toJson().toObject();
        // Each character takes one byte in the JSON, so the payload exceeds 400,000 bytes while
        // the verifier's own fields stay intact.
        padded.insert("note", QString(400000, u'x'));
        QTest::newRow("beyond an inline payload") << "KVAdminPIN" << QVariant(Json::serialize(padded));
        QJsonObject deep = firstVerifier().toJson().toObject();
        QJsonValue nested(1);
        // The loop wraps the number in depth + 1 objects, and the verifier around them adds one
        // more, so the bound is exceeded whether or not the outermost object counts.
        for (int level = 0; level < FamilyRecordBounds::depth + 1; ++level)
            nested = QJsonObject{{"x", nested}};
        deep.insert("note", nested);
        QTest::newRow("nested too deep") << "KVAdminPIN" << QVariant(Json::serialize(deep));
    }

    void aRecordThatHoldsNoWellFormedVerifierIsNoPIN()
    {
        QFETCH(QString, type);
        QFETCH(QVariant, verifier);
        QMap<QString, CloudValue> fields;
        // The type held by the variant decides the field's type: bytes stay bytes, text stays
        // text, and an invalid variant leaves the field out. Calling toByteArray() for every row
        // would turn the text row into a valid one.
        if (verifier.typeId() == QMetaType::QByteArray)
            fields.insert("verifier", verifier.toByteArray());
        else if (verifier.isValid())
            fields.insert("verifier", verifier.toString());
        store(type, fields);
        // A damaged record must fail the read. Returning an empty verifier instead would make it
        // look like a family that has no PIN yet.
        QCOMPARE(pairingFailureOf([&] { read(); }), invalidRecordMessage);
    }

    void aRecordDeletedSinceItWasReadIsNotMadeAgain()
    {
        update(firstVerifier(), read());
        const FamilyPIN first = read();
        awaitCloud(m_parent->container().privateDatabase().modifyRecords(
            {}, {CloudRecordID(binding().scope, binding().zone)}, CloudSavePolicy::IfServerRecordUnchanged, false));
        // `first` still has a tag, so the missing record counts as a change since the read and not
        // as a first creation.
        QCOMPARE(pairingFailureOf([&] { update(secondVerifier(), first); }), moved);
        QCOMPARE(stored(), std::nullopt);
    }

    void aHouseholdThatChangedIsNotWritten()
    {
        const FamilyPIN none = read();
        PINBinding other = binding();
        // Scope and zone stay as they were; only the household differs, and the refusal has its
        // own text, not `moved`.
        other.householdID = QUuid::createUuid();
        QCOMPARE(pairingFailureOf([&] { update(firstVerifier(), FamilyPIN{std::nullopt, std::nullopt, other}); }),
                 QStringLiteral("家庭授权已变化，请刷新。"));
        QCOMPARE(stored(), std::nullopt);
        // The copy with the true binding still works, so the refused attempt left nothing behind
        // that would make it stale.
        update(firstVerifier(), none);
    }

    void theCloudsRefusalsOfTheSave_data()
    {
        // The number selects how the fault is injected in the test below: 0 fails the whole call,
        // 1 fails the one record, 2 leaves out the results.
        QTest::addColumn<int>("fault");
        QTest::addColumn<QString>("failure");
        QTest::newRow("the whole call: changed on the server") << 0 << moved;
        QTest::newRow("the record: changed on the server") << 1 << moved;
        QTest::newRow("no result for the record") << 2 << QStringLiteral("iCloud 尚未确认 PIN 修改，请刷新后重试。");
    }

    void theCloudsRefusalsOfTheSave()
    {
        QFETCH(int, fault);
        QFETCH(QString, failure);
        CloudFaults faults(m_cloud->folder());
        if (fault == 0)
            faults.failNext(CloudOperation::ModifyRecords, CloudErrorCode::ServerRecordChanged);
        else if (fault == 1)
            faults.failRecord(CloudOperation::ModifyRecords, binding().scope, CloudErrorCode::ServerRecordChanged);
        else
            faults.dropResults(CloudOperation::ModifyRecords);
        // read() runs inside the lambda with the fault already set; the fault names ModifyRecords,
        // so it is the save that meets it.
        QCOMPARE(pairingFailureOf([&] { update(firstVerifier(), read()); }), failure);
        faults.clear();
    }

    void anOlderFamilysRecordFollowsItsBindingOnBothSides()
    {
        // The older family paired by its own operations: created for the computer's account,
        // both invitations accepted, the request confirmed and the receipt written.
        FamilyAccount computer = m_cloud->open();
        const QString installation = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        awaitCloud(m_parent->createFamily(QStringLiteral("王家"), QStringLiteral("小明"), QStringLiteral("KV1.") + computer.account,
                                          LearningSettings::make(2, std::nullopt), RewardRules()));
        const FamilyStatus invited = awaitCloud(m_parent->refreshParentStatus());
        for (FamilyZone zone : {FamilyZone::control, FamilyZone::activity})
            awaitCloud(computer->acceptInvitation(invited.links.value(zone)));
        // The order matters: this first refresh places the request under the installation ID, the
        // parents confirm that same ID, and only the refresh after it is expected to hold a PIN
        // binding to dereference.
        awaitCloud(computer->refreshChildStatus(installation, QStringLiteral("书房电脑")));
        awaitCloud(m_parent->confirmMacRequest(installation));
        const PINBinding computerBinding =
            *awaitCloud(computer->refreshChildStatus(installation, QStringLiteral("书房电脑"))).pinBinding;
        const PINBinding parentBinding = *awaitCloud(m_parent->refreshParentStatus()).pinBinding;
        // Each side gets its binding from its own status; equal scopes are what lead both to the
        // same record.
        QCOMPARE(parentBinding.scope, computerBinding.scope);

        // The computer publishes its PIN; the parents replace it with theirs.
        const FamilyPIN none = awaitCloud(computer->familyPIN(computerBinding));
        QCOMPARE(none.verifier, std::nullopt);
        awaitCloud(computer->updateFamilyPIN(firstVerifier(), none));
        const FamilyPIN parents = awaitCloud(m_parent->familyPIN(parentBinding));
        QCOMPARE(parents.verifier, std::optional(firstVerifier()));
        awaitCloud(m_parent->updateFamilyPIN(secondVerifier(), parents));
        QCOMPARE(awaitCloud(computer->familyPIN(computerBinding)).verifier, std::optional(secondVerifier()));

        // A binding of another generation is not the pairing's any more: nothing is written.
        for (FamilyAccount *side : {&computer, &m_parent}) {
            PINBinding stale = side == &computer ? computerBinding : parentBinding;
            // Only the last character changes, so a scope ending in 1 would now end in 7 and no
            // longer match the pairing.
            stale.scope.chop(1);
            stale.scope += QStringLiteral("7");
            QCOMPARE(pairingFailureOf([&] {
                         awaitCloud((*side)->updateFamilyPIN(firstVerifier(), FamilyPIN{std::nullopt, std::nullopt, stale}));
                     }),
                     QStringLiteral("家庭绑定已变化，请刷新。"));
            // Reading under the stale binding does not fail but finds no verifier, which shows
            // that the refused update wrote nothing there.
            QCOMPARE(awaitCloud((*side)->familyPIN(stale)).verifier, std::nullopt);
        }
    }

    void otherCloudFailuresPassThrough()
    {
        // The temporary object ends with this statement, so the test relies on the fault staying
        // with the folder until the next modify call.
        CloudFaults(m_cloud->folder()).failNext(CloudOperation::ModifyRecords, CloudErrorCode::QuotaExceeded);
        // The failure is caught as a CloudError with its code, since a full quota is not turned
        // into one of the pairing texts.
        const std::optional<CloudError> error = cloudFailure(m_parent->updateFamilyPIN(firstVerifier(), read()));
        QVERIFY(error);
        QCOMPARE(error->code(), CloudErrorCode::QuotaExceeded);
        QCOMPARE(stored(), std::nullopt);
    }
};

KIVORA_REGISTER_TEST(FamilyPINRecordTest)
#include "FamilyPINRecordTest.moc"
