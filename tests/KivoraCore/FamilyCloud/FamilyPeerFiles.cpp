/*
 * Answers a family peer's file-library commands and carries out the file transfer behind one of
 * them. runFileLibraryCommand picks a branch by the first word and keeps its state in the
 * PeerFileLibrary it is given: files-access stores a child's recipient there, and the other
 * commands look it up through recipientOf, so files-access has to come first for a child. In the
 * same way publish stores the file that a later send finds by its id. A send runs through
 * sendFile, which asks for the resume point and uploads from there, while askComputer makes each
 * request and has its receipt checked.
 */
#include "KivoraCore/Foundation/UuidText.h"
#include "tests/KivoraCore/FamilyCloud/FamilyPeerFiles.h"

#include "KivoraCore/FamilyCloud/FamilyPairing.h"
#include "KivoraCore/FamilyCloud/RecordPayload.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Files/FileParcel.h"
#include "KivoraCore/Household/DeviceZones.h"
#include "tests/support/LineCommands.h"

#include <QCoroSignal>
#include <QFile>
#include <QNetworkReply>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>

namespace kivora::test {

namespace {

/// Requests one transfer may take before the sender gives up: a refused or cut request is
/// followed by a fresh look at the computer's resume point.
constexpr int sendAttempts = 6;

// The result refers into the library's map, so it follows that entry: a later files-access for the
// child changes what the reference shows.
const FileRecipient &recipientOf(const PeerFileLibrary &library, const QUuid &child)
{
    const auto found = library.recipients.constFind(child);
    if (found == library.recipients.constEnd())
        throw PairingFailure(QStringLiteral("no file access for this child yet"));
    return *found;
}

/// Sends one request of the upload to the computer at `base` (a PUT with the body file
/// `body`) and gives the byte count its receipt proves; the receipt's check throws for
/// anything else.
QCoro::Task<qint64> askComputer(QNetworkAccessManager &network, FileParcel parcel, FileRecipient recipient, QUrl base,
                                QString method, QString body)
{
    FileParcel::Request request = parcel.request(base, recipient, method);
    // Kept in the coroutine's frame because put() reads from the open file while the upload runs;
    // closing it before the reply has finished would cut the body short.
    std::unique_ptr<QFile> bodyFile;
    QNetworkReply *reply = nullptr;
    if (method == u"HEAD") {
        reply = network.head(request.request);
    } else {
        bodyFile = std::make_unique<QFile>(body);
        if (!bodyFile->open(QIODevice::ReadOnly))
            throw PairingFailure(QStringLiteral("the body file cannot be read"));
        request.request.setHeader(QNetworkRequest::ContentLengthHeader, bodyFile->size());
        reply = network.put(request.request, bodyFile.get());
    }
    // The coroutine is resumed from the reply's own finished signal, so the reply is left to the
    // event loop instead of being deleted inside its signal. The owner also covers the throw of a
    // rejected receipt.
    const std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> owned(reply, [](QNetworkReply *r) { r->deleteLater(); });
    // A reply that has already finished does not emit the signal again, and waiting for it would
    // never end.
    if (!reply->isFinished())
        co_await qCoro(reply, &QNetworkReply::finished);
    // A request that got no HTTP answer arrives here as status 0 with empty headers, so network
    // errors need no check of their own.
    co_return parcel.file.verifyReceipt(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                                        QString::fromLatin1(reply->rawHeader("X-Received")),
                                        QString::fromLatin1(reply->rawHeader("X-Proof")), request.requestID, recipient);
}

/// The phone's transfer of `file` (its bytes at `path`) to the computer listening on
/// 127.0.0.1:`port`: the resume point, then a PUT from it, again from the proved point until
/// the computer holds the whole file. The bytes the computer proved last.
QCoro::Task<qint64> sendFile(QNetworkAccessManager &network, StudyFile file, QString path, FileRecipient recipient,
                             quint16 port)
{
    QUrl base;
    base.setScheme(QStringLiteral("http"));
    base.setHost(QStringLiteral("127.0.0.1"));
    base.setPort(port);
    QTemporaryDir work;
    const QString body = work.filePath(QStringLiteral("body"));
    // -1 means the resume point is unknown and has to be asked for; from 0 up it is the byte count
    // of the last receipt.
    qint64 held = -1;
    // The HEAD requests count as attempts too. A smooth transfer takes two, and six leave room for
    // two failed PUTs: HEAD, PUT, HEAD, PUT, HEAD, PUT. An empty file is done after the first
    // HEAD, since 0 < 0 ends the loop.
    for (int attempt = 0; attempt < sendAttempts && held < file.size; ++attempt) {
        try {
            if (held < 0) {
                QCoro::Task<qint64> asking = askComputer(network, FileParcel{file, 0}, recipient, base, QStringLiteral("HEAD"), {});
                held = co_await asking;
                continue;
            }
            const FileParcel parcel{file, held};
            // Written anew for each PUT, because the parcel starts at held and that moves.
            parcel.writeBody(path, body, recipient);
            QCoro::Task<qint64> sending = askComputer(network, parcel, recipient, base, QStringLiteral("PUT"), body);
            held = co_await sending;
        } catch (const PairingFailure &) {
            // After a failed PUT the computer may hold more than the last receipt said, so the old
            // count is dropped. Other exception types are not retried and leave sendFile.
            held = -1;
        }
    }
    // Compared for equality because a count above the file's size ends the loop as well and must
    // not pass as success.
    if (held != file.size)
        throw PairingFailure(QStringLiteral("尚未收到已配对电脑的传输回执。"));
    co_return held;
}

QString idList(QList<QUuid> ids)
{
    // Sorted by the printed text, so the answered line does not depend on the order in which the
    // set gives its ids.
    std::sort(ids.begin(), ids.end(), [](const QUuid &a, const QUuid &b) { return uuidText(a) < uuidText(b); });
    QStringList texts;
    for (const QUuid &id : ids)
        texts << uuidText(id);
    return texts.join(QLatin1Char(','));
}

} // namespace

// Both references are used after suspensions, so pairing and library have to outlive the returned
// task.
QCoro::Task<bool> runFileLibraryCommand(FamilyPairing &pairing, PeerFileLibrary &library, QStringList words)
{
    const QString command = words.value(0);
    const QUuid child(words.value(1));
    if (command == u"files-access") {
        QCoro::Task<std::optional<Household>> reading = pairing.household();
        const std::optional<Household> household = co_await reading;
        if (!household)
            throw PairingFailure(QStringLiteral("no household"));
        QCoro::Task<FileRecipient> updating = pairing.updateFileLibraryAccess(*household, child);
        const FileRecipient recipient = co_await updating;
        library.recipients.insert(child, recipient);
        // A recipient without a device prints a dash, as in "access 3 -", so the line has three
        // words either way.
        answerLine(QStringLiteral("access %1 %2").arg(recipient.generation).arg(
            recipient.device ? uuidText(*recipient.device) : QStringLiteral("-")));
    } else if (command == u"publish") {
        const QString path = words.value(2);
        const StudyFile file = StudyFile::fromContents(path, words.value(3), words.value(4), {});
        QCoro::Task<void> publishing = pairing.publishFile(file, path, recipientOf(library, child));
        co_await publishing;
        // Stored only once publishing has succeeded; after a failure, send still refuses the id.
        library.published.insert(file.id, file);
        answerLine(QStringLiteral("published ") + uuidText(file.id));
    } else if (command == u"publish-hostile") {
        // Built by hand instead of from a file's contents: no bytes stand behind the size and
        // hash, and the name has 304 characters, 904 bytes in UTF-8. The id is not added to
        // library.published, so send refuses it.
        const StudyFile file{QUuid::createUuid(), QString(300, u'名') + QStringLiteral(".pdf"), QStringLiteral("com.adobe.pdf"),
                             1000, QByteArray(32, 'h'), Date::now(), {}};
        const FileRecipient &recipient = recipientOf(library, child);
        CloudRecord record(QStringLiteral("KVStudyFile"),
                           CloudRecordID(uuidText(file.id), FamilyPairing::fileZone(recipient.family, recipient.child, recipient.owner)));
        setRecordPayload(record, file.toJson());
        QCoro::Task<CloudRecord> saving = pairing.saveRecord(record);
        co_await saving;
        answerLine(QStringLiteral("published ") + uuidText(file.id));
    } else if (command == u"send") {
        const QUuid id(words.value(2));
        if (!library.published.contains(id))
            throw PairingFailure(QStringLiteral("not published here"));
        QCoro::Task<qint64> sending = sendFile(library.network, library.published.value(id), words.value(3),
                                               recipientOf(library, child), quint16(words.value(4).toUInt()));
        answerLine(QStringLiteral("sent %1").arg(co_await sending));
    } else if (command == u"remove") {
        // Passing no file in place of a new version is what asks for the removal.
        QCoro::Task<void> removing = pairing.updateStudyFile(QUuid(words.value(2)), std::nullopt, recipientOf(library, child));
        co_await removing;
        answerLine(QStringLiteral("removed"));
    } else if (command == u"receipts") {
        QCoro::Task<QSet<QUuid>> reading = pairing.fileReceipts(recipientOf(library, child));
        const QSet<QUuid> received = co_await reading;
        answerLine(QStringLiteral("receipts ") + idList(received.values()));
    } else {
        // No line has been answered at this point, so the caller is free to try the words as
        // another command.
        co_return false;
    }
    co_return true;
}

} // namespace kivora::test
