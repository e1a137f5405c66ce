// Household invitations accepted on a real cloud folder: a computer's two device
// invitations and the second parent's invitation, each checked before it is accepted.
#include "KivoraCore/Household/DeviceZones.h"
#include "tests/KivoraCore/Household/HouseholdCloudFixture.h"
#include "tests/support/FailureMessage.h"
#include "tests/support/TestRegistry.h"

#include <QTest>

using namespace kivora;
using namespace kivora::test;
using Permission = CloudShareParticipant::Permission;

namespace {

// Invitations are set up from the parent's side, in its own private database, so zone ids use the
// current-user name here. The owner the computer stores is compared with the parent's account, not
// with this name.
const QString placeholderOwner = QString::fromLatin1(CloudZoneID::currentUserDefaultName);

// The kinds of zone a data row can ask for. The first two belong to one installation id; the
// household zone has none.
enum class InvitedZone { control, activity, household };

} // namespace

// Each test lets the parent share a zone with the computer's account, then has the computer accept
// it by URL or by share metadata. The outcome is read in two places: the owner written to the
// computer's defaults and the participant status the cloud reports. A refusal is checked by its
// exact sentence and by the absence of a stored owner.
class HouseholdInvitationTest : public QObject {
    Q_OBJECT

private:
    // Declared before the accounts opened from it, so it is also destroyed after them.
    std::unique_ptr<HouseholdCloud> m_cloud;
    FamilyAccount m_parent;
    FamilyAccount m_computer;
    // Made once for the test object and shared by all rows; that causes no clash because init()
    // makes a new cloud for each row.
    const QUuid m_installation = QUuid::createUuid();

    // The household zone has one fixed name, so `device` is ignored for it and may be a null id.
    CloudZoneID zoneOf(InvitedZone invited, const QUuid &device) const
    {
        switch (invited) {
        case InvitedZone::control:
            return DeviceZones::control(device, placeholderOwner);
        case InvitedZone::activity:
            return DeviceZones::activity(device, placeholderOwner);
        case InvitedZone::household:
            break;
        }
        return CloudZoneID(QStringLiteral("KivoraParents"));
    }

    /// The parent's invitation of `account` to `zone` with `permission`.
    QUrl invite(const CloudZoneID &zone, const QString &account, Permission permission)
    {
        // The zone has to exist before a share of it can be requested.
        awaitCloud(m_parent.container->privateDatabase().saveZone(zone));
        return *awaitCloud(m_parent->zoneShare(zone, {{account, permission}}));
    }

    // Owners are stored per account, under the prefix followed by the account name. An empty
    // result means nothing was written, which the refusal tests rely on.
    std::optional<QString> storedOwner(FamilyAccount &side, const char *prefix)
    {
        return side.defaults->optionalString(QString::fromLatin1(prefix) + side.account);
    }

private slots:
    // Qt Test runs this before every data row, so no acceptance or stored owner carries over from
    // one row to the next.
    void init()
    {
        m_cloud = std::make_unique<HouseholdCloud>();
        m_parent = m_cloud->open();
        m_computer = m_cloud->open();
        awaitCloud(m_computer->accountRecordName());
    }

    // Lets go of the accounts before the cloud that opened them; Qt Test calls this after a failed
    // row too.
    void cleanup()
    {
        m_computer = {};
        m_parent = {};
        m_cloud.reset();
    }

    // A control invitation is accepted with either permission, an activity invitation with
    // read-write; its read-only form is among the refused rows below.
    void computerAcceptsItsOwnInvitations_data()
    {
        QTest::addColumn<InvitedZone>("zone");
        QTest::addColumn<Permission>("permission");
        QTest::newRow("control, read-only") << InvitedZone::control << Permission::ReadOnly;
        QTest::newRow("control, read-write") << InvitedZone::control << Permission::ReadWrite;
        QTest::newRow("activity, read-write") << InvitedZone::activity << Permission::ReadWrite;
    }

    void computerAcceptsItsOwnInvitations()
    {
        QFETCH(InvitedZone, zone);
        QFETCH(Permission, permission);
        const QUrl url = invite(zoneOf(zone, m_installation), m_computer.account, permission);
        awaitCloud(m_computer->acceptHouseholdInvitation(url, false, m_installation));
        QCOMPARE(storedOwner(m_computer, "household.deviceOwner."), m_parent.account);
        // Fetched after the acceptance, so the status is the cloud's own, and the second call
        // below receives metadata already marked as accepted.
        const CloudShareMetadata metadata = awaitCloud(m_computer.container->fetchShareMetadata(url));
        QCOMPARE(metadata.participantStatus, CloudShareParticipant::AcceptanceStatus::Accepted);

        // Already accepted: not accepted again, and the owner is written once more.
        m_computer.defaults->remove("household.deviceOwner." + m_computer.account);
        // The stored owner was removed just before, so finding it again proves that this call
        // wrote it and not the first one.
        awaitCloud(m_computer->acceptHouseholdShare(metadata, false, m_installation));
        QCOMPARE(storedOwner(m_computer, "household.deviceOwner."), m_parent.account);
    }

    // Each row is wrong in a single respect. Read-only control, for example, is accepted for this
    // computer, so the first row can fail only through the other installation id.
    void wrongInvitationsAreRefusedAndNotAccepted_data()
    {
        QTest::addColumn<InvitedZone>("zone");
        QTest::addColumn<bool>("otherComputer");
        QTest::addColumn<Permission>("permission");
        QTest::addColumn<bool>("secondParent");
        QTest::addColumn<QString>("sentence");
        const QString otherMac = QStringLiteral("邀请和这台电脑的安装标识不匹配。");
        QTest::newRow("another computer's zone") << InvitedZone::control << true << Permission::ReadOnly << false << otherMac;
        QTest::newRow("the household invitation") << InvitedZone::household << false << Permission::ReadWrite << false
                                                  << otherMac;
        QTest::newRow("read-only activity") << InvitedZone::activity << false << Permission::ReadOnly << false
                                            << "邀请权限不符。";
        QTest::newRow("second parent given a device invitation")
            << InvitedZone::activity << false << Permission::ReadWrite << true << "请选择第二位家长的邀请。";
        QTest::newRow("read-only second parent") << InvitedZone::household << false << Permission::ReadOnly << true
                                                 << "邀请权限不符。";
    }

    void wrongInvitationsAreRefusedAndNotAccepted()
    {
        QFETCH(InvitedZone, zone);
        QFETCH(bool, otherComputer);
        QFETCH(Permission, permission);
        QFETCH(bool, secondParent);
        QFETCH(QString, sentence);
        const QUrl url =
            invite(zoneOf(zone, otherComputer ? QUuid::createUuid() : m_installation), m_computer.account, permission);
        QCOMPARE(pairingFailureOf([&] { awaitCloud(m_computer->acceptHouseholdInvitation(url, secondParent, m_installation)); }),
                 sentence);
        // The sentence alone would not show whether the share was accepted before the check
        // failed, so the cloud is asked for the status.
        const CloudShareMetadata metadata = awaitCloud(m_computer.container->fetchShareMetadata(url));
        QVERIFY(metadata.participantStatus != CloudShareParticipant::AcceptanceStatus::Accepted);
        QVERIFY(!storedOwner(m_computer, "household.deviceOwner."));
        QVERIFY(!storedOwner(m_computer, "household.parentOwner."));
    }

    // Every row starts from a read-write activity invitation for this computer, which is accepted
    // when left unchanged, and alters one thing.
    void invitationOfAnotherFormIsRefused_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("another container") << "container";
        QTest::newRow("a public share") << "public";
        QTest::newRow("the owner's own entry") << "role";
        QTest::newRow("no owner") << "owner";
        QTest::newRow("no installation id") << "installation";
    }

    void invitationOfAnotherFormIsRefused()
    {
        QFETCH(QString, change);
        const QUrl url = invite(zoneOf(InvitedZone::activity, m_installation), m_computer.account, Permission::ReadWrite);
        // The change is made to a local copy and passed straight to acceptHouseholdShare(),
        // because the call that takes a URL offers no way to hand in altered metadata.
        CloudShareMetadata metadata = awaitCloud(m_computer.container->fetchShareMetadata(url));
        std::optional<QUuid> installation = m_installation;
        if (change == "container")
            metadata.containerIdentifier = QStringLiteral("iCloud.com.example.other");
        else if (change == "public")
            metadata.share.setPublicPermission(Permission::ReadOnly);
        else if (change == "role")
            metadata.participantRole = CloudShareParticipant::Role::Owner;
        else if (change == "owner")
            metadata.ownerUserRecordName.clear();
        else
            installation.reset();
        // Four rows share the permission sentence; only the missing installation id gives the
        // mismatch sentence.
        const QString expected = change == "installation" ? QStringLiteral("邀请和这台电脑的安装标识不匹配。")
                                                          : QStringLiteral("邀请权限不符。");
        QCOMPARE(pairingFailureOf([&] { awaitCloud(m_computer->acceptHouseholdShare(metadata, false, installation)); }),
                 expected);
        QVERIFY(!storedOwner(m_computer, "household.deviceOwner."));
    }

    // The second parent needs no installation id: std::nullopt is accepted here, while the device
    // route refuses it. The owner goes under the parent key and leaves the device key unset.
    void secondParentAcceptsTheHouseholdInvitation()
    {
        const QUrl url = invite(zoneOf(InvitedZone::household, {}), m_computer.account, Permission::ReadWrite);
        awaitCloud(m_computer->acceptHouseholdInvitation(url, true, std::nullopt));
        QCOMPARE(storedOwner(m_computer, "household.parentOwner."), m_parent.account);
        QVERIFY(!storedOwner(m_computer, "household.deviceOwner."));
    }
};

KIVORA_REGISTER_TEST(HouseholdInvitationTest)
#include "HouseholdInvitationTest.moc"
