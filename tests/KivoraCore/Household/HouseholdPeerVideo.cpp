// The parents' video commands of household_peer:
//
//   video-report <installation>     "report=<JSON>" (or "none"), "requests=<count>",
//                                   "key=<bytes>" (or "none"), then per thumbnail version of
//                                   the report "thumbnail=<video>:<version>:<valid|invalid|sentence>"
//   send-request <installation> <video id> <action> [<version>]    "request=<id>"
//   video-preview <installation> <version>   "preview=<bytes>" and "digest=<SHA-256, hex>" of
//                                   the joined file (removed again), or "preview=none"
//   playback-key <installation>     makes the key for the parents and the computer's account
//   share-video <request id> <work id> <title> <added> [<tag>...]   "revision=<n>"
//   tag-video <entry id> <chosen at> [<tag>...]
//   remove-video <entry id>
//   family-videos                   "revision=<n>", then "video=<id>|<work id>|<tags, comma-separated>"
#include "tests/KivoraCore/Household/HouseholdPeerVideo.h"

#include "KivoraCore/Foundation/UuidText.h"
#include "KivoraCore/Household/DeviceZones.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Video/VideoThumbnail.h"
#include "KivoraPlatform/Crypto/Crypto.h"
#include "tests/KivoraPlatform/Cloud/CloudTestSupport.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <optional>

namespace kivora::test {

namespace {

using Say = std::function<void(QString, QString)>;

// Prints from one status fetch, then downloads the thumbnails one after another. The request count
// and key size come before the check for a report, so a computer that has sent none still gets its
// "requests" and "key" lines.
void showReport(FamilyPairing &pairing, const Household &household, const QUuid &device, const Say &say)
{
    const FamilyPairing::DeviceVideoStatus status = awaitCloud(pairing.videoStatusWithKey(device, household));
    say(QStringLiteral("report"), status.report ? QString::fromUtf8(QJsonDocument(status.report->toJson().toObject())
                                                                        .toJson(QJsonDocument::Compact))
                                                : QStringLiteral("none"));
    say(QStringLiteral("requests"), QString::number(status.requests.size()));
    say(QStringLiteral("key"), status.playbackKey ? QString::number(status.playbackKey->size()) : QStringLiteral("none"));
    if (!status.report)
        return;
    // value_or returns a temporary map. Called on a temporary, asKeyValueRange takes the map into
    // the range object, which keeps it alive for the whole loop. A report without thumbnail
    // versions gives an empty map and so no lines.
    for (const auto &[video, version] : status.report->thumbnailVersions.value_or(QMap<QUuid, QUuid>()).asKeyValueRange()) {
        QString state;
        try {
            // The dereference applies to the result of thumbnail(video), not to the report. It
            // relies on the report having a thumbnail for an id taken from its own version map.
            const QByteArray jpeg = awaitCloud(pairing.thumbnailJPEG(*status.report->thumbnail(video), household));
            state = isValidThumbnailJPEG(jpeg) ? QStringLiteral("valid") : QStringLiteral("invalid");
        } catch (const KivoraError &failure) {
            // A failed download becomes the third field of this video's line, and the loop goes on
            // to the next one. Exceptions of other types still end the command.
            state = failure.message();
        }
        say(QStringLiteral("thumbnail"), uuidText(video) + u':' + uuidText(version) + u':' + state);
    }
}

// The downloaded file belongs to this function: it is read whole into memory and deleted, and what
// remains is its size and digest, enough for a script to compare the content with what the
// computer uploaded.
void downloadPreview(FamilyPairing &pairing, const Household &household, const QUuid &device, const QUuid &version,
                     const Say &say)
{
    const std::optional<QString> file = awaitCloud(pairing.downloadReviewPreview(version, device, household));
    if (!file) {
        say(QStringLiteral("preview"), QStringLiteral("none"));
        return;
    }
    QFile joined(*file);
    const bool opened = joined.open(QIODevice::ReadOnly);
    // A file that does not open counts as zero bytes. The output is then "preview=0" with the
    // digest of empty input, which stays distinct from "preview=none" for no file at all.
    const QByteArray bytes = opened ? joined.readAll() : QByteArray();
    // QFile::remove closes the file before deleting it, so no separate close is needed. The bytes
    // were copied out above.
    joined.remove();
    say(QStringLiteral("preview"), QString::number(bytes.size()));
    say(QStringLiteral("digest"), QString::fromLatin1(Crypto::sha256(bytes).toHex()));
}

// Collects the accounts the key is meant for: the caller's own, the one listed for the computer,
// and the second parent's. The list has three entries in every case; an unlisted device or a
// household without a second parent leaves a null string in its place.
void makePlaybackKey(FamilyPairing &pairing, const Household &household, const QUuid &device)
{
    const QString me = awaitCloud(pairing.accountRecordName());
    QString account;
    for (const HouseholdDevice &listed : household.devices) {
        if (listed.id == device)
            account = listed.account;
    }
    const QStringList members{me, account, household.secondParent.value_or(QString())};
    // The control zone is addressed through the owner of the household's zone, not through `me`:
    // the two differ when the second parent runs the command.
    awaitCloud(pairing.ensurePlaybackKey(household.id, device, DeviceZones::control(device, household.zone.ownerName),
                                         members));
}

// Lets the request decoder translate the action's text, so the command line accepts the same names
// as a stored request. The random id just fills the throwaway object and is dropped with it.
SharedCacheAction actionNamed(const QString &text)
{
    return SharedCacheRequest::fromJson(QJsonObject{{QStringLiteral("id"), uuidText(QUuid::createUuid())},
                                                    {QStringLiteral("action"), text}})
        .action;
}

// The revision line comes first and is printed for an empty catalogue too, so a script can tell
// "no videos" from a command that failed.
void listCatalogue(FamilyPairing &pairing, const Household &household, const Say &say)
{
    const FamilyVideoCatalog catalog = awaitCloud(pairing.familyVideoCatalog(household));
    say(QStringLiteral("revision"), QString::number(catalog.revision));
    for (const SharedVideo &video : catalog.videos)
        say(QStringLiteral("video"), uuidText(video.id) + u'|' + video.work.id + u'|' + video.tags.join(u','));
}

} // namespace

// Missing arguments do not stop a command here: QStringList::value returns a null string past the
// end, which turns into a null UUID or the number 0. Cloud failures leave through awaitCloud to
// the caller, except those of single thumbnails in showReport.
bool runParentVideoCommand(FamilyPairing &pairing, const Household &household, const QStringList &arguments,
                           const Say &say)
{
    const QString command = arguments.value(0);
    // Parsed before the command is known, since its meaning depends on the branch: an
    // installation, a request id or a catalogue entry. "family-videos" has no such argument and
    // ignores the null UUID.
    const QUuid first = QUuid::fromString(arguments.value(1));
    if (command == QLatin1String("video-report")) {
        showReport(pairing, household, first, say);
    } else if (command == QLatin1String("send-request")) {
        // The version is the fifth element, so four elements mean "no version". A fifth one that
        // is not a UUID gives a null UUID inside a filled optional, which is not the same as none.
        const std::optional<QUuid> version =
            arguments.size() > 4 ? std::optional(QUuid::fromString(arguments.value(4))) : std::nullopt;
        const SharedCacheRequest request = SharedCacheRequest::make(actionNamed(arguments.value(3)), version);
        // The video id comes before the installation in this call, the reverse of the command
        // line. The request's id is printed once the sending has succeeded.
        awaitCloud(pairing.sendCacheRequest(request, QUuid::fromString(arguments.value(2)), first, household));
        say(QStringLiteral("request"), uuidText(request.id));
    } else if (command == QLatin1String("video-preview")) {
        downloadPreview(pairing, household, first, QUuid::fromString(arguments.value(2)), say);
    } else if (command == QLatin1String("playback-key")) {
        makePlaybackKey(pairing, household, first);
    } else if (command == QLatin1String("share-video")) {
        // Everything from the sixth element on is a tag; mid returns an empty list when there are
        // none. The date is read as a plain number, and text that is not one becomes 0.
        const FamilyVideoCatalog catalog = awaitCloud(pairing.addSharedVideo(
            DouyinVideo{arguments.value(2), arguments.value(3)}, first, Date(arguments.value(4).toDouble()),
            arguments.mid(5), household));
        say(QStringLiteral("revision"), QString::number(catalog.revision));
    } else if (command == QLatin1String("tag-video")) {
        awaitCloud(pairing.updateSharedVideoTags(arguments.mid(3), first, Date(arguments.value(2).toDouble()), household));
    } else if (command == QLatin1String("remove-video")) {
        awaitCloud(pairing.removeSharedVideo(first, household));
    } else if (command == QLatin1String("family-videos")) {
        listCatalogue(pairing, household, say);
    } else {
        // An unknown command has printed nothing and touched no cloud data by now, so the caller
        // can still try the name elsewhere.
        return false;
    }
    return true;
}

} // namespace kivora::test
