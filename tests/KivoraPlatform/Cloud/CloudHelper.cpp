// Another process on the same cloud folder, under the account given: it plays the other
// device (a parent's phone, or a second process of the same account) for the cloud tests.
//
// Usage: cloud_helper <cloud folder> <account> [--linger]
// With --linger it answers "ending" when the application object begins to go (before the
// cloud's own clean-up there), "ended" once it is gone, and then waits for one more line on
// stdin before it ends, as a program with work left after its event loop.
// Reads one command per line on stdin and answers with one line on stdout:
//   watch                                   -> "watching" (then "push <scope> <subscription>" per push)
//   accept <share url>                      -> "accepted" | "error <code>"
//   zones                                   -> "zones <name>@<owner> ..." (shared database)
//   save <zone> <owner> <record> <type>     -> "saved <change tag>" | "error <code>"
//   stream <zone> <prefix>                  -> endless atomic batches, "ack <name> <name> <name>" after each
//   quit-while save|fetch|check <zone> <record>
//                                           -> "quitting": the event loop ends with that
//                                              operation (a save or fetch of the record, or
//                                              a look for pushes) still under way
//   quit
#include "KivoraPlatform/Cloud/CloudContainer.h"
#include "KivoraPlatform/Cloud/CloudError.h"
#include "tests/support/LineCommands.h"

#include <QCoreApplication>
#include <QCoroSignal>
#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QSocketNotifier>
#include <QTextStream>

#include <cstdio>
#include <iostream>
#include <string>

using namespace kivora;

namespace {

void answer(const QString &line)
{
    std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), stdout);
    std::fflush(stdout);
}

CloudDatabase databaseFor(CloudContainer &container, const CloudZoneID &zone)
{
    return zone.isOwnedByCurrentUser() ? container.privateDatabase() : container.sharedDatabase();
}

// One record of a stream: a payload of random length and its digest, so a reader can
// tell a whole record from a half-written one.
CloudRecord streamRecord(const CloudZoneID &zone, const QString &name)
{
    CloudRecord record(QStringLiteral("StreamItem"), {name, zone});
    QByteArray payload(int(QRandomGenerator::global()->bounded(1, 20000)), Qt::Uninitialized);
    for (char &byte : payload)
        byte = char(QRandomGenerator::global()->bounded(256));
    record.setValue(QStringLiteral("payload"), payload);
    record.setValue(QStringLiteral("digest"),
                    QString::fromLatin1(QCryptographicHash::hash(payload, QCryptographicHash::Sha256).toHex()));
    return record;
}

QCoro::Task<> stream(CloudContainer &container, CloudZoneID zone, QString prefix)
{
    for (int batch = 0;; ++batch) {
        QList<CloudRecord> records;
        QStringList names;
        for (int i = 0; i < 3; ++i) {
            names.append(QString::fromLatin1("%1-%2-%3").arg(prefix).arg(batch).arg(i));
            records.append(streamRecord(zone, names.last()));
        }
        // Every object of the co_await in a variable: g++ 12 destroys such temporaries twice.
        QCoro::Task<CloudModifyResult> modify =
            databaseFor(container, zone).modifyRecords(records, QList<CloudRecordID>(), CloudSavePolicy::AllKeys, true);
        const CloudModifyResult result = co_await modify;
        if (result.partialFailure()) {
            answer(QString::fromLatin1("error %1").arg(result.partialFailure()->codeValue()));
            continue;
        }
        answer(QString::fromLatin1("ack ") + names.join(QLatin1Char(' ')));
    }
}

// Starts `operation` on `id` and leaves it running: its answer is never awaited.
void startAndLeave(CloudContainer &container, const QString &operation, const CloudRecordID &id)
{
    if (operation == QLatin1String("save")) {
        CloudRecord record(QStringLiteral("Note"), id);
        record.setValue(QStringLiteral("text"), QStringLiteral("saved while quitting"));
        container.privateDatabase().saveRecord(record); // fire and forget
    } else if (operation == QLatin1String("fetch")) {
        container.privateDatabase().fetchRecord(id); // fire and forget
    } else {
        container.deliverPendingPushes(); // fire and forget
    }
}

QCoro::Task<> run(CloudContainer &container, QStringList words)
{
    const QString command = words.value(0);
    try {
        if (command == QLatin1String("watch")) {
            if (!container.isWatchingPushes()) {
                auto started = qCoro(&container, &CloudContainer::watchingPushes);
                co_await started;
            }
            answer(QString::fromLatin1("watching"));
        } else if (command == QLatin1String("accept")) {
            QCoro::Task<CloudShareMetadata> lookup = container.fetchShareMetadata(QUrl(words.value(1)));
            const CloudShareMetadata metadata = co_await lookup;
            QCoro::Task<CloudShare> acceptance = container.acceptShare(metadata);
            co_await acceptance;
            answer(QString::fromLatin1("accepted"));
        } else if (command == QLatin1String("zones")) {
            QStringList names;
            QCoro::Task<QList<CloudZoneID>> listing = container.sharedDatabase().fetchAllZones();
            const QList<CloudZoneID> zones = co_await listing;
            for (const CloudZoneID &zone : zones)
                names.append(zone.zoneName + QLatin1Char('@') + zone.ownerName);
            answer(QString::fromLatin1("zones ") + names.join(QLatin1Char(' ')));
        } else if (command == QLatin1String("save")) {
            const CloudZoneID zone{words.value(1), words.value(2)};
            CloudRecord record(words.value(4), {words.value(3), zone});
            record.setValue(QString::fromLatin1("text"), QString::fromLatin1("from the other process"));
            QCoro::Task<CloudRecord> save = databaseFor(container, zone).saveRecord(record);
            const CloudRecord saved = co_await save;
            answer(QString::fromLatin1("saved ") + saved.recordChangeTag());
        } else if (command == QLatin1String("stream")) {
            QCoro::Task<> writing = stream(container, CloudZoneID{words.value(1)}, words.value(2));
            co_await writing;
        } else if (command == QLatin1String("quit-while")) {
            startAndLeave(container, words.value(1), CloudRecordID{words.value(3), CloudZoneID{words.value(2)}});
            answer(QString::fromLatin1("quitting"));
            QCoreApplication::quit();
        } else if (command == QLatin1String("quit")) {
            QCoreApplication::quit();
        } else {
            answer(QString::fromLatin1("unknown command"));
        }
    } catch (const CloudError &error) {
        answer(QString::fromLatin1("error %1").arg(error.codeValue()));
    }
}

} // namespace

int main(int argc, char *argv[])
{
    const bool linger = argc == 4 && std::string(argv[3]) == "--linger";
    if (argc != 3 && !linger)
        return 64;
    int status = 0;
    {
        QCoreApplication application(argc, argv);
        const QStringList arguments = application.arguments();
        CloudContainer container(arguments[1], arguments[2]);
        QObject::connect(&container, &CloudContainer::pushReceived, [](const CloudPush &push) {
            answer(QStringLiteral("push %1 %2").arg(int(push.databaseScope)).arg(push.subscriptionID));
        });
        if (linger) {
            // Added after the container's: runs before the cloud's own clean-up.
            qAddPostRoutine([] { answer(QString::fromLatin1("ending")); });
        }
        // fire and forget: each command answers on stdout
        status = kivora::test::serveLineCommands([&container](const QStringList &words) { run(container, words); });
    }
    if (linger) {
        answer(QString::fromLatin1("ended"));
        std::string line;
        std::getline(std::cin, line);
    }
    return status;
}
