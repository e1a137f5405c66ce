// The parent centre's phone approval on this computer against a real cloud folder, where
// the parents' side answers with the family's own operations: approval, refusal, expiry on
// either clock, cancellation, a changed pairing or entry method, and a journal that cannot
// be written. Every request that was filed ends withdrawn.
#include "Kivora/Pairing/MacPairing.h"
#include "Kivora/ParentAccess/MacAdmin.h"
#include "KivoraCore/FamilyCloud/FamilyPairing.h"
#include "KivoraCore/FamilyCloud/ParentEntryMethod.h"
#include "KivoraCore/FamilyCloud/RecordPayload.h"
#include "KivoraCore/Foundation/OperationCancelled.h"
#include "KivoraPlatform/Clock/Clock.h"
#include "tests/Kivora/ParentAccess/ParentAccessFixture.h"
#include "tests/KivoraCore/FamilyCloud/FamilyActivitySamples.h"
#include "tests/support/FailureMessage.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/TestRegistry.h"

#include <QDeadlineTimer>
#include <QTest>

using namespace kivora;
using namespace kivora::test;

namespace {

/// The outcome of one authorizeByPhone once it ended: empty text for an approval.
struct PhoneOutcome {
    std::shared_ptr<std::optional<QString>> failure = std::make_shared<std::optional<QString>>();
};

QCoro::Task<> keepPhoneOutcome(MacAdmin &admin, QUuid family, CancellationToken cancel,
                               std::shared_ptr<std::optional<QString>> failure)
{
    QString text;
    try {
        QCoro::Task<> asking = admin.authorizeByPhone(family, cancel);
        co_await asking;
    } catch (const OperationCancelled &) {
        text = QStringLiteral("cancelled");
    } catch (const std::exception &error) {
        text = QString::fromUtf8(error.what());
    }
    *failure = text;
}

} // namespace

class PhoneApprovalTest : public QObject {
    Q_OBJECT

    ManualClock m_clock{800000000.0};
    std::unique_ptr<ScopedClock> m_scoped;
    std::unique_ptr<HouseholdCloud> m_cloud;
    std::unique_ptr<ActivityFamily> m_family;
    PairedComputer *m_mac = nullptr;
    std::unique_ptr<ParentAccess> m_access;
    std::unique_ptr<MacPairing> m_pairing;
    std::unique_ptr<MacAdmin> m_admin;
    CancellationToken m_cancel;

    QUuid family() const { return m_family->family(); }

    PhoneOutcome start(std::optional<QUuid> asked = std::nullopt)
    {
        PhoneOutcome outcome;
        keepPhoneOutcome(*m_admin, asked.value_or(family()), m_cancel, outcome.failure);
        return outcome;
    }

    /// The request as the parents see it once it is there and unanswered.
    AdminAccessRequest awaitPending()
    {
        std::optional<AdminAccessRequest> request;
        QDeadlineTimer deadline(15000);
        while (!(request = pending()) && !deadline.hasExpired())
            QTest::qWait(20);
        if (!request)
            qWarning("no request reached the parents");
        return request.value_or(AdminAccessRequest());
    }

    std::optional<AdminAccessRequest> pending()
    {
        return awaitCloud(m_family->parent()->pendingAdminAccessRequest(m_mac->device, m_family->household()));
    }

    /// The stored request record, decoded; none while there is none.
    std::optional<AdminAccessRequest> stored()
    {
        // The parents reach the computer's activity zone as their own.
        const CloudZoneID zone = DeviceZones::activity(m_mac->device, QString::fromLatin1(CloudZoneID::currentUserDefaultName));
        const std::optional<CloudRecord> record = awaitCloud(
            m_family->parent()->record(QStringLiteral("admin-access-request"), zone, m_family->parent()->database(zone)));
        return record ? std::optional(decodeRecordPayload<AdminAccessRequest>(*record)) : std::nullopt;
    }

    void answer(const AdminAccessRequest &request, bool approved)
    {
        awaitCloud(m_family->parent()->answerAdminAccessRequest(request, approved, m_family->household()));
    }

    int approvals() const
    {
        return int(m_access->securityLines().count({QStringLiteral("家长验证通过"), MacAdmin::phoneApprovalDetail}));
    }

    /// Waits up to 15 s for the call to end. The computer reads the clock when it falls
    /// asleep between two looks, which on a loaded machine may come after a row has moved
    /// the clocks: such a sleep would wait for a move that never comes. So the continuous
    /// clock goes on by one poll's 3 s every half second, too little in 15 s to reach a
    /// request's 120 s of life on that clock, and the wall clock is left where the row set it.
    bool awaitEnd(const PhoneOutcome &outcome)
    {
        for (int look = 0; look < 30; ++look) {
            if (QTest::qWaitFor([&outcome] { return outcome.failure->has_value(); }, 500))
                return true;
            m_clock.setContinuousTime(m_clock.continuousTime() + MacAdmin::phonePollSeconds);
        }
        return false;
    }

    void expectEnd(const PhoneOutcome &outcome, const QString &failure)
    {
        QVERIFY(awaitEnd(outcome));
        QCOMPARE(**outcome.failure, failure);
    }

    void expectWithdrawn()
    {
        QTRY_VERIFY_WITH_TIMEOUT(stored() && stored()->withdrawn, 15000);
    }

private slots:
    void init()
    {
        m_scoped = std::make_unique<ScopedClock>(m_clock);
        m_cloud = std::make_unique<HouseholdCloud>();
        m_family = std::make_unique<ActivityFamily>(*m_cloud);
        m_mac = &m_family->addComputer();
        m_mac->side.defaults->set(MacPairing::installationKey, m_mac->device.toString(QUuid::WithoutBraces).toUpper());
        m_pairing = std::make_unique<MacPairing>(MacPairing::Services{m_mac->side.defaults.get(), m_mac->side.container.get()});
        m_access = std::make_unique<ParentAccess>();
        MacAdmin::Services services = m_access->services();
        services.pairing = m_pairing.get();
        m_admin = std::make_unique<MacAdmin>(services);
        ParentEntryMethod::phone(family()).store();
        m_cancel = CancellationToken();
    }

    void cleanup()
    {
        m_admin.reset();
        m_access.reset();
        m_pairing.reset();
        m_family.reset();
        m_cloud.reset();
        m_scoped.reset();
        ParentEntryMethod::pin().store();
    }

    void anApprovalLetsTheParentInOnceAndIsWithdrawn()
    {
        const PhoneOutcome outcome = start();
        const AdminAccessRequest request = awaitPending();
        QCOMPARE(request.family, family());
        QCOMPARE(request.device, m_mac->device);
        QCOMPARE(request.expires, Date::now().addingSeconds(120));
        QTest::qWait(300); // a few looks at the clock: the next poll waits for 3 s to pass
        QVERIFY(!outcome.failure->has_value());
        answer(request, true);
        m_clock.advance(3);
        expectEnd(outcome, QString());
        QCOMPARE(approvals(), 1);
        expectWithdrawn();
        // Withdrawn, the approval counts for no later look.
        QCOMPARE(awaitCloud(m_pairing->service().adminAccessReply(*stored(), awaitCloud(m_pairing->pairedEndpoint()))),
                 std::nullopt);
    }

    void theEndsOfAWaitThatLetNobodyIn_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("failure");
        QTest::newRow("refused") << "refuse" << MacAdmin::phoneRefused;
        QTest::newRow("no answer in 120 s") << "wait" << MacAdmin::phoneExpired;
        QTest::newRow("the wall clock set back, the boot-time clock runs on") << "wall back" << MacAdmin::phoneExpired;
        QTest::newRow("the wall clock passes the expiry") << "wall on" << MacAdmin::phoneExpired;
        QTest::newRow("the card closed during the wait") << "cancel" << "cancelled";
        QTest::newRow("a PIN change began meanwhile") << "epoch" << MacAdmin::phoneApprovalChanged;
        QTest::newRow("the entry method went back to the PIN") << "method" << MacAdmin::phoneApprovalChanged;
    }

    void theEndsOfAWaitThatLetNobodyIn()
    {
        QFETCH(QString, how);
        QFETCH(QString, failure);
        const PhoneOutcome outcome = start();
        const AdminAccessRequest request = awaitPending();
        if (how == u"refuse") {
            answer(request, false);
            m_clock.advance(3);
        } else if (how == u"wait") {
            m_clock.advance(120);
        } else if (how == u"wall back") {
            m_clock.setWallTime(m_clock.wallTime() - 3600);
            m_clock.setContinuousTime(m_clock.continuousTime() + 120);
        } else if (how == u"wall on") {
            // The wall clock jumps past the expiry while the wait sleeps its 3 s.
            m_clock.setWallTime(m_clock.wallTime() + 117);
            m_clock.advance(3);
        } else if (how == u"cancel") {
            QTest::qWait(300);
            m_cancel.cancel();
        } else {
            if (how == u"epoch")
                m_pairing->advancePINEpoch();
            else
                ParentEntryMethod::pin().store();
            answer(request, true);
            m_clock.advance(3);
        }
        expectEnd(outcome, failure);
        QCOMPARE(approvals(), 0);
        expectWithdrawn();
        QCOMPARE(pending(), std::nullopt);
    }

    void anApprovalThatCannotBeJournaledLetsNobodyIn()
    {
        const PhoneOutcome outcome = start();
        const AdminAccessRequest request = awaitPending();
        // The computer looks for the answer once right after filing, without waiting on the
        // clock; an answer that look found would be journaled before the limit below. The
        // look is a read of a local folder: a second is ample even on a loaded machine.
        QTest::qWait(1000);
        answer(request, true);
        {
            // The disk takes no more bytes: the approval line cannot be written.
            const FileSizeLimit full(QFileInfo(ParentAccess::journalPath()).size());
            m_clock.advance(3);
            QVERIFY(awaitEnd(outcome));
        }
        QCOMPARE(**outcome.failure, MacAdmin::journalFailure);
        QCOMPARE(approvals(), 0);
    }

    void aComputerOfAnotherFamilyFilesNoRequest()
    {
        const PhoneOutcome outcome = start(QUuid::createUuid());
        expectEnd(outcome, MacAdmin::otherFamily);
        QCOMPARE(stored(), std::nullopt);
    }

    void anUnpairedComputerFilesNoRequest()
    {
        m_mac->side.defaults->set(MacPairing::installationKey, QUuid::createUuid().toString(QUuid::WithoutBraces));
        m_pairing = std::make_unique<MacPairing>(MacPairing::Services{m_mac->side.defaults.get(), m_mac->side.container.get()});
        MacAdmin::Services services = m_access->services();
        services.pairing = m_pairing.get();
        m_admin = std::make_unique<MacAdmin>(services);
        const PhoneOutcome outcome = start();
        expectEnd(outcome, MacPairing::notPairedText);
        QCOMPARE(stored(), std::nullopt);
    }

    void theCardShowsTheRefusalAndOpensNothing()
    {
        // Through the verification card, as the parent centre's unlock raises it.
        bool completed = false;
        bool verified = false;
        m_access->challenge.requestPhoneApproval(
            PINChallenge::PhoneProof([this](CancellationToken cancel) { return m_admin->authorizeByPhone(family(), cancel); }),
            [&](bool success) {
                completed = true;
                verified = success;
            });
        QVERIFY(m_access->challenge.hasRequest());
        answer(awaitPending(), false);
        m_clock.advance(3);
        QTRY_COMPARE_WITH_TIMEOUT(m_access->challenge.message(), std::optional(MacAdmin::phoneRefused), 15000);
        QVERIFY(!completed);
        m_access->challenge.finish(false);
        QVERIFY(completed);
        QVERIFY(!verified);
    }

    void closingTheCardCancelsTheWaitAndALateAnswerOpensNothing()
    {
        bool verified = false;
        int completions = 0;
        m_access->challenge.requestPhoneApproval(
            PINChallenge::PhoneProof([this](CancellationToken cancel) { return m_admin->authorizeByPhone(family(), cancel); }),
            [&](bool success) {
                ++completions;
                verified = success;
            });
        const AdminAccessRequest request = awaitPending();
        m_access->challenge.finish(false);
        expectWithdrawn();
        // The parent answers the request that is no more: refused, and nothing opens.
        QCOMPARE(pairingFailureOf([&] { answer(request, true); }), QStringLiteral("这条管理申请已结束，请查看最新申请。"));
        m_clock.advance(3);
        QTest::qWait(300);
        QCOMPARE(completions, 1);
        QVERIFY(!verified);
        QCOMPARE(approvals(), 0);
    }
};

KIVORA_REGISTER_TEST(PhoneApprovalTest)
#include "PhoneApprovalTest.moc"
