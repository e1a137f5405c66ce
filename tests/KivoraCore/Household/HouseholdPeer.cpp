// One side of a household in a process of its own, for the hand-over tests: the parents'
// side ("parents") or a household computer ("computer"), each with its own data folder (its
// HOME and XDG folders), all on one cloud folder. Each run performs one command and exits.
//
//   household_peer <cloud folder> <account> parents create-household
//   household_peer <cloud folder> <account> parents add-mac <device code> <name>
//   household_peer <cloud folder> <account> parents share-device <installation>
//   household_peer <cloud folder> <account> parents add-child <name>
//   household_peer <cloud folder> <account> parents assign <child name> <installation>
//   household_peer <cloud folder> <account> parents reconcile
//   household_peer <cloud folder> <account> parents show <child name>
//   household_peer <cloud folder> <account> parents publish-videos <installation> <family> <revision> [<video id>...]
//   household_peer <cloud folder> <account> parents request-videos <installation> <family> <device> <key, Base64 or ->
//                                                                  [<video id>=<action>/<request id>[/<version>]...]
//   household_peer <cloud folder> <account> parents video-… and the other commands of the
//                                                          parents' phone in the family's videos
//                                                          (HouseholdPeerVideo.cpp)
//   household_peer <cloud folder> <account> parents grade <child name> <grade>
//   household_peer <cloud folder> <account> parents viewing-cap <child name> <weekday minutes> <weekend minutes>
//   household_peer <cloud folder> <account> parents pause-viewing <child name> on|off
//   household_peer <cloud folder> <account> parents viewing-hours <child name> <opens> <closes>  (minutes of the day)
//   household_peer <cloud folder> <account> parents reward <child name> <tickets>
//   household_peer <cloud folder> <account> parents gift <child name> <gift name> <price> <stock>
//   household_peer <cloud folder> <account> parents report <child name>
//   household_peer <cloud folder> <account> parents activity <child name>
//   household_peer <cloud folder> <account> parents chat-… (the parents' phone in the family chat,
//                                                          HouseholdPeerChat.cpp)
//   household_peer <cloud folder> <account> parents junqi-… (the parents' phone at a family board
//                                                           table, HouseholdPeerJunqi.h)
//   household_peer <cloud folder> <account> computer device-code
//   household_peer <cloud folder> <account> computer accept <invitation url>
//   household_peer <cloud folder> <account> computer sync
//   household_peer <cloud folder> <account> computer earn <child name>
//   household_peer <cloud folder> <account> computer show <child name>
//   household_peer <cloud folder> <account> computer forge <owner> <installation> <child id> added-row|signed-here|damaged|unsigned
//
// Output: "key=value" lines, "problem=<sentence>" for a child or step that failed while the
// others went on. A failure of the command itself goes to stderr with exit code 2.
//
// "report" reads the backup the child's computer last reported ("rounds", "balance",
// "eventIDs"); "activity" downloads the computers' activity events into the parents' archive
// and lists the child's, oldest first, one "event=<action>|<detail>" line each.
//
// "forge" is a child at a computer that changes the backup on the child's receipt record in
// the activity zone of computer <installation> (zones of <owner>) through the cloud folder,
// as <account> (the computer's account) may: "added-row" adds a +9,999 wallet event to the
// file and writes the file's new digest; "signed-here" does the same and signs it with the
// key of this process's home, which it also publishes as that computer's signing key and
// names as the backup's signer; "damaged" changes the file's bytes in the cloud folder;
// "unsigned" removes the signature, as on a backup from before backups were signed.
//
// "sync" is this computer's household pass as the refresh loop runs it: list the
// assignments, then the child session's household sync (availability, late wallets of the
// children it was withdrawn from, linking or restoring each child, its receipt with the full
// backup). With the
// environment variable KIVORA_PEER_STOP_AFTER naming one of its steps ("linked",
// "released"), the process prints "stopped=<step>" after that step and waits to be killed.

#include "KivoraCore/FamilyCloud/DeviceCacheRequests.h"
#include "KivoraCore/FamilyCloud/FamilyPairing.h"
#include "KivoraCore/FamilyCloud/RecordPayload.h"
#include "KivoraCore/FamilyActivity/ParentActivityArchive.h"
#include "KivoraCore/Foundation/JsonError.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Foundation/UuidText.h"
#include "KivoraCore/Household/BackupAsset.h"
#include "KivoraCore/Household/ChildEdit.h"
#include "KivoraCore/Household/DeviceZones.h"
#include "KivoraCore/Household/Directory.h"
#include "KivoraCore/Profiles/ChildProfiles.h"
#include "KivoraCore/Profiles/DeviceSecret.h"
#include "KivoraCore/Session/ChildSession.h"
#include "KivoraCore/Training/TrainingStore.h"
#include "KivoraCore/Video/VideoThumbnail.h"
#include "KivoraCore/Wallet/GiftItem.h"
#include "KivoraCore/Wallet/RewardCommand.h"
#include "KivoraCore/Wallet/WalletLedger.h"
#include "KivoraPlatform/Cloud/CloudContainer.h"
#include "KivoraPlatform/Cloud/CloudError.h"
#include "KivoraPlatform/Crypto/Crypto.h"
#include "KivoraPlatform/Defaults/UserDefaults.h"
#include "KivoraPlatform/Paths/AppPaths.h"
#include "tests/KivoraCore/Household/HouseholdPeerChat.h"
#include "tests/KivoraCore/Household/HouseholdPeerVideo.h"
#include "tests/KivoraCore/Household/HouseholdPeerJunqi.h"
#include "tests/KivoraPlatform/Cloud/CloudTestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTextStream>
#include <QThread>

#include <QCoroTask>

#include <cstdio>
#include <exception>
#include <functional>
#include <optional>

using namespace kivora;
using kivora::test::awaitCloud;

namespace {

QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

void say(const QString &key, const QString &value)
{
    out() << key << '=' << value << '\n';
    out().flush();
}

/// The step hook: stops here, waiting to be killed, when the environment names `step`.
void reached(const QString &step)
{
    if (qEnvironmentVariable("KIVORA_PEER_STOP_AFTER") != step)
        return;
    say(QStringLiteral("stopped"), step);
    for (;;)
        QThread::sleep(60);
}

QString peerFolder()
{
    const QString folder = AppPaths::dataRoot() + QStringLiteral("/household-peer");
    AppPaths::ensurePrivateDirectory(folder);
    return folder;
}

/// This computer's installation id, made on first use and kept in its data folder.
QUuid installationID()
{
    return test::storedPeerID(peerFolder() + QStringLiteral("/installation"), QStringLiteral("无法写入安装标识。"));
}

/// Everything one side works with.
struct Peer {
    CloudContainer container;
    UserDefaults defaults;
    FamilyPairing pairing;

    Peer(const QString &cloud, const QString &account)
        : container(cloud, account), defaults(peerFolder() + QStringLiteral("/defaults.json")),
          pairing(container, defaults)
    {
    }

    Household household()
    {
        const std::optional<Household> found = awaitCloud(pairing.household());
        if (!found)
            throw PairingFailure(QStringLiteral("还没有家庭。"));
        return *found;
    }

    HouseholdChild childNamed(const Household &household, const QString &name)
    {
        for (const HouseholdChild &child : household.children) {
            if (child.name == name)
                return child;
        }
        throw PairingFailure(QStringLiteral("找不到这个孩子。"));
    }
};

// --- The parents' side -------------------------------------------------------------------

void createHousehold(Peer &peer)
{
    const CloudZoneID zone(QStringLiteral("KivoraParents"));
    awaitCloud(peer.container.privateDatabase().saveZone(zone));
    CloudRecord record(QStringLiteral("KVHousehold"), CloudRecordID(QStringLiteral("household"), zone));
    setRecordPayload(record, Directory{QUuid::createUuid(), QStringLiteral("我们家"), {}}.toJson());
    awaitCloud(peer.pairing.saveRecord(record));
    say(QStringLiteral("household"), uuidText(peer.household().id));
}

/// The parents' device pass (their phone runs it on every refresh): the computers' device
/// zones, markers and shares, the admin PIN copies and every placed child's assignment. One
/// child that cannot be passed is a problem line, not the end.
void devicePass(Peer &peer)
{
    const Household household = peer.household();
    for (const QString &problem : household.problems)
        say(QStringLiteral("problem"), problem);
    for (const QString &problem : awaitCloud(peer.pairing.maintainDevices(household, std::nullopt)))
        say(QStringLiteral("problem"), problem);
}

/// The device pass, then the links it gave computer `device` for its account to accept.
void shareDevice(Peer &peer, const QUuid &device)
{
    devicePass(peer);
    for (const HouseholdDevice &listed : peer.household().devices) {
        if (listed.id != device)
            continue;
        say(QStringLiteral("control"), listed.links.value(QStringLiteral("control")));
        say(QStringLiteral("activity"), listed.links.value(QStringLiteral("activity")));
    }
}

/// The whole record of the child `name` (the household lists children in summary form).
HouseholdChild childRecord(Peer &peer, const Household &household, const QString &name)
{
    const HouseholdChild summary = peer.childNamed(household, name);
    const std::optional<CloudRecord> record =
        awaitCloud(peer.pairing.record(uuidText(summary.id), household.zone, QStringList()));
    if (!record)
        throw PairingFailure(QStringLiteral("找不到这个孩子。"));
    return decodeRecordPayload<HouseholdChild>(*record);
}

void showChild(Peer &peer, const QString &name)
{
    const HouseholdChild child = childRecord(peer, peer.household(), name);
    const auto text = [](const std::optional<QUuid> &id) { return id ? uuidText(*id) : QString(); };
    say(QStringLiteral("child"), uuidText(child.id));
    say(QStringLiteral("device"), text(child.device));
    say(QStringLiteral("destination"), text(child.destination));
    say(QStringLiteral("previousDevice"), text(child.previousDevice));
    say(QStringLiteral("generation"), QString::number(child.generation));
    say(QStringLiteral("revision"), QString::number(child.revision));
    say(QStringLiteral("archived"), QString::number(child.archived ? child.archived->size() : 0));
}

// --- The family's videos, as the parents' phone writes and reads them ------------------

/// Writes `value` as the payload of the record `name` of the parents' zone `zone`.
void writeParentsRecord(Peer &peer, const QString &type, const QString &name, const CloudZoneID &zone,
                        const QJsonValue &value)
{
    std::optional<CloudRecord> stored = awaitCloud(peer.pairing.record(name, zone, QStringList()));
    CloudRecord record = stored.value_or(CloudRecord(type, CloudRecordID(name, zone)));
    setRecordPayload(record, value);
    awaitCloud(peer.pairing.saveRecord(record));
}

CloudZoneID deviceZone(Peer &peer, const QString &installation, bool control)
{
    const QUuid device = QUuid::fromString(installation);
    const QString owner = peer.household().zone.ownerName;
    return control ? DeviceZones::control(device, owner) : DeviceZones::activity(device, owner);
}

/// The household's catalogue record for the computer, naming `family` (which a test may
/// make another household's), with one video per id.
void publishVideos(Peer &peer, const QStringList &arguments)
{
    FamilyVideoCatalog catalog{QUuid::fromString(arguments.value(1)), arguments.value(2).toLongLong(), {}};
    for (const QString &id : arguments.mid(3))
        catalog.videos.append(SharedVideo{QUuid::fromString(id), DouyinVideo{QStringLiteral("7012345678901234567"),
                                                                             QStringLiteral("家庭视频")},
                                          Date(800000000), {}, std::nullopt});
    writeParentsRecord(peer, QStringLiteral("KVVideoCatalog"),
                       QStringLiteral("videos-") + uuidText(peer.household().id),
                       deviceZone(peer, arguments.value(0), true), catalog.toJson());
}

void requestVideos(Peer &peer, const QStringList &arguments)
{
    DeviceCacheRequests requests{QUuid::fromString(arguments.value(1)), QUuid::fromString(arguments.value(2)), {}, {}, {}};
    if (arguments.value(3) != QLatin1String("-"))
        requests.playbackKey = QByteArray::fromBase64(arguments.value(3).toLatin1());
    for (const QString &entry : arguments.mid(4)) {
        const QStringList parts = entry.split(u'=');
        const QStringList request = parts.value(1).split(u'/');
        QJsonObject json{{QStringLiteral("id"), request.value(1)}, {QStringLiteral("action"), request.value(0)}};
        if (request.size() > 2)
            json.insert(QStringLiteral("version"), request.value(2));
        requests.requests.insert(QUuid::fromString(parts.value(0)), SharedCacheRequest::fromJson(json));
    }
    writeParentsRecord(peer, QStringLiteral("KVVideoCacheRequests"),
                       QStringLiteral("video-cache-requests-") + uuidText(peer.household().id),
                       deviceZone(peer, arguments.value(0), true), requests.toJson());
}

/// One parent edit of the child `name`, on the record as the household lists it now.
void editChild(Peer &peer, const QString &name, const std::function<ChildEdit(const HouseholdChild &)> &edit)
{
    const Household household = peer.household();
    const HouseholdChild child = childRecord(peer, household, name);
    awaitCloud(peer.pairing.editChild(child, household, edit(child)));
}

/// The child's receipt in the activity zone of its computer, as the parents read it.
CloudRecord receiptOf(Peer &peer, const QString &name)
{
    const Household household = peer.household();
    const HouseholdChild child = peer.childNamed(household, name);
    if (!child.device)
        throw PairingFailure(QStringLiteral("设备分配已变化。"));
    const CloudZoneID zone = DeviceZones::activity(*child.device, household.zone.ownerName);
    const std::optional<CloudRecord> receipt =
        awaitCloud(peer.pairing.record(uuidText(child.id), zone, peer.pairing.database(zone)));
    if (!receipt)
        throw PairingFailure(QStringLiteral("训练备份尚未下载。"));
    return *receipt;
}

void showReport(Peer &peer, const QString &name)
{
    const std::optional<ChildBackup> backup = BackupAsset::read(receiptOf(peer, name));
    if (!backup || !backup->history.rewardReport)
        throw PairingFailure(QStringLiteral("训练备份尚未下载。"));
    qint64 balance = 0;
    QStringList ids;
    for (const WalletEvent &event : backup->history.rewardReport->events) {
        balance += event.stars;
        ids.append(event.id);
    }
    say(QStringLiteral("rounds"), QString::number(backup->history.rounds.size()));
    say(QStringLiteral("balance"), QString::number(balance));
    say(QStringLiteral("eventIDs"), ids.join(u','));
}

void showActivity(Peer &peer, const QString &name)
{
    const Household household = peer.household();
    const HouseholdChild child = peer.childNamed(household, name);
    ParentActivityArchive archive(household.id, peerFolder() + QStringLiteral("/activity"));
    for (const UnreadableActivityEvent &skipped : awaitCloud(peer.pairing.downloadActivityEvents(household, archive)))
        say(QStringLiteral("problem"), skipped.reason);
    const ParentActivityArchive::Events page =
        archive.events(ParentActivityArchive::Subject::child(child.id), ActivityFilter::all(), std::nullopt, 1000);
    for (auto event = page.events.crbegin(); event != page.events.crend(); ++event)
        say(QStringLiteral("event"), event->action + u'|' + event->detail);
}

int parents(Peer &peer, const QStringList &arguments)
{
    const QString command = arguments.value(0);
    if (command.startsWith(QLatin1String("chat-"))) {
        return test::runParentChatCommand(peer.pairing, peer.household(), peerFolder(), arguments, say) ? 0 : 64;
    } else if (command.startsWith(QLatin1String("junqi-"))) {
        return test::runParentJunqiCommand(peer.pairing, peer.container, peer.household(), arguments, say) ? 0 : 64;
    } else if (command == QLatin1String("create-household")) {
        createHousehold(peer);
    } else if (command == QLatin1String("add-mac")) {
        awaitCloud(peer.pairing.addMac(arguments.value(1), arguments.value(2), peer.household()));
    } else if (command == QLatin1String("share-device")) {
        shareDevice(peer, QUuid::fromString(arguments.value(1)));
    } else if (command == QLatin1String("add-child")) {
        awaitCloud(peer.pairing.addChild(arguments.value(1), peer.household()));
        say(QStringLiteral("child"), uuidText(peer.childNamed(peer.household(), arguments.value(1)).id));
    } else if (command == QLatin1String("assign")) {
        const Household household = peer.household();
        const HouseholdChild child = peer.childNamed(household, arguments.value(1));
        awaitCloud(peer.pairing.editChild(child, household, ChildEdit::assign(QUuid::fromString(arguments.value(2)))));
    } else if (command == QLatin1String("reconcile")) {
        devicePass(peer);
    } else if (command == QLatin1String("show")) {
        showChild(peer, arguments.value(1));
    } else if (command == QLatin1String("publish-videos")) {
        publishVideos(peer, arguments.mid(1));
    } else if (command == QLatin1String("request-videos")) {
        requestVideos(peer, arguments.mid(1));
    } else if (command == QLatin1String("grade")) {
        editChild(peer, arguments.value(1), [&](const HouseholdChild &child) {
            LearningSettings settings = child.learning.value_or(LearningSettings());
            settings.grade = arguments.value(2).toLongLong();
            return ChildEdit::learning(settings);
        });
    } else if (command == QLatin1String("viewing-cap")) {
        editChild(peer, arguments.value(1), [&](const HouseholdChild &child) {
            RewardRules rules = child.effectiveRules();
            rules.weekdayMinutes = arguments.value(2).toLongLong();
            rules.weekendMinutes = arguments.value(3).toLongLong();
            return ChildEdit::rewards(rules);
        });
    } else if (command == QLatin1String("pause-viewing")) {
        editChild(peer, arguments.value(1), [&](const HouseholdChild &) {
            return ChildEdit::viewingPaused(arguments.value(2) == QLatin1String("on"));
        });
    } else if (command == QLatin1String("viewing-hours")) {
        editChild(peer, arguments.value(1), [&](const HouseholdChild &child) {
            RewardRules rules = child.effectiveRules();
            rules.opens = arguments.value(2).toLongLong();
            rules.closes = arguments.value(3).toLongLong();
            return ChildEdit::rewards(rules);
        });
    } else if (command == QLatin1String("reward")) {
        editChild(peer, arguments.value(1), [&](const HouseholdChild &) {
            RewardCommand reward;
            reward.id = QUuid::createUuid();
            reward.action = RewardCommand::Action::adjust;
            reward.amount = arguments.value(2).toLongLong();
            reward.reason = QStringLiteral("家长奖励");
            return ChildEdit::command(reward);
        });
    } else if (command == QLatin1String("gift")) {
        editChild(peer, arguments.value(1), [&](const HouseholdChild &child) {
            RewardRules rules = child.effectiveRules();
            const GiftItem gift = GiftItem::make(arguments.value(2), arguments.value(3).toLongLong(),
                                                 arguments.value(4).toLongLong());
            rules.gifts.append(gift);
            say(QStringLiteral("gift"), uuidText(gift.id));
            return ChildEdit::rewards(rules);
        });
    } else if (command == QLatin1String("report")) {
        showReport(peer, arguments.value(1));
    } else if (command == QLatin1String("activity")) {
        showActivity(peer, arguments.value(1));
    } else if (!test::runParentVideoCommand(peer.pairing, peer.household(), arguments, say)) {
        return 64;
    }
    return 0;
}

// --- A household computer -------------------------------------------------------------

ChildProfiles openProfiles()
{
    return ChildProfiles(AppPaths::dataRoot(), std::nullopt, DeviceSecret::walletKey(), false);
}

const ChildProfile &profileNamed(ChildProfiles &profiles, const QString &name)
{
    for (const ChildProfile &profile : profiles.profiles()) {
        if (profile.name == name && profile.isLinked())
            return profile;
    }
    throw PairingFailure(QStringLiteral("孩子档案不存在。"));
}

/// This computer's household pass: the assignments read as the sync pass reads them, then
/// the child session's household sync over this computer's profiles.
void sync(Peer &peer)
{
    const QUuid installation = installationID();
    const std::optional<MacActivityBinding> binding = awaitCloud(peer.pairing.macAssignments(installation));
    if (!binding) {
        say(QStringLiteral("paired"), QStringLiteral("false"));
        return;
    }
    for (const QString &problem : binding->problems)
        say(QStringLiteral("problem"), problem);
    ChildSession session(false);
    if (!session.catalog())
        throw PairingFailure(session.errorText());
    // Profiles published after linking (or withdrawing): the backup has not gone yet.
    QObject::connect(&session, &ChildSession::profilesChanged, [] { reached(QStringLiteral("linked")); });
    // A backup uploaded and confirmed, the release of a hand-over among them.
    QObject::connect(&session, &ChildSession::reportedChanged, [] { reached(QStringLiteral("released")); });
    const QStringList problems = awaitCloud(session.syncHousehold(binding->assignments, installation, FamilyStatus(),
                                                                  peer.pairing, 1, [] { return 1; }));
    for (const QString &problem : problems)
        say(QStringLiteral("problem"), problem);
    say(QStringLiteral("assignments"), QString::number(binding->assignments.size()));
}

/// The child finishes a typing round under the family's rules, and a parent at this
/// computer adds a reward: both land in the ledger.
void earn(Peer &peer, const QString &name)
{
    ChildProfiles profiles = openProfiles();
    const ChildProfile &profile = profileNamed(profiles, name);
    if (!profile.available)
        throw PairingFailure(QStringLiteral("此档案目前未分配给本机。"));
    const std::optional<QList<MacAssignment>> assignments = awaitCloud(peer.pairing.macAssignmentList(installationID()));
    for (const MacAssignment &assignment : assignments.value_or(QList<MacAssignment>())) {
        if (assignment.child.id != profile.child)
            continue;
        const HouseholdChild &child = assignment.child;
        const auto store = profiles.store(profile.id);
        store->applyFamilyRules(child.effectiveRules(), child.commands.value_or(QList<RewardCommand>()),
                                child.generation, child.revision, Date::now());
        store->save(RoundResult{QUuid::createUuid(), 1, 180, 180, true});
        store->localAdjustment(5, QStringLiteral("认真练习"), QUuid::createUuid(), Date::now());
        return;
    }
    throw PairingFailure(QStringLiteral("此档案目前未分配给本机。"));
}

void showProfile(const QString &name)
{
    ChildProfiles profiles = openProfiles();
    const ChildProfile &profile = profileNamed(profiles, name);
    say(QStringLiteral("available"), profile.available ? QStringLiteral("true") : QStringLiteral("false"));
    say(QStringLiteral("generation"), QString::number(profile.generation));
    // The whole ledger, every row checked under this computer's own key.
    const TrainingHistory history = profiles.store(profile.id)->history(true);
    qint64 balance = 0;
    QStringList ids;
    for (const WalletEvent &event : history.rewardReport->events) {
        balance += event.stars;
        ids.append(event.id);
    }
    say(QStringLiteral("rounds"), QString::number(history.rounds.size()));
    say(QStringLiteral("balance"), QString::number(balance));
    say(QStringLiteral("events"), QString::number(ids.size()));
    ids.sort();
    say(QStringLiteral("eventIDs"), ids.join(u','));
}

/// The child's edit of a backup on a receipt record (see "forge" above).
void forgeBackup(Peer &peer, const QStringList &arguments)
{
    const CloudZoneID activity = DeviceZones::activity(QUuid::fromString(arguments.value(1)), arguments.value(0));
    const QUuid child = QUuid::fromString(arguments.value(2));
    const QString how = arguments.value(3);
    std::optional<CloudRecord> receipt =
        awaitCloud(peer.pairing.record(uuidText(child), activity, peer.pairing.database(activity)));
    const std::optional<CloudAsset> asset = receipt ? receipt->valueAs<CloudAsset>(BackupAsset::field) : std::nullopt;
    if (!asset)
        throw PairingFailure(QStringLiteral("训练备份尚未下载。"));
    if (how == QLatin1String("unsigned")) {
        receipt->removeValue(BackupAsset::signatureField);
        awaitCloud(peer.pairing.saveRecord(*receipt));
        return;
    }
    QFile file(asset->filePath);
    if (!file.open(QIODevice::ReadOnly))
        throw PairingFailure(QStringLiteral("训练备份尚未下载。"));
    QJsonObject backup = QJsonDocument::fromJson(file.readAll()).object();
    file.close();
    QJsonObject history = backup.value(QStringLiteral("history")).toObject();
    QJsonObject report = history.value(QStringLiteral("rewardReport")).toObject();
    QJsonArray events = report.value(QStringLiteral("events")).toArray();
    if (events.isEmpty())
        throw PairingFailure(QStringLiteral("训练备份里没有心愿券记录。"));
    QJsonObject added = events.last().toObject();
    // Another event like the last one (a parent's reward at this computer), under a new id.
    const QString lastID = added.value(QStringLiteral("id")).toString();
    const QString suffix = lastID.section(u':', -1);
    const QString fresh = uuidText(QUuid::createUuid());
    added.insert(QStringLiteral("id"), lastID.left(lastID.size() - suffix.size())
                                           + (suffix == suffix.toLower() ? fresh.toLower() : fresh));
    added.insert(QStringLiteral("stars"), 9999);
    events.append(added);
    report.insert(QStringLiteral("events"), events);
    history.insert(QStringLiteral("rewardReport"), report);
    backup.insert(QStringLiteral("history"), history);
    const QByteArray forged = QJsonDocument(backup).toJson(QJsonDocument::Compact);

    if (how == QLatin1String("damaged")) {
        // The file in the cloud folder itself; its record stays as it was.
        QFile stored(asset->filePath);
        if (!stored.open(QIODevice::WriteOnly | QIODevice::Truncate) || stored.write(forged) != forged.size())
            throw PairingFailure(QStringLiteral("无法写入临时文件，请检查磁盘空间后重试。"));
        return;
    }
    QFile written(peerFolder() + QStringLiteral("/forged-backup.json"));
    if (!written.open(QIODevice::WriteOnly | QIODevice::Truncate) || written.write(forged) != forged.size())
        throw PairingFailure(QStringLiteral("无法写入临时文件，请检查磁盘空间后重试。"));
    written.close();
    receipt->setValue(BackupAsset::field, CloudAsset{written.fileName()});
    const QString digest = BackupAsset::digest(forged);
    receipt->setValue(BackupAsset::digestField, digest);
    if (how == QLatin1String("signed-here")) {
        const QByteArray key = DeviceSecret::backupSigningKey();
        const QByteArray publicKey = Crypto::ed25519PublicKey(key);
        const qint64 generation = receipt->valueAs<qint64>(QStringLiteral("generation")).value_or(0);
        receipt->setValue(BackupAsset::signatureField,
                          Crypto::ed25519Sign(key, BackupAsset::signedMessage(child, generation, digest)));
        receipt->setValue(BackupAsset::signerField, publicKey);
        std::optional<CloudRecord> published =
            awaitCloud(peer.pairing.record(BackupAsset::keyRecordName, activity, peer.pairing.database(activity)));
        if (!published)
            published = CloudRecord(BackupAsset::keyRecordType, CloudRecordID(BackupAsset::keyRecordName, activity));
        published->setValue(BackupAsset::keyField, publicKey);
        awaitCloud(peer.pairing.saveRecord(*published));
    } else if (how != QLatin1String("added-row")) {
        throw PairingFailure(QStringLiteral("未知的改法。"));
    }
    awaitCloud(peer.pairing.saveRecord(*receipt));
}

int computer(Peer &peer, const QStringList &arguments)
{
    const QString command = arguments.value(0);
    if (command == QLatin1String("device-code")) {
        say(QStringLiteral("installation"), uuidText(installationID()));
        say(QStringLiteral("code"), awaitCloud(peer.pairing.deviceCode(installationID())));
    } else if (command == QLatin1String("accept")) {
        awaitCloud(peer.pairing.acceptHouseholdInvitation(QUrl(arguments.value(1)), false, installationID()));
    } else if (command == QLatin1String("sync")) {
        sync(peer);
    } else if (command == QLatin1String("earn")) {
        earn(peer, arguments.value(1));
    } else if (command == QLatin1String("show")) {
        showProfile(arguments.value(1));
    } else if (command == QLatin1String("forge")) {
        forgeBackup(peer, arguments.mid(1));
    } else {
        return 64;
    }
    return 0;
}

int perform(const QStringList &arguments)
{
    if (arguments.size() < 4) {
        std::fputs("usage: household_peer <cloud folder> <account> parents|computer <command> [arguments]\n", stderr);
        return 64;
    }
    try {
        Peer peer(arguments[0], arguments[1]);
        const QStringList command = arguments.mid(3);
        const int status = arguments[2] == QLatin1String("parents") ? parents(peer, command) : computer(peer, command);
        if (status == 0)
            say(QStringLiteral("ok"), arguments[3]);
        return status;
    } catch (const KivoraError &failure) {
        std::fprintf(stderr, "failure: %s\n", failure.message().toUtf8().constData());
    } catch (const CloudError &error) {
        std::fprintf(stderr, "cloud error %d\n", int(error.code()));
    } catch (const DecodingError &error) {
        std::fprintf(stderr, "decoding error: %s\n", error.what());
    } catch (const std::exception &error) {
        std::fprintf(stderr, "error: %s\n", error.what());
    }
    return 2;
}

} // namespace

int main(int argc, char *argv[])
{
    const QCoreApplication application(argc, argv);
    return perform(QCoreApplication::arguments().mid(1));
}
