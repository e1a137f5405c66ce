// A family member's device in its own process, for the tests: the parents' side runs the
// core's parent operations, a computer's side its upload, each under the account given.
// Part of the tests, not of the program.
//
// Usage: family_peer <cloud folder> <account>   (the environment gives the data folders)
// Reads one command per line on stdin and answers with one line on stdout:
//   household                            -> "household <family id>"      (parents)
//   computer <installation> <account>    -> "computer <control url> <activity url>" (parents)
//   download <archive folder>            -> "downloaded <skipped records>"  (parents)
//   events <archive folder> <limit>      -> "events <time>:<id>,..." newest first (parents)
//   answer <device> approve|refuse|leave -> waits for the computer's live, unanswered
//                                           parent-access request (woken by the request
//                                           subscription's pushes), answers it or leaves it
//                                           unanswered: "answered <request id>" | "seen <request id>"
//   pending <device>                     -> "pending <request id>" | "pending none" (parents)
//   create-family <family> <child> [<code>] -> "created": the older family, inviting <code> (parents)
//   invite                               -> "invited"                    (parents)
//   parent-status                        -> "status <pairing status>"    (parents)
//   links                                -> "links <control url> <activity url>" (parents)
//   confirm <installation>               -> "confirmed"                  (parents)
//   receive-code                         -> "code <receive code>"        (computer)
//   join <url>                           -> "joined": accepts an older family's invitation (computer)
//   child-status <installation> <name>   -> "status <pairing status>"    (computer)
//   accept <url>                         -> "accepted"                   (computer)
//   record <count>                       -> "recorded"  sign-in lines in this computer's journal
//   journal [<family>]                   -> "journal <time>:<id>,..." the journal's events the parents'
//                                           archive keeps (device audit events), in order: those of
//                                           no family, or those bound for <family> (first)
//   upload <family> <installation> <owner> -> "started", then "uploaded ok" | "uploaded <problem>"
//   files-access <child>                 -> "access <generation> <device or ->": the child's file
//                                           library brought in line with the household (parents)
//   publish <child> <path> <name> <type> -> "published <file id>": the file at <path> into the
//                                           child's file zone, its bytes attached below the
//                                           local-network size (parents)
//   send <child> <file id> <path> <port> -> "sent <size>": a published file's bytes over the
//                                           local-network upload to 127.0.0.1:<port>, resumed
//                                           from the proved point until the computer holds it
//   publish-hostile <child>              -> "published <file id>": a study-file record the
//                                           computer refuses (a name beyond the zone's bound),
//                                           written as a damaged or newer phone might (parents)
//   remove <child> <file id>             -> "removed": the file marked removed (parents)
//   receipts <child>                     -> "receipts <file id>,...": the ids the child's
//                                           computer says it holds, in text order (parents)
//   quit
// A pairing status is "<message>|<generation>|<request ids, comma-separated>|<PIN scope or ->".
// Failures answer "error <text>".
#include "KivoraCore/Activity/MacActivityLog.h"
#include "KivoraCore/FamilyActivity/ParentActivityArchive.h"
#include "KivoraCore/FamilyCloud/FamilyPairing.h"
#include "KivoraCore/FamilyCloud/RecordPayload.h"
#include "KivoraCore/Foundation/UuidText.h"
#include "KivoraCore/Household/DeviceZones.h"
#include "KivoraCore/Household/Directory.h"
#include "KivoraCore/Session/ChildSession.h"
#include "KivoraPlatform/Cloud/CloudContainer.h"
#include "KivoraPlatform/Defaults/UserDefaults.h"
#include "KivoraPlatform/Keychain/Keychain.h"
#include "KivoraPlatform/Keychain/MemoryKeychainBackend.h"
#include "tests/KivoraCore/FamilyCloud/FamilyPeerFiles.h"
#include "tests/support/LineCommands.h"

#include <QCoreApplication>
#include <QCoroSignal>

using namespace kivora;

namespace {

using kivora::test::answerLine;

/// "<seconds since 1970>:<id>" of an event.
QString peerEventText(const FamilyActivityEvent &event)
{
    return QString::number(event.date.unixSeconds(), 'f', 3) + QLatin1Char(':') + event.id;
}

struct Peer {
    CloudContainer container;
    FamilyPairing pairing;
    ChildSession session{false};
    MacActivityLog log{UserDefaults::standard()};
    std::optional<Household> household;
    test::PeerFileLibrary files;

    Peer(const QString &folder, const QString &account)
        : container(folder, account), pairing(container, UserDefaults::standard())
    {
        log.setSession(&session);
        pairing.followFamilyAccess();
    }
};

QCoro::Task<QString> makeHousehold(Peer &peer)
{
    const CloudZoneID zone(QStringLiteral("KivoraParents"));
    QCoro::Task<CloudZoneID> making = peer.container.privateDatabase().saveZone(zone);
    co_await making;
    const QUuid family = QUuid::createUuid();
    CloudRecord record(QStringLiteral("KVHousehold"), CloudRecordID(QStringLiteral("household"), zone));
    const Directory directory{family, QStringLiteral("我们家"), {}};
    setRecordPayload(record, directory.toJson());
    QCoro::Task<CloudRecord> saving = peer.pairing.saveRecord(record);
    co_await saving;
    QCoro::Task<std::optional<Household>> reading = peer.pairing.household();
    peer.household = co_await reading;
    co_return uuidText(family);
}

QCoro::Task<QString> addComputer(Peer &peer, QUuid device, QString account)
{
    const QString mine = QString::fromLatin1(CloudZoneID::currentUserDefaultName);
    QStringList urls;
    const QList<CloudZoneID> zones{DeviceZones::control(device, mine), DeviceZones::activity(device, mine)};
    for (const CloudZoneID &zone : zones) {
        QCoro::Task<CloudZoneID> making = peer.container.privateDatabase().saveZone(zone);
        co_await making;
        CloudRecord marker(QStringLiteral("KVDeviceFamily"), CloudRecordID(QStringLiteral("household"), zone));
        marker.setValue(QStringLiteral("familyID"), uuidText(peer.household->id));
        QCoro::Task<CloudRecord> saving = peer.container.privateDatabase().saveRecord(marker);
        co_await saving;
        const bool control = zone.zoneName.startsWith(QStringLiteral("KVControl-"));
        const FamilyPairing::Allowed allowed{
            {account, control ? CloudShareParticipant::Permission::ReadOnly : CloudShareParticipant::Permission::ReadWrite}};
        QCoro::Task<std::optional<QUrl>> sharing = peer.pairing.zoneShare(zone, allowed);
        const std::optional<QUrl> url = co_await sharing;
        urls << url->toString();
    }
    HouseholdDevice entry;
    entry.id = device;
    entry.name = QStringLiteral("书房电脑");
    entry.account = account;
    QCoro::Task<void> registering = peer.pairing.registerDevice(entry, *peer.household);
    co_await registering;
    QCoro::Task<std::optional<Household>> reading = peer.pairing.household();
    peer.household = co_await reading;
    co_return urls.join(QLatin1Char(' '));
}

/// The live, unanswered request of `device`, waiting for one through the pushes of the
/// request subscription. A push that comes while the cloud is read makes it read again.
QCoro::Task<AdminAccessRequest> awaitRequest(Peer &peer, QUuid device)
{
    QCoro::Task<void> subscribing = peer.pairing.ensureAdminAccessSubscription(false);
    co_await subscribing;
    auto pushes = std::make_shared<int>(0);
    const QMetaObject::Connection counting =
        QObject::connect(&peer.container, &CloudContainer::pushReceived, [pushes](const CloudPush &) { ++*pushes; });
    const std::shared_ptr<void> disconnect(nullptr, [counting](void *) { QObject::disconnect(counting); });
    while (true) {
        const int seen = *pushes;
        QCoro::Task<std::optional<AdminAccessRequest>> reading = peer.pairing.pendingAdminAccessRequest(device, *peer.household);
        const std::optional<AdminAccessRequest> request = co_await reading;
        if (request)
            co_return *request;
        if (*pushes == seen) {
            auto push = qCoro(&peer.container, &CloudContainer::pushReceived);
            co_await push;
        }
    }
}

QString requestIDText(const AdminAccessRequest &request)
{
    return uuidText(request.id);
}

QString peerStatusText(const FamilyStatus &status)
{
    QStringList requests;
    for (const MacRequest &request : status.requests)
        requests << request.id;
    return QStringLiteral("status %1|%2|%3|%4")
        .arg(status.message)
        .arg(status.generation)
        .arg(requests.join(QLatin1Char(',')), status.pinBinding ? status.pinBinding->scope : QStringLiteral("-"));
}

/// The older family's commands; false when `command` is none of them.
QCoro::Task<bool> runOlderFamily(Peer &peer, QString command, QStringList words)
{
    if (command == u"create-family") {
        const std::optional<QString> code = words.size() > 3 ? std::optional(words.value(3)) : std::nullopt;
        QCoro::Task<void> creating = peer.pairing.createFamily(words.value(1), words.value(2), code,
                                                               LearningSettings::make(3, std::nullopt), RewardRules());
        co_await creating;
        answerLine(QStringLiteral("created"));
    } else if (command == u"invite") {
        QCoro::Task<void> inviting = peer.pairing.inviteMac();
        co_await inviting;
        answerLine(QStringLiteral("invited"));
    } else if (command == u"parent-status" || command == u"links") {
        QCoro::Task<FamilyStatus> refreshing = peer.pairing.refreshParentStatus();
        const FamilyStatus status = co_await refreshing;
        if (command == u"links")
            answerLine(QStringLiteral("links %1 %2").arg(status.links.value(FamilyZone::control).toString(),
                                                         status.links.value(FamilyZone::activity).toString()));
        else
            answerLine(peerStatusText(status));
    } else if (command == u"confirm") {
        QCoro::Task<void> confirming = peer.pairing.confirmMacRequest(words.value(1));
        co_await confirming;
        answerLine(QStringLiteral("confirmed"));
    } else if (command == u"receive-code") {
        QCoro::Task<QString> reading = peer.pairing.receiveCode();
        answerLine(QStringLiteral("code ") + co_await reading);
    } else if (command == u"join") {
        QCoro::Task<void> joining = peer.pairing.acceptInvitation(QUrl(words.value(1)));
        co_await joining;
        answerLine(QStringLiteral("joined"));
    } else if (command == u"child-status") {
        QCoro::Task<FamilyStatus> refreshing = peer.pairing.refreshChildStatus(words.value(1), words.value(2));
        answerLine(peerStatusText(co_await refreshing));
    } else {
        co_return false;
    }
    co_return true;
}

QCoro::Task<> run(Peer &peer, QStringList words)
{
    const QString command = words.value(0);
    try {
        QCoro::Task<bool> olderFamily = runOlderFamily(peer, command, words);
        bool answered = co_await olderFamily;
        if (!answered) {
            QCoro::Task<bool> fileLibrary = test::runFileLibraryCommand(peer.pairing, peer.files, words);
            answered = co_await fileLibrary;
        }
        if (answered) {
            // answered there
        } else if (command == u"household") {
            QCoro::Task<QString> making = makeHousehold(peer);
            const QString family = co_await making;
            answerLine(QStringLiteral("household ") + family);
        } else if (command == u"computer") {
            QCoro::Task<QString> adding = addComputer(peer, QUuid(words.value(1)), words.value(2));
            const QString urls = co_await adding;
            answerLine(QStringLiteral("computer ") + urls);
        } else if (command == u"download") {
            ParentActivityArchive archive(peer.household->id, words.value(1));
            QCoro::Task<QList<UnreadableActivityEvent>> reading = peer.pairing.downloadActivityEvents(*peer.household, archive);
            const QList<UnreadableActivityEvent> skipped = co_await reading;
            answerLine(QStringLiteral("downloaded %1").arg(skipped.size()));
        } else if (command == u"events") {
            ParentActivityArchive archive(peer.household->id, words.value(1));
            QStringList ids;
            const auto page = archive.events(ParentActivityArchive::Subject::all(), ActivityFilter(), std::nullopt,
                                             words.value(2).toLongLong());
            for (const FamilyActivityEvent &event : page.events)
                ids << peerEventText(event);
            answerLine(QStringLiteral("events ") + ids.join(QLatin1Char(',')));
        } else if (command == u"answer") {
            QCoro::Task<AdminAccessRequest> waiting = awaitRequest(peer, QUuid(words.value(1)));
            const AdminAccessRequest request = co_await waiting;
            if (words.value(2) == u"leave") {
                answerLine(QStringLiteral("seen ") + requestIDText(request));
            } else {
                QCoro::Task<void> answering =
                    peer.pairing.answerAdminAccessRequest(request, words.value(2) == u"approve", *peer.household);
                co_await answering;
                answerLine(QStringLiteral("answered ") + requestIDText(request));
            }
        } else if (command == u"pending") {
            QCoro::Task<std::optional<AdminAccessRequest>> reading =
                peer.pairing.pendingAdminAccessRequest(QUuid(words.value(1)), *peer.household);
            const std::optional<AdminAccessRequest> request = co_await reading;
            answerLine(QStringLiteral("pending ") + (request ? requestIDText(*request) : QStringLiteral("none")));
        } else if (command == u"accept") {
            QCoro::Task<CloudShareMetadata> lookup = peer.container.fetchShareMetadata(QUrl(words.value(1)));
            const CloudShareMetadata metadata = co_await lookup;
            QCoro::Task<CloudShare> acceptance = peer.container.acceptShare(metadata);
            co_await acceptance;
            answerLine(QStringLiteral("accepted"));
        } else if (command == u"record") {
            for (int i = 0; i < words.value(1).toInt(); ++i)
                peer.log.record(QStringLiteral("小明"), QStringLiteral("孩子登录"), QString::number(i), nullptr,
                                ActivityModule::childSession);
            answerLine(QStringLiteral("recorded"));
        } else if (command == u"journal") {
            QStringList ids;
            const QUuid family = words.size() > 1 ? QUuid(words.value(1)) : QUuid::createUuid();
            const auto batch = peer.log.openLog().eventsAfter(std::nullopt, family, QUuid(), family, {}, 1000000);
            for (const FamilyActivityEvent &event : batch ? batch->events : QList<FamilyActivityEvent>())
                if (event.isDeviceAuditEvent())
                    ids << peerEventText(event);
            answerLine(QStringLiteral("journal ") + ids.join(QLatin1Char(',')));
        } else if (command == u"upload") {
            const QUuid device(words.value(2));
            const MacActivityBinding binding{QUuid(words.value(1)), device, DeviceZones::activity(device, words.value(3)), {}};
            peer.log.startCloudSync(binding, peer.pairing);
            answerLine(QStringLiteral("started"));
            if (peer.log.syncing()) {
                auto ended = qCoro(&peer.log, &MacActivityLog::syncingChanged);
                co_await ended;
            }
            answerLine(QStringLiteral("uploaded ") + peer.log.syncProblem().value_or(QStringLiteral("ok")));
        } else if (command == u"quit") {
            QCoreApplication::quit();
        } else {
            answerLine(QStringLiteral("error unknown command"));
        }
    } catch (const std::exception &failure) {
        answerLine(QStringLiteral("error ") + QString::fromUtf8(failure.what()));
    }
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() != 3)
        return 64;
    Keychain::setSharedBackendForTesting(std::make_shared<MemoryKeychainBackend>());
    Peer peer(arguments[1], arguments[2]);
    return kivora::test::serveLineCommands([&peer](const QStringList &words) { run(peer, words); });
}
