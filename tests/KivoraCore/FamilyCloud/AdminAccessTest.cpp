// A computer's request for parent access and a parent's answer on a real cloud folder:
// the computer files and withdraws its request in its activity zone, the parents read it
// and answer in its control zone, and an answer counts only for the exact live request.
#include "KivoraCore/FamilyCloud/AdminAccessRequest.h"
#include "KivoraCore/FamilyCloud/ParentEntryMethod.h"
#include "KivoraCore/FamilyCloud/RecordPayload.h"
#include "KivoraCore/Foundation/JsonError.h"
#include "KivoraCore/Foundation/JsonSerialization.h"
#include "KivoraCore/Foundation/OperationCancelled.h"
#include "KivoraCore/Household/InactiveDeviceBinding.h"
#include "KivoraPlatform/Clock/Clock.h"
#include "tests/KivoraCore/FamilyCloud/FamilyActivitySamples.h"
#include "tests/support/FailureMessage.h"
#include "tests/support/TestRegistry.h"

#include <QJsonObject>
#include <QTest>

using namespace kivora;
using namespace kivora::test;

namespace {

// Compared as whole texts, so new wording in the product needs the same change here. `ended` is
// expected through pairingFailureOf, the other two through inactiveBindingOf.
const QString ended = QStringLiteral("这条管理申请已结束，请查看最新申请。");
const QString changedDevice = QStringLiteral("这台电脑的家庭配对已变化。");
const QString changedPairing = QStringLiteral("管理申请或家庭配对已变化，请重新申请。");

} // namespace

// QtTest runs init() before and cleanup() after each test function and each data row, so a case
// starts with a new cloud, household and computer. The helpers sit outside the slots section,
// which keeps QtTest from running them as tests.
class AdminAccessTest : public QObject {
    Q_OBJECT

    ManualClock m_clock{700000000.0};
    std::unique_ptr<ScopedClock> m_scoped;
    std::unique_ptr<HouseholdCloud> m_cloud;
    std::unique_ptr<ActivityFamily> m_family;
    // Not owned: it points into the family's list of computers and is valid from init() until
    // cleanup() destroys the family.
    PairedComputer *m_mac = nullptr;
    // Read once in init(). Tests that later rewrite the zone markers therefore still ask with the
    // pairing as it was before.
    PairedMacEndpoint m_endpoint;

    // Expires 120 seconds after the manual time. Two calls without a clock step must still give
    // different requests, since several tests tell a first from a second that way.
    AdminAccessRequest newRequest() { return AdminAccessRequest::make(m_endpoint, Date::now()); }
    void submit(const AdminAccessRequest &request) { awaitCloud(m_mac->side->submitAdminAccessRequest(request, m_endpoint)); }
    // Three results to keep apart: true or false is the parent's answer, nullopt means no answer
    // that counts. A changed pairing or a replaced request is thrown instead.
    std::optional<bool> reply(const AdminAccessRequest &request)
    {
        return awaitCloud(m_mac->side->adminAccessReply(request, m_endpoint));
    }
    std::optional<AdminAccessRequest> pending()
    {
        return awaitCloud(m_family->parent()->pendingAdminAccessRequest(m_mac->device, m_family->household()));
    }
    // `household` is the parent's local picture of the family. Tests pass an altered copy to check
    // membership without changing the directory in the cloud.
    void answer(const AdminAccessRequest &request, bool approved, std::optional<Household> household = std::nullopt)
    {
        awaitCloud(m_family->parent()->answerAdminAccessRequest(request, approved, household.value_or(m_family->household())));
    }
    // Tries to approve and gives the failure's text. twoParentsAnsweringTogetherWriteOneAnswer
    // relies on the same helper giving an empty text when the call succeeds.
    QString answerFailure(const AdminAccessRequest &request, std::optional<Household> household = std::nullopt)
    {
        return pairingFailureOf([&] { answer(request, true, household); });
    }
    /// The request as the computer's activity zone holds it.
    AdminAccessRequest stored()
    {
        // Goes to the shared database because the zone belongs to the parents' account and is
        // merely shared with the computer.
        const CloudRecord record = awaitCloud(m_mac->side->container().sharedDatabase().fetchRecord(
            CloudRecordID(QStringLiteral("admin-access-request"), m_endpoint.activity)));
        return decodeRecordPayload<AdminAccessRequest>(record);
    }
    // The parents own this zone, so they address it with the current-user default name. The
    // computer reaches its zones under the parents' account name instead.
    CloudZoneID parentControlZone() const
    {
        return DeviceZones::control(m_mac->device, QString::fromLatin1(CloudZoneID::currentUserDefaultName));
    }

private slots:
    void init()
    {
        // Set before anything that may read the time is built. m_clock itself is not put back
        // between cases: after a test that advances 120 seconds the next one starts 120 seconds
        // later, so times must be measured from Date::now(), not from 700000000.
        m_scoped = std::make_unique<ScopedClock>(m_clock);
        m_cloud = std::make_unique<HouseholdCloud>();
        m_family = std::make_unique<ActivityFamily>(*m_cloud);
        m_mac = &m_family->addComputer();
        m_endpoint = *awaitCloud(m_mac->side->pairedEndpoint(m_mac->device));
    }

    void cleanup()
    {
        // The reverse of init(): the family keeps a reference to the cloud, so it has to go first.
        m_family.reset();
        m_cloud.reset();
        m_scoped.reset();
    }

    // The lifetime is half-open: at 119.9 seconds the request is live and its approval counts, at
    // exactly 120 neither holds. Times are passed in, so neither the clock nor the cloud takes
    // part.
    void aRequestLivesExactlyItsLifetime()
    {
        const AdminAccessRequest request = newRequest();
        const AdminAccessReply approval{request, true};
        const Date made = Date::now();
        QVERIFY(request.isLive(made.addingSeconds(119.9)));
        QCOMPARE(request.answer(approval, made.addingSeconds(119.9)), std::optional<bool>(true));
        QVERIFY(!request.isLive(made.addingSeconds(120)));
        QCOMPARE(request.answer(approval, made.addingSeconds(120)), std::nullopt);
        // A refusal is a value of false while a missing reply is nullopt. Folding the two would
        // turn waiting into a refusal.
        QCOMPARE(request.answer(AdminAccessReply{request, false}, made), std::optional<bool>(false));
        QCOMPARE(request.answer(std::nullopt, made), std::nullopt);
    }

    // The numbers select the cases of the switch in the test; 4 takes its default branch.
    void aReplyCountsOnlyForAnExactCopy_data()
    {
        QTest::addColumn<int>("field");
        QTest::newRow("another id") << 0;
        QTest::newRow("another family") << 1;
        QTest::newRow("another computer") << 2;
        QTest::newRow("another expiry") << 3;
        QTest::newRow("withdrawn") << 4;
    }

    // The reply is an approval in all rows, so nullopt can come from nothing but the one changed
    // field.
    void aReplyCountsOnlyForAnExactCopy()
    {
        QFETCH(int, field);
        const AdminAccessRequest request = newRequest();
        AdminAccessRequest copy = request;
        switch (field) {
        case 0: copy.id = QUuid::createUuid(); break;
        case 1: copy.family = QUuid::createUuid(); break;
        case 2: copy.device = QUuid::createUuid(); break;
        // A millisecond is enough to differ, so expiries are compared without tolerance. Near
        // 700000000 neighbouring doubles lie about 0.0000001 apart, so the added 0.001 is not lost
        // in rounding.
        case 3: copy.expires = copy.expires.addingSeconds(0.001); break;
        default: copy.withdrawn = true;
        }
        QCOMPARE(request.answer(AdminAccessReply{copy, true}, Date::now()), std::nullopt);
        // In the cloud: the computer keeps waiting for an answer to its own request.
        submit(request);
        // Saved directly, past the checks of answerAdminAccessRequest, so that a reply to a
        // different request really lies in the zone.
        HouseholdCloud::saveRecord(m_family->parent(), "KVAdminAccessReply", "admin-access-reply", parentControlZone(),
                                   AdminAccessReply{copy, true}.toJson());
        QCOMPARE(reply(request), std::nullopt);
    }

    void theJsonCarriesEveryFieldAndNeedsThemAll()
    {
        const AdminAccessRequest request = newRequest();
        // Goes through text and back, so the keys and values checked are those that survive
        // serialization.
        const QJsonObject json = Json::parse(Json::serialize(request.toJson())).toObject();
        // QJsonObject gives its keys sorted, hence the alphabetical list. A new field fails here
        // until it is added.
        QCOMPARE(json.keys(), (QStringList{"device", "expires", "family", "id", "withdrawn"}));
        QCOMPARE(json.value("id").toString(), request.id.toString(QUuid::WithoutBraces).toUpper());
        QCOMPARE(json.value("expires").toDouble(), request.expires.secondsSinceReferenceDate());
        QCOMPARE(AdminAccessReply::fromJson(AdminAccessReply{request, true}.toJson()), (AdminAccessReply{request, true}));
        // Drops one key at a time, so five objects with four keys each must be refused. No field
        // has a silent default, not even `withdrawn`.
        for (const QString &key : json.keys()) {
            QJsonObject missing = json;
            missing.remove(key);
            QVERIFY_THROWS_EXCEPTION(DecodingError, AdminAccessRequest::fromJson(missing));
        }
        // A reply without `approved` must fail to decode and not read as a refusal.
        QVERIFY_THROWS_EXCEPTION(DecodingError, AdminAccessReply::fromJson(QJsonObject{{"request", json}}));
    }

    void anEntryMethodNeedsExactlyOneKey_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("failure"); // empty: decodes
        QTest::newRow("pin") << QByteArray(R"({"pin":{}})") << "";
        QTest::newRow("phone") << QByteArray(R"({"phone":{"family":"0F3C2B9E-1D6A-4E21-9B7F-2C8D5E4A1B30"}})") << "";
        // Two known keys fail with the same text as none: neither method takes precedence.
        QTest::newRow("both") << QByteArray(R"({"pin":{},"phone":{"family":"0F3C2B9E-1D6A-4E21-9B7F-2C8D5E4A1B30"}})")
                              << "Invalid number of keys found, expected one.";
        QTest::newRow("neither") << QByteArray("{}") << "Invalid number of keys found, expected one.";
    }

    void anEntryMethodNeedsExactlyOneKey()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, failure);
        QString thrown;
        try {
            const ParentEntryMethod method = ParentEntryMethod::fromJson(Json::parse(json));
            // What decodes must also survive being written and read again.
            QCOMPARE(ParentEntryMethod::fromJson(method.toJson()), method);
        } catch (const DecodingError &error) {
            thrown = error.description();
        }
        // The two kinds of row need separate checks: contains() with an empty text is true for any
        // error, so a failed decode would pass as a success.
        QVERIFY2(failure.isEmpty() ? thrown.isEmpty() : thrown.contains(failure), qPrintable(thrown));
    }

    void anApprovalReachesTheComputerOnce()
    {
        awaitCloud(m_family->parent()->ensureAdminAccessSubscription(false));
        const AdminAccessRequest request = newRequest();
        // Asking before anything is filed gives nullopt, not a failure.
        QCOMPARE(reply(request), std::nullopt);
        submit(request);
        QCOMPARE(pending(), std::optional<AdminAccessRequest>(request));
        QCOMPARE(reply(request), std::nullopt);
        answer(request, true);
        QCOMPARE(reply(request), std::optional<bool>(true));
        // Answered: nothing is pending any more, and a second answer is refused.
        QCOMPARE(pending(), std::nullopt);
        // The second attempt must leave the first answer as it was, which the next line confirms.
        QCOMPARE(answerFailure(request), ended);
        QCOMPARE(reply(request), std::optional<bool>(true));
        // Withdrawn after use, the approval no longer counts: the request it answers is no
        // longer the stored one, and the withdrawn request is answered by nothing.
        awaitCloud(m_mac->side->withdrawAdminAccessRequest(request, m_endpoint));
        QVERIFY(stored().withdrawn);
        // The approval still lies in the control zone and matches `request`, but the stored copy
        // now differs in `withdrawn`. That mismatch is thrown and not reported as "no answer yet".
        QCOMPARE(inactiveBindingOf([&] { reply(request); }), changedPairing);
        QCOMPARE(reply(stored()), std::nullopt);
    }

    void aRefusalIsAnAnswer()
    {
        const AdminAccessRequest request = newRequest();
        submit(request);
        answer(request, false);
        QCOMPARE(reply(request), std::optional<bool>(false));
    }

    void anAnswerAfterTheWithdrawalIsRefused()
    {
        const AdminAccessRequest request = newRequest();
        submit(request);
        awaitCloud(m_mac->side->withdrawAdminAccessRequest(request, m_endpoint));
        QCOMPARE(pending(), std::nullopt);
        QCOMPARE(answerFailure(request), ended);
        // Unlike after a used approval, this is nullopt although the stored request is withdrawn
        // too: a stored request that no longer matches is a failure once a matching answer has
        // been found.
        QCOMPARE(reply(request), std::nullopt);
    }

    void aWithdrawalLeavesANewerRequestAndAMissingOneAlone()
    {
        const AdminAccessRequest first = newRequest();
        // Nothing stored yet: nothing to withdraw, no failure.
        awaitCloud(m_mac->side->withdrawAdminAccessRequest(first, m_endpoint));
        submit(first);
        const AdminAccessRequest second = newRequest();
        // The request record has one fixed name in the activity zone, so this replaces the first
        // request.
        submit(second);
        // A late withdrawal must compare with what is stored before it marks anything. Otherwise
        // closing the first request would end the second one.
        awaitCloud(m_mac->side->withdrawAdminAccessRequest(first, m_endpoint));
        QCOMPARE(stored(), second);
        QCOMPARE(pending(), std::optional<AdminAccessRequest>(second));
    }

    void anEarlierRequestsAnswerCountsNotForTheNextOne()
    {
        const AdminAccessRequest first = newRequest();
        submit(first);
        answer(first, true);
        const AdminAccessRequest second = newRequest();
        submit(second);
        // The approval of the first request is still the stored reply here. It names another
        // request, so the second one stays unanswered and pending.
        QCOMPARE(reply(second), std::nullopt);
        QCOMPARE(pending(), std::optional<AdminAccessRequest>(second));
        QCOMPARE(answerFailure(first), ended);
        // Answering replaces the older reply, so an approval left from the first request does not
        // block a refusal of the second.
        answer(second, false);
        QCOMPARE(reply(second), std::optional<bool>(false));
    }

    void anExpiredRequestIsNeitherPendingNorAnswered()
    {
        const AdminAccessRequest request = newRequest();
        submit(request);
        // Leaves a tenth of a second, in which the request can still be seen and answered.
        m_clock.advance(119.9);
        QCOMPARE(pending(), std::optional<AdminAccessRequest>(request));
        answer(request, true);
        QCOMPARE(reply(request), std::optional<bool>(true));
        // Reaches 120 seconds exactly. Even an approval already given and read stops counting, so
        // a computer has to use it within the lifetime.
        m_clock.advance(0.1);
        QCOMPARE(reply(request), std::nullopt);
        QCOMPARE(pending(), std::nullopt);
        QCOMPARE(answerFailure(request), ended);
    }

    void aSubmissionIsRefusedWhenItCannotLive_data()
    {
        QTest::addColumn<int>("fault");
        QTest::newRow("expired") << 0;
        QTest::newRow("withdrawn") << 1;
        QTest::newRow("another family") << 2;
        QTest::newRow("another computer") << 3;
    }

    // Four different reasons give the same message, and pending() then shows that none of these
    // requests reached the parents.
    void aSubmissionIsRefusedWhenItCannotLive()
    {
        QFETCH(int, fault);
        AdminAccessRequest request = newRequest();
        switch (fault) {
        // The request was made before this step, so the time now equals its expiry.
        case 0: m_clock.advance(120); break;
        case 1: request.withdrawn = true; break;
        case 2: request.family = QUuid::createUuid(); break;
        default: request.device = QUuid::createUuid();
        }
        QCOMPARE(pairingFailureOf([&] { submit(request); }), QStringLiteral("管理申请已失效，请重新申请。"));
        QCOMPARE(pending(), std::nullopt);
    }

    // The token is cancelled before the call and the request is otherwise valid, so cancellation
    // alone must stop it before the write.
    void aCancelledSubmissionWritesNothing()
    {
        CancellationToken cancel;
        cancel.cancel();
        QVERIFY_THROWS_EXCEPTION(OperationCancelled,
                                 awaitCloud(m_mac->side->submitAdminAccessRequest(newRequest(), m_endpoint, cancel)));
        QCOMPARE(pending(), std::nullopt);
    }

    void anAnswerFoundAfterThePairingChangedIsRefused()
    {
        const AdminAccessRequest request = newRequest();
        submit(request);
        // Without the marker change below, reply() would return true for this request.
        answer(request, true);
        // Both zones now name another family: the computer is paired elsewhere.
        const QString otherFamily = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        const QString mine = QString::fromLatin1(CloudZoneID::currentUserDefaultName);
        for (const CloudZoneID &zone : {parentControlZone(), DeviceZones::activity(m_mac->device, mine)}) {
            CloudRecord marker = awaitCloud(m_family->parent()->container().privateDatabase().fetchRecord(
                CloudRecordID(QStringLiteral("household"), zone)));
            // Written in upper case, the form in which family ids are compared as text, so the
            // other id is the sole difference.
            marker.setValue(QStringLiteral("familyID"), otherFamily);
            awaitCloud(m_family->parent()->container().privateDatabase().saveRecord(marker));
        }
        QCOMPARE(inactiveBindingOf([&] { reply(request); }), changedPairing);
    }

    void anAnswerFoundForARequestNoLongerStoredIsRefused()
    {
        const AdminAccessRequest request = newRequest();
        submit(request);
        answer(request, true);
        // Another process of this computer replaced the request record meanwhile.
        CloudRecord record = awaitCloud(m_mac->side->container().sharedDatabase().fetchRecord(
            CloudRecordID(QStringLiteral("admin-access-request"), m_endpoint.activity)));
        // Changes the fetched record and not a new one, so the save updates what is stored. The
        // replacement has the same family and computer but another id.
        setRecordPayload(record, newRequest().toJson());
        awaitCloud(m_mac->side->container().sharedDatabase().saveRecord(record));
        QCOMPARE(inactiveBindingOf([&] { reply(request); }), changedPairing);
    }

    void theParentsAnswerOnlyForTheirOwnComputer_data()
    {
        QTest::addColumn<int>("fault");
        QTest::newRow("computer not in the household") << 0;
        QTest::newRow("request of another family") << 1;
        QTest::newRow("control zone names the family in lower case") << 2;
    }

    void theParentsAnswerOnlyForTheirOwnComputer()
    {
        QFETCH(int, fault);
        AdminAccessRequest request = newRequest();
        submit(request);
        Household household = m_family->household();
        if (fault == 0) {
            // Changes the local copy alone. For such a household pendingAdminAccessRequest gives
            // nullopt, while answering is a failure.
            household.devices.clear();
            QCOMPARE(awaitCloud(m_family->parent()->pendingAdminAccessRequest(m_mac->device, household)), std::nullopt);
        } else if (fault == 1) {
            // The stored request stays correct; the copy handed to the answer names the wrong
            // family.
            request.family = QUuid::createUuid();
        } else {
            CloudRecord marker = awaitCloud(m_family->parent()->container().privateDatabase().fetchRecord(
                CloudRecordID(QStringLiteral("household"), parentControlZone())));
            // The same id with other letter case is refused: the marker is compared as text, not
            // parsed as a UUID.
            marker.setValue(QStringLiteral("familyID"), household.id.toString(QUuid::WithoutBraces).toLower());
            awaitCloud(m_family->parent()->container().privateDatabase().saveRecord(marker));
        }
        QCOMPARE(inactiveBindingOf([&] { answer(request, true, household); }), changedDevice);
        QCOMPARE(reply(request), std::nullopt);
    }

    // The saved reply approves but has no `request`. It must not count as an approval, nor look
    // like no reply at all.
    void anUnreadableReplyIsAFailureNotAnAnswer()
    {
        const AdminAccessRequest request = newRequest();
        submit(request);
        HouseholdCloud::saveRecord(m_family->parent(), "KVAdminAccessReply", "admin-access-reply", parentControlZone(),
                                   QJsonObject{{"approved", true}});
        QVERIFY_THROWS_EXCEPTION(DecodingError, reply(request));
        // The parents' side reads the reply as well, to tell whether the request is already
        // answered, so it meets the same failure.
        QVERIFY_THROWS_EXCEPTION(DecodingError, pending());
    }

    void twoParentsAnsweringTogetherWriteOneAnswer()
    {
        const AdminAccessRequest request = newRequest();
        submit(request);
        // Another session of the same parent account, not a second person's account.
        FamilyAccount second = m_cloud->open(m_family->parent().account);
        const Household household = m_family->household();
        // A QCoro task starts when it is called, so both answers are under way before either is
        // awaited.
        QCoro::Task<void> first = m_family->parent()->answerAdminAccessRequest(request, true, household);
        QCoro::Task<void> other = second->answerAdminAccessRequest(request, false, household);
        QString firstFailure = pairingFailureOf([&] { awaitCloud(std::move(first)); });
        QString otherFailure = pairingFailureOf([&] { awaitCloud(std::move(other)); });
        // Which of the two wins is left open. One must succeed and the other must report a
        // failure, so neither is overwritten unnoticed.
        QCOMPARE(int(firstFailure.isEmpty()) + int(otherFailure.isEmpty()), 1);
        // Checks that there is an answer but not which, since that depends on the winner.
        QVERIFY(reply(request).has_value());
    }
};

KIVORA_REGISTER_TEST(AdminAccessTest)
#include "AdminAccessTest.moc"
