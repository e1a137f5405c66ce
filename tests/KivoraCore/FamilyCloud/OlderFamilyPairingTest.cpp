// The older single-child family on a real cloud folder: the parents create it and invite
// the child's computer, the computer accepts the two invitations, files its request, the
// parents confirm it and the computer answers with its receipt. Each stage's status on
// both sides, the refusals with their sentences, and the faults of the cloud on the way.
#include "KivoraCore/FamilyCloud/FamilyPairing.h"
#include "KivoraCore/Foundation/JsonSerialization.h"
#include "KivoraCore/Household/DeviceZones.h"
#include "KivoraPlatform/Cloud/CloudError.h"
#include "KivoraPlatform/Cloud/CloudFaults.h"
#include "KivoraPlatform/Defaults/UserDefaults.h"
#include "tests/KivoraCore/Household/HouseholdCloudFixture.h"
#include "tests/support/FailureMessage.h"
#include "tests/support/TestRegistry.h"

#include <QTest>

using namespace kivora;
using namespace kivora::test;

namespace {

// The computer gives this name in its request, and the parents' side is expected to show the same
// text.
const QString olderMacName = QStringLiteral("书房电脑");

// The default owner suits the account that owns the zone. For the computer's view of the parents'
// zones the parents' account has to be passed, or the id points into the computer's own database.
CloudZoneID olderZone(FamilyZone zone, const QString &owner = QString::fromLatin1(CloudZoneID::currentUserDefaultName))
{
    return CloudZoneID(FamilyZones::rawValue(zone), owner);
}

// One text form for each id, upper case without braces. The tests build record names such as
// "request-<installation>" from it and compare them as text.
QString newInstallationText()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

/// A parents' account and a child's computer on its own account, on one cloud folder.
struct OlderFamily {
    // Declared before the accounts, which are opened from it during initialisation.
    HouseholdCloud cloud;
    FamilyAccount parents = cloud.open();
    FamilyAccount computer = cloud.open();
    // Not constant, so a test can put in a new id and have the same account appear as another
    // computer.
    QString installation = newInstallationText();

    // Without a code the family is made for the parents' own account, and no shares are needed.
    // The grade is 2, which a later test reads back.
    void create(std::optional<QString> code)
    {
        awaitCloud(parents->createFamily(QStringLiteral("王家"), QStringLiteral("小明"), code, LearningSettings::make(2, std::nullopt),
                                         RewardRules()));
    }
    void createForComputer() { create(QStringLiteral("KV1.") + computer.account); }

    FamilyStatus parentStatus() { return awaitCloud(parents->refreshParentStatus()); }
    // Refreshing is more than reading: once both invitations are accepted it files the request,
    // and after the confirmation it writes the receipt. `side` names another device to refresh in
    // place of the computer.
    FamilyStatus childStatus(FamilyAccount *side = nullptr)
    {
        return awaitCloud((side ? *side : computer)->refreshChildStatus(installation, olderMacName));
    }
    // Runs a refresh that is expected to be refused and returns the sentence of the refusal.
    QString childFailure()
    {
        return pairingFailureOf([&] { childStatus(); });
    }

    // Reads the parents' status anew, so the link is the current one; it is an empty URL if the
    // status offers none for the zone.
    QUrl link(FamilyZone zone)
    {
        const FamilyStatus status = parentStatus();
        return status.links.value(zone);
    }
    void join(FamilyZone zone) { awaitCloud(computer->acceptInvitation(link(zone))); }
    void joinBoth()
    {
        join(FamilyZone::control);
        join(FamilyZone::activity);
    }
    /// Created, invited, accepted and requested: waiting for the parents' confirmation.
    void requestPairing()
    {
        createForComputer();
        joinBoth();
        // The refresh inside this check is what files the request, so the line is a step of the
        // set-up and not a mere test.
        QCOMPARE(childStatus().message, QStringLiteral("已提交请求，等待家长确认"));
    }

    // For records that are known to exist, since the result is dereferenced. Tests that expect a
    // record to be missing ask record() themselves and look at the optional.
    CloudRecord parentRecord(FamilyZone zone, const QString &name)
    {
        return *awaitCloud(parents->record(name, olderZone(zone), parents.container->privateDatabase()));
    }
    CloudRecord saveParentRecord(CloudRecord record) { return awaitCloud(parents.container->privateDatabase().saveRecord(record)); }
    // Reads the record, changes one field and saves it, so the save carries the current change tag
    // and leaves the other fields alone.
    void setFamilyField(FamilyZone zone, const QString &key, const CloudValue &value)
    {
        CloudRecord family = parentRecord(zone, QStringLiteral("family"));
        family.setValue(key, value);
        saveParentRecord(family);
    }
    // The share of a whole zone is itself a record in that zone under a fixed name. Read this way
    // it brings its change tag, so it can be changed and saved back.
    CloudShare parentShare(FamilyZone zone)
    {
        return *CloudShare::fromRecord(parentRecord(zone, QString::fromLatin1(CloudShare::zoneWideShareRecordName)));
    }
};

// A test that needs a cloud makes its own OlderFamily, so accepted zones, injected faults and
// records do not carry over from one test or row to the next.
class OlderFamilyPairingTest : public QObject {
    Q_OBJECT

private slots:
    // --- Creation and invitation ---------------------------------------------------------

    void creationRefusesBadInput_data()
    {
        QTest::addColumn<qint64>("grade");
        QTest::addColumn<bool>("badRules");
        QTest::addColumn<QString>("code"); // "<child>" stands for the computer's account, "<parent>" for the parents'
        QTest::addColumn<QString>("familyName");
        QTest::addColumn<QString>("failure");
        // 0 and 7 are the values next to the allowed grades 1 to 6.
        QTest::newRow("grade 0") << qint64(0) << false << "KV1.<child>" << "王家" << "请选择小学一年级至六年级。";
        QTest::newRow("grade 7") << qint64(7) << false << "KV1.<child>" << "王家" << "请选择小学一年级至六年级。";
        QTest::newRow("rules out of range") << qint64(3) << true << "KV1.<child>" << "王家"
                                            << "请检查家庭时区、观看时段、站点、心愿券张数和礼品库存。";
        // Once the white space is gone the prefix stands alone, so the text is known as a receive
        // code but names no account.
        QTest::newRow("receive code without account") << qint64(3) << false << " KV1.\n" << "王家" << "请从 Mac 重新复制完整的接收码。";
        // The prefix is matched with its case, so this text is looked up as an address, which
        // finds nobody.
        QTest::newRow("lower-case prefix is an address") << qint64(3) << false << "kv1.<child>" << "王家" << "未能找到 Mac 的 iCloud 账户。";
        QTest::newRow("address of no account") << qint64(3) << false << "nobody@example.com" << "王家" << "未能找到 Mac 的 iCloud 账户。";
        // The part between the prefix and the account has to be a UUID in this form of the code.
        QTest::newRow("device code incomplete") << qint64(3) << false << "KV2.not-a-uuid.<child>" << "王家"
                                                << "请从电脑的「家庭配对」复制完整的本机设备码。";
        QTest::newRow("parents' own account") << qint64(3) << false << "KV1.<parent>" << "王家"
                                              << "孩子账户与家长账户相同，请使用孩子自己的 Apple ID。";
        QTest::newRow("empty family name") << qint64(3) << false << "KV1.<child>" << "" << "请填写家庭名称和孩子昵称。";
    }

    void creationRefusesBadInput()
    {
        QFETCH(qint64, grade);
        QFETCH(bool, badRules);
        QFETCH(QString, code);
        QFETCH(QString, familyName);
        QFETCH(QString, failure);
        OlderFamily family;
        RewardRules rules;
        // Negative minutes put the rules out of range while the other arguments stay valid.
        if (badRules)
            rules.weekdayMinutes = -5;
        // The account names exist only once the family's accounts are open, so the rows carry
        // placeholders that are filled in here.
        code.replace(QStringLiteral("<child>"), family.computer.account).replace(QStringLiteral("<parent>"), family.parents.account);
        QCOMPARE(pairingFailureOf([&] {
                     awaitCloud(family.parents->createFamily(familyName, QStringLiteral("小明"), code,
                                                             LearningSettings::make(grade, std::nullopt), rules));
                 }),
                 failure);
        // Nothing was made.
        QCOMPARE(family.parentStatus().message, QStringLiteral("创建家庭后，即可邀请孩子的 Mac。"));
    }

    void creationTakesEveryFormOfTheComputersCode_data()
    {
        QTest::addColumn<QString>("code");
        QTest::newRow("receive code with white space") << " KV1.<child>\n";
        QTest::newRow("device code") << "KV2.<installation>.<child>";
        QTest::newRow("e-mail address") << "child@example.com";
    }

    void creationTakesEveryFormOfTheComputersCode()
    {
        QFETCH(QString, code);
        OlderFamily family;
        // Gives the computer's account the address that the e-mail row uses. It has to be set
        // before the family is created, because the lookup happens then.
        awaitCloud(family.computer.container->setEmailAddress(QStringLiteral("child@example.com")));
        code.replace(QStringLiteral("<child>"), family.computer.account).replace(QStringLiteral("<installation>"), family.installation);
        family.create(code);
        const CloudRecord master = family.parentRecord(FamilyZone::control, QStringLiteral("family"));
        // Whatever form the code had, the family record holds the account name that it leads to.
        QCOMPARE(master.valueAs<QString>(QStringLiteral("childAccount")), family.computer.account);
        QCOMPARE(master.valueAs<QString>(QStringLiteral("familyName")), QStringLiteral("王家"));
        // The first learning settings are stored as JSON bytes in the family record; 2 is the
        // grade that create() passes.
        QCOMPARE(LearningSettings::fromJson(Json::parse(*master.valueAs<QByteArray>(QStringLiteral("initialLearning")))).grade,
                 qint64(2));
        QVERIFY(FamilyPairing::readableFamilyIdentity(master));
        // The activity zone holds a copy of the ids, and both shares invite the child.
        QCOMPARE(FamilyPairing::readFamilyIdentity(family.parentRecord(FamilyZone::activity, QStringLiteral("family"))),
                 FamilyPairing::readFamilyIdentity(master));
        for (FamilyZone zone : FamilyZones::allCases) {
            const CloudShare share = family.parentShare(zone);
            QVERIFY(FamilyPairing::isShareReady(share, zone, family.computer.account));
            QCOMPARE(share.title(), QStringLiteral("Kivora · ") + FamilyZones::title(zone));
        }
        const FamilyStatus status = family.parentStatus();
        // The links exist as soon as the shares are ready, while the count follows what the
        // computer has accepted, so it starts at 0 of 2.
        QCOMPARE(status.message, QStringLiteral("Mac 已接受 0/2 份邀请，等待两份共享都生效。"));
        QCOMPARE(status.links.size(), 2);
        QVERIFY(!status.sameAccount);
    }

    void creatingAgainKeepsTheFamilyAndOnlyInvites()
    {
        OlderFamily family;
        family.createForComputer();
        const CloudRecord first = family.parentRecord(FamilyZone::control, QStringLiteral("family"));
        // Taken before the second call, so that an unneeded save of the share would show as a
        // changed tag.
        const QString shareTag = family.parentShare(FamilyZone::control).record().recordChangeTag();
        awaitCloud(family.parents->createFamily(QStringLiteral("李家"), QStringLiteral("小红"), QStringLiteral("KV1.") + family.computer.account,
                                                LearningSettings::make(5, std::nullopt), RewardRules()));
        // The second call brought other names and another grade. The unchanged tag shows that the
        // stored family was not saved again, so none of them was taken over.
        QCOMPARE(family.parentRecord(FamilyZone::control, QStringLiteral("family")).recordChangeTag(), first.recordChangeTag());
        // A share that is ready is not saved again.
        QCOMPARE(family.parentShare(FamilyZone::control).record().recordChangeTag(), shareTag);
        // A code for another account is refused, since the existing family is tied to the first
        // child's account.
        QCOMPARE(pairingFailureOf([&] { family.create(QStringLiteral("KV1._someoneelse")); }),
                 QStringLiteral("已有家庭，请使用原来的孩子账户。"));
    }

    void sameAccountFamilyHasNoShares()
    {
        OlderFamily family;
        family.create(std::nullopt);
        // With no separate child account the record names the parents' own account, and that
        // equality is what marks the family as one on a single account.
        QCOMPARE(family.parentRecord(FamilyZone::control, QStringLiteral("family")).valueAs<QString>(QStringLiteral("childAccount")),
                 family.parents.account);
        // Both sides use the same private database here, so no share is made and the status has no
        // links.
        QVERIFY(!awaitCloud(family.parents->record(QString::fromLatin1(CloudShare::zoneWideShareRecordName),
                                                   olderZone(FamilyZone::control), family.parents.container->privateDatabase())));
        const FamilyStatus status = family.parentStatus();
        QCOMPARE(status.message, QStringLiteral("请在同一 iCloud 账户的 Mac 上打开「家庭配对」并刷新。"));
        QVERIFY(status.sameAccount);
        QVERIFY(status.links.isEmpty());
    }

    void invitationRefusesWhatItMustNotChange()
    {
        OlderFamily family;
        // An invitation needs the family record, so this is checked before there is one.
        QCOMPARE(pairingFailureOf([&] { awaitCloud(family.parents->inviteMac()); }), QStringLiteral("请先创建家庭。"));
        family.createForComputer();

        // A third user on a share: refused, and the share stays as it was.
        FamilyAccount stranger = family.cloud.open();
        awaitCloud(stranger->receiveCode());
        CloudShare share = family.parentShare(FamilyZone::activity);
        CloudShareParticipant extra = awaitCloud(family.parents.container->fetchShareParticipantForUser(stranger.account));
        share.addParticipant(extra);
        family.saveParentRecord(share.record());
        // Read after the stranger was saved, so the comparison below looks at the refused
        // invitation alone.
        const QString tag = family.parentShare(FamilyZone::activity).record().recordChangeTag();
        QCOMPARE(pairingFailureOf([&] { awaitCloud(family.parents->inviteMac()); }),
                 QStringLiteral("共享区含有其他参与者，请先核对共享权限。"));
        QCOMPARE(family.parentShare(FamilyZone::activity).record().recordChangeTag(), tag);
        // Both shares exist, yet one with an extra participant does not count as ready.
        QCOMPARE(family.parentStatus().message, QStringLiteral("邀请尚未准备完成，请继续生成邀请。"));

        // The activity zone's copy of another child.
        family.setFamilyField(FamilyZone::activity, QStringLiteral("childID"), newInstallationText());
        // The stranger is still on the activity share at this point, so getting this sentence
        // shows that the ids of the two zones are compared before the participants.
        QCOMPARE(pairingFailureOf([&] { awaitCloud(family.parents->inviteMac()); }), QStringLiteral("两个共享区的家庭信息不一致。"));
    }

    // Creation is made of several saves and can stop between them. The test breaks it at a share
    // and checks that inviteMac() carries on from the records already there.
    void invitationCompletesWhatAFailureLeftUndone()
    {
        OlderFamily family;
        // The first share's save is refused: the family records stay made.
        CloudFaults(family.cloud.folder()).failRecord(CloudOperation::ModifyRecords, QString::fromLatin1(CloudShare::zoneWideShareRecordName),
                                                      CloudErrorCode::ZoneBusy, 5.0, 1, family.parents.account);
        QVERIFY(cloudFailure(family.parents->createFamily(QStringLiteral("王家"), QStringLiteral("小明"),
                                                          QStringLiteral("KV1.") + family.computer.account,
                                                          LearningSettings::make(2, std::nullopt), RewardRules())));
        // The family is already known, so the parents are told to go on with the invitation and
        // not to create a family again.
        QCOMPARE(family.parentStatus().message, QStringLiteral("邀请尚未准备完成，请继续生成邀请。"));
        // The injected fault was good for one save, so this call gets through and makes what was
        // missing.
        awaitCloud(family.parents->inviteMac());
        QCOMPARE(family.parentStatus().message, QStringLiteral("Mac 已接受 0/2 份邀请，等待两份共享都生效。"));
    }

    // --- Acceptance on the computer ------------------------------------------------------

    void acceptanceRefusesInvitationsOfTheWrongForm_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("failure");
        // The first five rows share this sentence; the last two concern who sent the invitation
        // and have their own.
        const QString form = QStringLiteral("这份邀请与孩子账户或 Kivora 共享区权限不符。");
        QTest::newRow("other container") << "container" << form;
        QTest::newRow("other zone") << "zone" << form;
        QTest::newRow("public") << "public" << form;
        QTest::newRow("owner role") << "role" << form;
        QTest::newRow("read-write control") << "permission" << form;
        QTest::newRow("no owner") << "no owner" << "邀请须来自另一位 iCloud 用户。";
        QTest::newRow("own invitation") << "own" << "邀请须来自另一位 iCloud 用户。";
    }

    void acceptanceRefusesInvitationsOfTheWrongForm()
    {
        QFETCH(QString, change);
        QFETCH(QString, failure);
        OlderFamily family;
        family.createForComputer();
        // Starts from the real metadata of a valid invitation and spoils one property, so the
        // refusal can be traced to that property.
        CloudShareMetadata metadata = awaitCloud(family.computer.container->fetchShareMetadata(family.link(FamilyZone::control)));
        CloudShare share = metadata.share;
        if (change == u"container") {
            metadata.containerIdentifier = QStringLiteral("iCloud.com.example.other");
        } else if (change == u"zone") {
            const QUuid device = QUuid::createUuid();
            HouseholdCloud::makeDeviceZones(family.parents, device, QUuid::createUuid());
            const FamilyPairing::Allowed allowed{{family.computer.account, CloudShareParticipant::Permission::ReadOnly}};
            // This is a real share that gives the computer read-only access, just as the control
            // invitation does. Its zone, which belongs to a device, is what makes it wrong here.
            const QUrl url = *awaitCloud(family.parents->zoneShare(DeviceZones::control(device, QString::fromLatin1(CloudZoneID::currentUserDefaultName)), allowed));
            metadata = awaitCloud(family.computer.container->fetchShareMetadata(url));
        } else if (change == u"public") {
            share.setPublicPermission(CloudShareParticipant::Permission::ReadOnly);
            // `share` is a copy, so the change has to be put back into the metadata.
            metadata.share = share;
        } else if (change == u"role") {
            metadata.participantRole = CloudShareParticipant::Role::Owner;
        } else if (change == u"permission") {
            metadata.participantPermission = CloudShareParticipant::Permission::ReadWrite;
        } else if (change == u"no owner") {
            metadata.ownerUserRecordName.clear();
        } else if (change == u"own") {
            // The invitation now seems to come from the very account that accepts it.
            metadata.ownerUserRecordName = family.computer.account;
        }
        QCOMPARE(pairingFailureOf([&] { awaitCloud(family.computer->accept(metadata)); }), failure);
        // Nothing was accepted or remembered.
        QVERIFY(awaitCloud(family.computer->acceptedZones(family.computer.account)).isEmpty());
        // The status is that of a computer that has not accepted anything, so the refusal left no
        // half-finished state behind.
        QCOMPARE(family.childStatus().message, QStringLiteral("同一 iCloud 账户请先在家长手机创建家庭；不同账户请接受家长的两份邀请。"));
    }

    void acceptanceKeepsToOneParent()
    {
        OlderFamily family;
        family.createForComputer();
        family.join(FamilyZone::control);
        // The remembered owners are kept under a key for each account, so another account on the
        // same computer starts with none.
        const QString key = QStringLiteral("familyPairing.acceptedZones.") + family.computer.account;
        const QVariantMap remembered = family.computer.defaults->dictionary(key);
        // The entry maps the zone's name to the account that shared it, which is what the next
        // invitation is compared with.
        QCOMPARE(remembered, (QVariantMap{{QStringLiteral("FamilyControl"), family.parents.account}}));
        // The same invitation again: no second acceptance, nothing changes.
        CloudFaults(family.cloud.folder()).failNext(CloudOperation::AcceptShare, CloudErrorCode::NetworkFailure);
        // An acceptance sent to the cloud would run into the fault set above, so a join that
        // succeeds shows that no such call was made.
        family.join(FamilyZone::control);
        QCOMPARE(family.computer.defaults->dictionary(key), remembered);
        // The fault was not used up and would otherwise strike a later acceptance.
        CloudFaults(family.cloud.folder()).clear();

        // Another parent's family: refused before anything is accepted.
        FamilyAccount otherParents = family.cloud.open();
        awaitCloud(otherParents->createFamily(QStringLiteral("李家"), QStringLiteral("小红"), QStringLiteral("KV1.") + family.computer.account,
                                              LearningSettings::make(1, std::nullopt), RewardRules()));
        // The other parents' activity invitation fits the zone still open on this computer, so the
        // owner is the one thing that speaks against it.
        const QUrl otherLink = awaitCloud(otherParents->refreshParentStatus()).links.value(FamilyZone::activity);
        QCOMPARE(pairingFailureOf([&] { awaitCloud(family.computer->acceptInvitation(otherLink)); }),
                 QStringLiteral("两份邀请必须来自同一位家长。"));
        // Asked from the cloud again: the invitation is still pending, so the refusal came before
        // the platform was told to accept.
        QCOMPARE(awaitCloud(family.computer.container->fetchShareMetadata(otherLink)).participantStatus,
                 CloudShareParticipant::AcceptanceStatus::Pending);
        QCOMPARE(family.computer.defaults->dictionary(key), remembered);
    }

    void aFailedAcceptanceRemembersNothing()
    {
        OlderFamily family;
        family.createForComputer();
        CloudFaults(family.cloud.folder()).failNext(CloudOperation::AcceptShare, CloudErrorCode::NetworkFailure);
        const std::optional<CloudError> failure = cloudFailure(family.computer->acceptInvitation(family.link(FamilyZone::control)));
        QVERIFY(failure);
        QCOMPARE(failure->code(), CloudErrorCode::NetworkFailure);
        // The owner is stored after the cloud has accepted. If it were stored first, a failed call
        // would leave the computer tied to a parent whose share it does not have.
        QVERIFY(family.computer.defaults->object(QStringLiteral("familyPairing.acceptedZones.") + family.computer.account).isNull());
    }

    void acceptedZonesReadTheRememberedOwnersFirst_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QStringList>("zones"); // "<zone name>@<owner>"; "@shared" asks the shared database
        QTest::newRow("control and another key")
            << QVariant(QVariantMap{{"FamilyControl", "_ownerA"}, {"KivoraParents", "_ownerB"}}) << QStringList{"FamilyControl@_ownerA"};
        // A dictionary of texts counts as an answer even when it names neither family zone, so the
        // list is empty and the cloud is not asked.
        QTest::newRow("only other keys: no cloud query") << QVariant(QVariantMap{{"KivoraParents", "_ownerB"}}) << QStringList{};
        // A value of the wrong type makes the whole entry unusable, and the zones are then looked
        // up in the cloud.
        QTest::newRow("not texts: the shared database") << QVariant(QVariantMap{{"FamilyControl", 3}}) << QStringList{"@shared"};
        QTest::newRow("not a dictionary: the shared database") << QVariant(QStringLiteral("FamilyControl")) << QStringList{"@shared"};
    }

    void acceptedZonesReadTheRememberedOwnersFirst()
    {
        QFETCH(QVariant, stored);
        QFETCH(QStringList, zones);
        OlderFamily family;
        family.createForComputer();
        // The computer accepted the control zone without remembering it.
        HouseholdCloud::accept(family.computer, family.link(FamilyZone::control));
        // The fixture accepted the share on the platform directly, so this line alone decides what
        // the computer remembers.
        family.computer.defaults->set(QStringLiteral("familyPairing.acceptedZones.") + family.computer.account, stored);
        const bool shared = zones == QStringList{"@shared"};
        // For the rows that must do without a query, the query is set to fail. If it were made
        // after all, the test would get an error in place of the list.
        if (!shared)
            CloudFaults(family.cloud.folder()).failNext(CloudOperation::DatabaseChanges, CloudErrorCode::NetworkFailure);
        QStringList found;
        for (const CloudZoneID &zone : awaitCloud(family.computer->acceptedZones(family.computer.account)))
            found << zone.zoneName + u'@' + zone.ownerName;
        CloudFaults(family.cloud.folder()).clear();
        // The shared database gives the zone that was really accepted, with the parents' true
        // account, while the remembered rows give the made-up owners back.
        QCOMPARE(found, shared ? QStringList{QStringLiteral("FamilyControl@") + family.parents.account} : zones);
    }

    // --- The pairing, stage by stage ------------------------------------------------------

    void pairingStagesOnBothSides()
    {
        OlderFamily family;
        // A fresh computer: its code and nothing else, nothing written.
        FamilyStatus child = family.childStatus();
        QCOMPARE(child.message, QStringLiteral("同一 iCloud 账户请先在家长手机创建家庭；不同账户请接受家长的两份邀请。"));
        // The computer shows its receive code before there is any family, since the parents need
        // it to create one.
        QCOMPARE(child.accountCode, QStringLiteral("KV1.") + family.computer.account);
        QVERIFY(!child.hasFamily);
        QVERIFY(!family.parentStatus().hasFamily);

        family.createForComputer();
        // The activity invitation comes first here, the reverse of joinBoth(), so the stages are
        // seen not to depend on the order.
        family.join(FamilyZone::activity);
        QCOMPARE(family.childStatus().message, QStringLiteral("已接受一份邀请，请接受另一份。"));
        // A refresh with one invitation accepted must not file a request yet.
        QVERIFY(!awaitCloud(family.parents->record(QStringLiteral("request-") + family.installation, olderZone(FamilyZone::activity),
                                                   family.parents.container->privateDatabase())));
        FamilyStatus parents = family.parentStatus();
        QCOMPARE(parents.message, QStringLiteral("Mac 已接受 1/2 份邀请，等待两份共享都生效。"));
        QCOMPARE(parents.links.size(), 2);
        QVERIFY(parents.hasFamily);

        family.join(FamilyZone::control);
        // Both shares are accepted, but the computer has not refreshed since, so there is no
        // request for the parents to confirm.
        QCOMPARE(family.parentStatus().message, QStringLiteral("等待孩子 Mac 接受两份邀请"));
        // This refresh finds both zones and files the request.
        child = family.childStatus();
        QCOMPARE(child.message, QStringLiteral("已提交请求，等待家长确认"));
        QCOMPARE(child.mac, olderMacName);
        QCOMPARE(child.family, QStringLiteral("王家"));
        QVERIFY(!child.pinBinding);
        const CloudRecord request = family.parentRecord(FamilyZone::activity, QStringLiteral("request-") + family.installation);
        // The family has no generation before the first confirmation, and the request records that
        // as 0.
        QCOMPARE(request.valueAs<qint64>(QStringLiteral("generation")), qint64(0));
        // A second refresh writes nothing.
        family.childStatus();
        QCOMPARE(family.parentRecord(FamilyZone::activity, QStringLiteral("request-") + family.installation).recordChangeTag(),
                 request.recordChangeTag());

        // The parents' refresh now finds the request and offers it with the name the computer
        // gave.
        parents = family.parentStatus();
        QCOMPARE(parents.message, QStringLiteral("请核对孩子的 Mac 并确认绑定"));
        QCOMPARE(parents.requests, (QList<MacRequest>{{family.installation, olderMacName}}));

        awaitCloud(family.parents->confirmMacRequest(family.installation));
        parents = family.parentStatus();
        QCOMPARE(parents.message, QStringLiteral("家长已确认，等待 Mac 回执"));
        // The confirmation moves the generation from 0 to 1; the receipt has to answer exactly
        // this number.
        QCOMPARE(parents.generation, qint64(1));
        QCOMPARE(parents.mac, olderMacName);
        // There is no PIN binding before the receipt, although the parents have already chosen the
        // computer.
        QVERIFY(!parents.pinBinding);
        // Confirming the same computer again saves nothing.
        const QString tag = family.parentRecord(FamilyZone::control, QStringLiteral("family")).recordChangeTag();
        awaitCloud(family.parents->confirmMacRequest(family.installation));
        QCOMPARE(family.parentRecord(FamilyZone::control, QStringLiteral("family")).recordChangeTag(), tag);

        // The computer finds itself confirmed on this refresh, writes its receipt and reports
        // success in the same call.
        child = family.childStatus();
        QCOMPARE(child.message, QStringLiteral("配对成功"));
        QVERIFY(child.receipt);
        // The expected binding is built in the computer's view, with the parents' account as the
        // owner of the activity zone.
        const PINBinding binding = FamilyPairing::legacyPINBinding(
            FamilyPairing::readFamilyIdentity(family.parentRecord(FamilyZone::control, QStringLiteral("family"))), family.installation, 1,
            olderZone(FamilyZone::activity, family.parents.account));
        QCOMPARE(child.pinBinding, std::optional(binding));
        // Installation and generation are both part of the scope, so a new generation gives a new
        // scope even for the same computer.
        QVERIFY(binding.scope.endsWith(QStringLiteral("-") + family.installation + QStringLiteral("-1")));
        // The next refresh returns the same receipt and does not make another.
        QCOMPARE(family.childStatus().receipt, child.receipt);

        parents = family.parentStatus();
        QCOMPARE(parents.message, QStringLiteral("配对成功"));
        QCOMPARE(parents.receipt, child.receipt);
        // Both sides must arrive at the same scope, although each names the zone in its own way,
        // as the next check shows.
        QCOMPARE(parents.pinBinding->scope, binding.scope);
        QCOMPARE(parents.pinBinding->zone, olderZone(FamilyZone::activity));
        QCOMPARE(awaitCloud(family.computer->familyID(QUuid(family.installation))), std::optional(QUuid(parents.familyID)));

        // Another computer cannot be bound now, and sees the binding as foreign.
        QCOMPARE(pairingFailureOf([&] {
                     // The record is a copy in memory and is not saved, so the refused attempt
                     // leaves the family as it was for the checks below.
                     CloudRecord master = family.parentRecord(FamilyZone::control, QStringLiteral("family"));
                     FamilyPairing::bindFamilyRecord(master, newInstallationText(), QStringLiteral("客厅电脑"));
                 }),
                 QStringLiteral("此家庭已绑定另一台 Mac。"));
        // From here the same account appears as a different installation, one that the family is
        // not bound to.
        family.installation = newInstallationText();
        QCOMPARE(family.childFailure(), QStringLiteral("家庭当前绑定了其他 Mac 或绑定代次无效。"));
    }

    void sameAccountPairing()
    {
        OlderFamily family;
        family.create(std::nullopt);
        // A second device on the parents' account takes the computer's place; the fixture's own
        // computer account is not used.
        FamilyAccount mac = family.cloud.open(family.parents.account);
        FamilyStatus child = family.childStatus(&mac);
        QCOMPARE(child.message, QStringLiteral("已提交请求，等待家长确认"));
        QVERIFY(child.sameAccount);
        const FamilyStatus parents = family.parentStatus();
        QCOMPARE(parents.message, QStringLiteral("请核对孩子的 Mac 并确认绑定"));
        QCOMPARE(parents.requests.size(), 1);
        awaitCloud(family.parents->confirmMacRequest(family.installation));
        child = family.childStatus(&mac);
        QCOMPARE(child.message, QStringLiteral("配对成功"));
        // The zone belongs to the account itself, so it keeps the default owner name that the
        // parents' side sees too.
        QCOMPARE(child.pinBinding->zone, olderZone(FamilyZone::activity));
        QCOMPARE(family.parentStatus().message, QStringLiteral("配对成功"));
    }

    void parentStatusOfHalfPreparedOrInconsistentFamilies()
    {
        OlderFamily family;
        // A family on one account has no shares, so what the status reports below comes from the
        // family records alone.
        family.create(std::nullopt);
        // The activity zone's copy gone: half prepared.
        CloudRecord copy = family.parentRecord(FamilyZone::activity, QStringLiteral("family"));
        const QList<CloudRecordID> deletions{copy.recordID()};
        awaitCloud(family.parents.container->privateDatabase().modifyRecords({}, deletions));
        FamilyStatus status = family.parentStatus();
        QCOMPARE(status.message, QStringLiteral("请继续准备家庭配对。"));
        // The flag tells this state apart from a missing family: the master record is there and
        // the preparation can go on.
        QVERIFY(status.needsPreparation);
        // The invitation call also restores the missing copy, even though there is nobody to
        // invite in this family.
        awaitCloud(family.parents->inviteMac());
        QVERIFY(!family.parentStatus().needsPreparation);
        // The two records of another family.
        family.setFamilyField(FamilyZone::activity, QStringLiteral("familyID"), newInstallationText());
        // Copies with different ids cannot be repaired by inviting again, so the refresh fails
        // with a sentence and gives no status.
        QCOMPARE(pairingFailureOf([&] { family.parentStatus(); }), QStringLiteral("两个配对区的家庭信息不一致。"));
        // An incomplete master record.
        family.setFamilyField(FamilyZone::control, QStringLiteral("childID"), QStringLiteral("not-a-uuid"));
        // The copies still differ at this point, but the unreadable master is what gets reported:
        // it has to be read before it can be compared.
        QCOMPARE(pairingFailureOf([&] { family.parentStatus(); }), QStringLiteral("家庭记录不完整，请家长检查邀请。"));
    }

    void parentStatusWithoutShares()
    {
        OlderFamily family;
        family.createForComputer();
        CloudRecord share = family.parentRecord(FamilyZone::control, QString::fromLatin1(CloudShare::zoneWideShareRecordName));
        // Only the control share goes; the activity share is left as it was.
        const QList<CloudRecordID> deletions{share.recordID()};
        awaitCloud(family.parents.container->privateDatabase().modifyRecords({}, deletions));
        const FamilyStatus status = family.parentStatus();
        QCOMPARE(status.message, QStringLiteral("邀请尚未准备完成，请继续生成邀请。"));
        // The activity share could still give a link, but none is offered until both are ready.
        QVERIFY(status.links.isEmpty());
    }

    void boundGenerationMustBePositive_data()
    {
        QTest::addColumn<QVariant>("generation"); // invalid: removed
        QTest::newRow("missing") << QVariant();
        QTest::newRow("zero") << QVariant(qint64(0));
        QTest::newRow("negative") << QVariant(qint64(-2));
        // The number would be right, but it is stored as text, and a text does not count as a
        // generation.
        QTest::newRow("text") << QVariant(QStringLiteral("1"));
    }

    void boundGenerationMustBePositive()
    {
        QFETCH(QVariant, generation);
        OlderFamily family;
        family.requestPairing();
        awaitCloud(family.parents->confirmMacRequest(family.installation));
        CloudRecord master = family.parentRecord(FamilyZone::control, QStringLiteral("family"));
        // An invalid variant stands for a missing field. The other branches keep the type that the
        // row asks for, since the type is part of the test.
        if (!generation.isValid())
            master.removeValue(QStringLiteral("generation"));
        else if (generation.typeId() == QMetaType::QString)
            master.setValue(QStringLiteral("generation"), generation.toString());
        else
            master.setValue(QStringLiteral("generation"), generation.toLongLong());
        family.saveParentRecord(master);
        const QString sentence = QStringLiteral("家庭当前绑定了其他 Mac 或绑定代次无效。");
        // Both sides read the same family record, so they have to refuse it alike; neither may go
        // on with a generation below 1.
        QCOMPARE(pairingFailureOf([&] { family.parentStatus(); }), sentence);
        QCOMPARE(family.childFailure(), sentence);
    }

    void receiptsThatDoNotCount_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("value");
        // Each row spoils one field of a receipt that would otherwise count for generation 1.
        QTest::newRow("other generation") << "generation" << QVariant(qint64(2));
        QTest::newRow("other installation") << "installation" << QVariant(newInstallationText());
        QTest::newRow("other family") << "familyID" << QVariant(newInstallationText());
        QTest::newRow("incomplete") << "childAccount" << QVariant(QString());
    }

    void receiptsThatDoNotCount()
    {
        QFETCH(QString, field);
        QFETCH(QVariant, value);
        OlderFamily family;
        family.requestPairing();
        awaitCloud(family.parents->confirmMacRequest(family.installation));
        // A receipt of this name but not for this binding, written before the computer's.
        const FamilyIdentity ids = FamilyPairing::readFamilyIdentity(family.parentRecord(FamilyZone::control, QStringLiteral("family")));
        // The zone is named with its owner because the record is written from the computer's side,
        // through its shared database.
        const CloudZoneID activity = olderZone(FamilyZone::activity, family.parents.account);
        // This is the very name the computer would use for its receipt at generation 1, so the
        // false one sits in its place.
        CloudRecord receipt(QStringLiteral("KVPairReceipt"), CloudRecordID(QStringLiteral("receipt-%1-1").arg(family.installation), activity));
        receipt.setValue(QStringLiteral("familyID"), ids.familyID);
        receipt.setValue(QStringLiteral("childID"), ids.childID);
        receipt.setValue(QStringLiteral("childAccount"), ids.childAccount);
        receipt.setValue(QStringLiteral("installation"), family.installation);
        receipt.setValue(QStringLiteral("macName"), olderMacName);
        receipt.setValue(QStringLiteral("generation"), qint64(1));
        // The wrong value is set last, over a complete receipt, and with the type the row gave it.
        if (value.typeId() == QMetaType::LongLong)
            receipt.setValue(field, value.toLongLong());
        else
            receipt.setValue(field, value.toString());
        const QString tag = awaitCloud(family.computer.container->sharedDatabase().saveRecord(receipt)).recordChangeTag();
        const FamilyStatus parents = family.parentStatus();
        // For the parents a receipt that does not match is the same as none, so they go on
        // waiting.
        QCOMPARE(parents.message, QStringLiteral("家长已确认，等待 Mac 回执"));
        QVERIFY(!parents.receipt);
        QVERIFY(!parents.pinBinding);
        // The computer reports it and leaves it in place.
        QCOMPARE(family.childFailure(), QStringLiteral("云端的配对记录不一致。"));
        // The tag is the one from the first save, so the computer did not overwrite the record
        // that it objects to.
        QCOMPARE(family.parentRecord(FamilyZone::activity, receipt.recordID().recordName).recordChangeTag(), tag);
    }

    void requestsThatAreNotListed_data()
    {
        QTest::addColumn<QString>("name"); // "<installation>" replaced
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("byStranger");
        // The name carries one installation and the field another; the two have to agree.
        QTest::newRow("name of another installation") << "request-" + newInstallationText() << "" << "" << false;
        QTest::newRow("installation not a UUID") << "request-abc" << "installation" << "abc" << false;
        QTest::newRow("empty name") << "request-<installation>" << "macName" << "" << false;
        QTest::newRow("other family") << "request-<installation>" << "familyID" << newInstallationText() << false;
        // The content is valid here. The record is refused because of the account that made it.
        QTest::newRow("made by another user") << "request-<installation>" << "" << "" << true;
        QTest::newRow("a receipt by type") << "request-<installation>" << "type" << "KVPairReceipt" << false;
    }

    void requestsThatAreNotListed()
    {
        QFETCH(QString, name);
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(bool, byStranger);
        OlderFamily family;
        family.createForComputer();
        family.joinBoth();
        const FamilyIdentity ids = FamilyPairing::readFamilyIdentity(family.parentRecord(FamilyZone::control, QStringLiteral("family")));
        name.replace(QStringLiteral("<installation>"), family.installation);
        // The parents may write into their own zone; a request must come from the child.
        const CloudZoneID zone = byStranger ? olderZone(FamilyZone::activity) : olderZone(FamilyZone::activity, family.parents.account);
        // The row "type" changes the record type, which can be set only when the record is made;
        // other fields are replaced further down.
        CloudRecord request(field == u"type" ? value : QStringLiteral("KVPairRequest"), CloudRecordID(name, zone));
        request.setValue(QStringLiteral("familyID"), ids.familyID);
        request.setValue(QStringLiteral("childID"), ids.childID);
        request.setValue(QStringLiteral("childAccount"), ids.childAccount);
        request.setValue(QStringLiteral("installation"), family.installation);
        request.setValue(QStringLiteral("macName"), olderMacName);
        request.setValue(QStringLiteral("generation"), qint64(0));
        if (!field.isEmpty() && field != u"type")
            request.setValue(field, value);
        // Saved through the parents' own database, the record has the parents as its creator; the
        // other way the creator is the child's account.
        if (byStranger)
            family.saveParentRecord(request);
        else
            awaitCloud(family.computer.container->sharedDatabase().saveRecord(request));
        const FamilyStatus status = family.parentStatus();
        QVERIFY(status.requests.isEmpty());
        // The parents see the same sentence as when there is no request, since a refused one is
        // left out without an error.
        QCOMPARE(status.message, QStringLiteral("等待孩子 Mac 接受两份邀请"));
        const QString installation = name.mid(QStringLiteral("request-").size());
        // The confirmation applies the same checks itself, so a caller who knows the installation
        // cannot get past the listing.
        QCOMPARE(pairingFailureOf([&] { awaitCloud(family.parents->confirmMacRequest(installation)); }),
                 QStringLiteral("未找到有效的 Mac 请求。"));
    }

    void aRecordTheListingCannotReadFailsTheRefresh()
    {
        OlderFamily family;
        family.requestPairing();
        // Another computer's request fails in the listing, though this one's is valid.
        FamilyAccount other = family.cloud.open(family.computer.account);
        // The same account with another installation id files a second request beside the first
        // one.
        const QString otherInstallation = newInstallationText();
        awaitCloud(other->refreshChildStatus(otherInstallation, QStringLiteral("客厅电脑")));
        QCOMPARE(family.parentStatus().requests.size(), 2);
        // The fault hits one record within the listing, once and for the parents' account, and
        // asks for a wait of 3 seconds.
        CloudFaults(family.cloud.folder()).failRecord(CloudOperation::ZoneChanges, QStringLiteral("request-") + otherInstallation,
                                                      CloudErrorCode::ZoneBusy, 3.0, 1, family.parents.account);
        // The whole refresh fails. Leaving the record out would show the parents one request as if
        // there were no other.
        const std::optional<CloudError> failure = cloudFailure(family.parents->refreshParentStatus());
        QVERIFY(failure);
        QCOMPARE(failure->code(), CloudErrorCode::ZoneBusy);
        QCOMPARE(failure->retryAfterSeconds(), std::optional(3.0));
        // The fault was used up, and both requests are still there, so the failure changed nothing
        // in the cloud.
        QCOMPARE(family.parentStatus().requests.size(), 2);
    }

    void twoAcceptancesAtOnceRememberOneParent()
    {
        OlderFamily family;
        family.createForComputer();
        FamilyAccount otherParents = family.cloud.open();
        awaitCloud(otherParents->createFamily(QStringLiteral("李家"), QStringLiteral("小红"), QStringLiteral("KV1.") + family.computer.account,
                                              LearningSettings::make(1, std::nullopt), RewardRules()));
        // Both invitations are fetched before either is accepted, so each acceptance starts from a
        // state in which no parent is remembered.
        const CloudShareMetadata first = awaitCloud(family.computer.container->fetchShareMetadata(family.link(FamilyZone::control)));
        // The other parents' invitation was accepted on the platform already: its acceptance
        // here makes no call that could wait.
        const QUrl otherLink = awaitCloud(otherParents->refreshParentStatus()).links.value(FamilyZone::activity);
        HouseholdCloud::accept(family.computer, otherLink);
        const CloudShareMetadata second = awaitCloud(family.computer.container->fetchShareMetadata(otherLink));
        QCOMPARE(second.participantStatus, CloudShareParticipant::AcceptanceStatus::Accepted);
        // The first acceptance waits in the cloud while the second one runs to its end.
        CloudFaults(family.cloud.folder()).delayNext(CloudOperation::AcceptShare, 1000, 1, family.computer.account);
        // A QCoro task runs at once up to its first wait, so this acceptance has passed its early
        // check and sits in the delayed call when the next line starts.
        QCoro::Task<void> waiting = family.computer->accept(first);
        awaitCloud(family.computer->accept(second));
        // The owners have to be compared again after the wait, because the other acceptance has
        // stored its parent in the meantime.
        QCOMPARE(pairingFailureOf([&] { awaitCloud(std::move(waiting)); }), QStringLiteral("另一份邀请来自不同的家长。"));
        const QVariantMap remembered =
            family.computer.defaults->dictionary(QStringLiteral("familyPairing.acceptedZones.") + family.computer.account);
        // The acceptance that finished first is kept, and the late one added no entry for the
        // control zone.
        QCOMPARE(remembered, (QVariantMap{{QStringLiteral("ChildActivity"), otherParents.account}}));
    }

    void aComputersOwnIncompleteFamilyRecordIsReported()
    {
        OlderFamily family;
        // The record goes into the computer's own database, where a family on one account would be
        // found.
        awaitCloud(family.computer.container->privateDatabase().saveZone(olderZone(FamilyZone::control)));
        CloudRecord own(QStringLiteral("KVFamily"), CloudRecordID(QStringLiteral("family"), olderZone(FamilyZone::control)));
        own.setValue(QStringLiteral("familyID"), newInstallationText());
        awaitCloud(family.computer.container->privateDatabase().saveRecord(own));
        // The record has a family id and nothing more. It is reported as incomplete, not passed
        // over as if there were no family.
        QCOMPARE(family.childFailure(), QStringLiteral("家庭记录不完整，请家长检查邀请。"));
    }

    void confirmationNeedsBothInvitationsAccepted()
    {
        OlderFamily family;
        family.requestPairing();
        // The child leaves the activity share: its participant is pending again.
        CloudShare share = family.parentShare(FamilyZone::activity);
        share.removeParticipant(family.computer.account);
        family.saveParentRecord(share.record());
        // Inviting again puts the child back on the share, but as a participant who has yet to
        // accept.
        awaitCloud(family.parents->inviteMac());
        QCOMPARE(pairingFailureOf([&] { awaitCloud(family.parents->confirmMacRequest(family.installation)); }),
                 QStringLiteral("孩子需要先接受两份有效邀请。"));
        // The activity invitation is still open here, so getting this sentence shows that the
        // request is looked up before the invitations are checked.
        QCOMPARE(pairingFailureOf([&] { awaitCloud(family.parents->confirmMacRequest(newInstallationText())); }),
                 QStringLiteral("未找到有效的 Mac 请求。"));
        // A refused save of the family record passes the cloud's error through.
        family.join(FamilyZone::activity);
        // The fault is tied to the record named "family", so the confirmation gets through its
        // checks and fails at its save.
        CloudFaults(family.cloud.folder()).failRecord(CloudOperation::ModifyRecords, QStringLiteral("family"), CloudErrorCode::QuotaExceeded,
                                                      std::nullopt, 1, family.parents.account);
        QVERIFY(cloudFailure(family.parents->confirmMacRequest(family.installation)));
        // The failed save left the family unbound, and the request can be confirmed again.
        QCOMPARE(family.parentStatus().message, QStringLiteral("请核对孩子的 Mac 并确认绑定"));
    }

    void childStatusFailures_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<QString>("failure");
        QTest::newRow("activity family record missing") << "no copy" << "等待共享区中的家庭信息。";
        // Two rows share one sentence: in this one the copies agree with each other but name
        // another account, in the next they differ.
        QTest::newRow("family of another child") << "other child" << "两份邀请的家庭或孩子账户不匹配。";
        QTest::newRow("copies disagree") << "disagree" << "两份邀请的家庭或孩子账户不匹配。";
        QTest::newRow("incomplete family record") << "incomplete" << "家庭记录不完整，请家长检查邀请。";
        QTest::newRow("control shared read-write") << "control read-write" << "邀请已失效或共享权限不符。";
        QTest::newRow("activity shared read-only") << "activity read-only" << "邀请已失效或共享权限不符。";
        QTest::newRow("share public") << "public" << "邀请已失效或共享权限不符。";
        QTest::newRow("zones of two owners") << "two owners" << "邀请来自不同共享者，请核对家庭。";
        QTest::newRow("request of another generation") << "old request" << "云端的配对记录不一致。";
    }

    void childStatusFailures()
    {
        QFETCH(QString, situation);
        QFETCH(QString, failure);
        OlderFamily family;
        family.createForComputer();
        family.joinBoth();
        // Reads the share as it is now, lets the caller change it and saves it as the parents, so
        // each call works with the current change tag.
        const auto setShare = [&](FamilyZone zone, auto change) {
            CloudShare share = family.parentShare(zone);
            change(share);
            family.saveParentRecord(share.record());
        };
        if (situation == u"no copy") {
            const QList<CloudRecordID> deletions{family.parentRecord(FamilyZone::activity, QStringLiteral("family")).recordID()};
            awaitCloud(family.parents.container->privateDatabase().modifyRecords({}, deletions));
        } else if (situation == u"other child") {
            // Both copies are changed alike, so the comparison between them passes and the account
            // is what fails.
            family.setFamilyField(FamilyZone::control, QStringLiteral("childAccount"), QStringLiteral("_another"));
            family.setFamilyField(FamilyZone::activity, QStringLiteral("childAccount"), QStringLiteral("_another"));
        } else if (situation == u"disagree") {
            // The copy alone is changed, so the two zones disagree about the child.
            family.setFamilyField(FamilyZone::activity, QStringLiteral("childID"), newInstallationText());
        } else if (situation == u"incomplete") {
            // A number where a text belongs makes the field unreadable, which counts as
            // incomplete.
            family.setFamilyField(FamilyZone::activity, QStringLiteral("familyID"), qint64(7));
        } else if (situation == u"control read-write" || situation == u"activity read-only") {
            const bool control = situation == u"control read-write";
            setShare(control ? FamilyZone::control : FamilyZone::activity, [&](CloudShare &share) {
                for (CloudShareParticipant participant : share.participants()) {
                    // This picks out the invited child and leaves the owner, who is a participant
                    // of the share as well, alone.
                    if (participant.role == CloudShareParticipant::Role::PrivateUser) {
                        participant.permission = control ? CloudShareParticipant::Permission::ReadWrite
                                                         : CloudShareParticipant::Permission::ReadOnly;
                        // The loop variable is a copy, so the changed participant has to be handed
                        // back to the share.
                        share.addParticipant(participant);
                    }
                }
            });
        } else if (situation == u"public") {
            setShare(FamilyZone::control, [](CloudShare &share) { share.setPublicPermission(CloudShareParticipant::Permission::ReadOnly); });
        } else if (situation == u"two owners") {
            // The shares stay in order; the owner the computer remembers for one zone is changed,
            // so its two zones seem to come from different people.
            QVariantMap owners = family.computer.defaults->dictionary(QStringLiteral("familyPairing.acceptedZones.") + family.computer.account);
            owners.insert(QStringLiteral("ChildActivity"), QStringLiteral("_otherParent"));
            family.computer.defaults->set(QStringLiteral("familyPairing.acceptedZones.") + family.computer.account, owners);
        } else if (situation == u"old request") {
            // The refresh files a request with generation 2. Raising the family to 3 afterwards
            // makes that request out of date.
            family.setFamilyField(FamilyZone::control, QStringLiteral("generation"), qint64(2));
            family.childStatus();
            family.setFamilyField(FamilyZone::control, QStringLiteral("generation"), qint64(3));
        }
        QCOMPARE(family.childFailure(), failure);
    }

    void requestCarriesTheFamilysGenerationAndKeepsItsName()
    {
        OlderFamily family;
        family.createForComputer();
        family.joinBoth();
        // The family is not bound yet but already has a generation, so the request has to carry 2
        // and not the usual 0.
        family.setFamilyField(FamilyZone::control, QStringLiteral("generation"), qint64(2));
        family.childStatus();
        const CloudRecord request = family.parentRecord(FamilyZone::activity, QStringLiteral("request-") + family.installation);
        QCOMPARE(request.valueAs<qint64>(QStringLiteral("generation")), qint64(2));
        // The status shows the name given in this call, while the request already in the cloud
        // keeps the first one, as the next check shows.
        const FamilyStatus renamed = awaitCloud(family.computer->refreshChildStatus(family.installation, QStringLiteral("新电脑")));
        QCOMPARE(renamed.mac, QStringLiteral("新电脑"));
        QCOMPARE(family.parentRecord(FamilyZone::activity, request.recordID().recordName).valueAs<QString>(QStringLiteral("macName")),
                 olderMacName);
    }

    void receiptOfEachGenerationAndAFailedWrite()
    {
        OlderFamily family;
        family.requestPairing();
        awaitCloud(family.parents->confirmMacRequest(family.installation));
        // The receipt's save fails: nothing is written, the next refresh writes it.
        CloudFaults(family.cloud.folder()).failNext(CloudOperation::ModifyRecords, CloudErrorCode::ServiceUnavailable, 1, 10.0,
                                                    family.computer.account);
        // The refresh passes the cloud's error on together with its delay of 10 seconds, so the
        // caller can tell when to try again.
        const std::optional<CloudError> failure = cloudFailure(family.computer->refreshChildStatus(family.installation, olderMacName));
        QVERIFY(failure);
        QCOMPARE(failure->retryAfterSeconds(), std::optional(10.0));
        // No receipt reached the cloud, so the parents are still waiting for one.
        QCOMPARE(family.parentStatus().message, QStringLiteral("家长已确认，等待 Mac 回执"));
        // The fault was used up, and an ordinary refresh writes the missing receipt without any
        // repair step.
        QCOMPARE(family.childStatus().message, QStringLiteral("配对成功"));

        // The parents raise the generation: a new receipt, the old one stays.
        family.setFamilyField(FamilyZone::control, QStringLiteral("generation"), qint64(3));
        const FamilyStatus child = family.childStatus();
        // The generation is part of the receipt's name and of the scope, so raising it from 1 to 3
        // gives both a new value and leaves the old receipt in place.
        QVERIFY(child.pinBinding->scope.endsWith(QStringLiteral("-3")));
        QVERIFY(awaitCloud(family.parents->record(QStringLiteral("receipt-%1-1").arg(family.installation), olderZone(FamilyZone::activity),
                                                  family.parents.container->privateDatabase())));
        // The parents pick the receipt of the current generation, even though that of generation 1
        // is in the zone as well.
        QCOMPARE(family.parentStatus().pinBinding->scope, child.pinBinding->scope);
    }

    void aLostShareEndsThePairingWithASentence()
    {
        OlderFamily family;
        family.requestPairing();
        // The parents take the activity share away: the zone is no longer the computer's.
        const QList<CloudRecordID> deletions{family.parentShare(FamilyZone::activity).recordID()};
        awaitCloud(family.parents.container->privateDatabase().modifyRecords({}, deletions));
        // The computer still remembers having accepted the zone, but can no longer read it. That
        // ends in a sentence to wait by, not in a raw cloud error.
        QCOMPARE(family.childFailure(), QStringLiteral("等待共享区中的家庭信息。"));
        // The parents see the missing share as an unfinished invitation, although the computer had
        // been through all the steps up to its request.
        QCOMPARE(family.parentStatus().message, QStringLiteral("邀请尚未准备完成，请继续生成邀请。"));
        // Unavailable account and cloud failures pass through.
        CloudFaults(family.cloud.folder()).setAccountStatus(family.computer.account, CloudAccountStatus::NoAccount);
        // The account is checked before the zones, so this sentence takes the place of the one
        // above.
        QCOMPARE(family.childFailure(), QStringLiteral("此设备的 iCloud 账户暂不可用。请检查 iCloud 登录和网络后刷新。"));
    }

    void familyOfAnInstallationNeedsBothRecordsToAgree()
    {
        OlderFamily family;
        family.requestPairing();
        awaitCloud(family.parents->confirmMacRequest(family.installation));
        QVERIFY(awaitCloud(family.computer->familyID(QUuid(family.installation))));
        // An installation that the family is not bound to gives no id, and no error either.
        QCOMPARE(awaitCloud(family.computer->familyID(QUuid::createUuid())), std::nullopt);
        family.setFamilyField(FamilyZone::activity, QStringLiteral("childAccount"), QStringLiteral("_another"));
        // Records that can be read but do not agree also give no id; the binding in the control
        // zone is not enough by itself.
        QCOMPARE(awaitCloud(family.computer->familyID(QUuid(family.installation))), std::nullopt);
        family.setFamilyField(FamilyZone::control, QStringLiteral("familyID"), QStringLiteral("x"));
        // A record that cannot be read is an error and not an empty answer, so a caller can tell a
        // damaged family from none.
        QCOMPARE(pairingFailureOf([&] { awaitCloud(family.computer->familyID(QUuid(family.installation))); }),
                 QStringLiteral("家庭记录不完整，请家长检查邀请。"));
    }

    // Works on a record in memory and on plain texts, so the rules of the binding are checked
    // without a cloud.
    void bindingChecksAndCreators()
    {
        CloudRecord record(QStringLiteral("KVFamily"), CloudRecordID(QStringLiteral("family"), olderZone(FamilyZone::control)));
        record.setValue(QStringLiteral("generation"), qint64(3));
        QVERIFY(!FamilyPairing::checkBinding(record, QStringLiteral("A")).isBound());
        // While the family is unbound, the computer's record is its request, and the name has no
        // generation in it.
        QCOMPARE(FamilyPairing::checkBinding(record, QStringLiteral("A")).recordName(), QStringLiteral("request-A"));
        // Returns true because the record was changed: the installation is entered and the
        // generation goes from 3 to 4.
        QVERIFY(FamilyPairing::bindFamilyRecord(record, QStringLiteral("A"), QStringLiteral("电脑")));
        QCOMPARE(record.valueAs<qint64>(QStringLiteral("generation")), qint64(4));
        // The same installation again changes nothing, not even the name, and false tells the
        // caller that there is nothing to save.
        QVERIFY(!FamilyPairing::bindFamilyRecord(record, QStringLiteral("A"), QStringLiteral("别的名字")));
        QCOMPARE(record.valueAs<QString>(QStringLiteral("macName")), QStringLiteral("电脑"));
        // Once the family is bound, the name is that of the receipt and ends with the new
        // generation.
        QCOMPARE(FamilyPairing::checkBinding(record, QStringLiteral("A")).recordName(), QStringLiteral("receipt-A-4"));

        const QString placeholder = QString::fromLatin1(CloudZoneID::currentUserDefaultName);
        // The default owner name stands for the account that is asking, here "_me", so it matches
        // when "_me" is the creator looked for.
        QVERIFY(FamilyPairing::isCreator(placeholder, QStringLiteral("_me"), QStringLiteral("_me")));
        // The same text must not pass for the child when the parents ask: it means the parents
        // themselves.
        QVERIFY(!FamilyPairing::isCreator(placeholder, QStringLiteral("_child"), QStringLiteral("_me")));
        QVERIFY(FamilyPairing::isCreator(QStringLiteral("_child"), QStringLiteral("_child"), QStringLiteral("_me")));
        // A record without a known creator belongs to nobody, not even to the account that asks.
        QVERIFY(!FamilyPairing::isCreator(std::nullopt, QStringLiteral("_me"), QStringLiteral("_me")));
    }
};

} // namespace

KIVORA_REGISTER_TEST(OlderFamilyPairingTest)
#include "OlderFamilyPairingTest.moc"
