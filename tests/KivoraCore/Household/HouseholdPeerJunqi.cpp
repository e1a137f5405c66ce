/*
 * Takes the parents' seat at a child's board table, places a stone there, or prints the published
 * tables as they change. Each command first turns its arguments into a binding, which selects the
 * tables to read from the cloud. Joining and placing read the tables afresh and send their input
 * against the first one, so they need a published table. Watching also works with none, and runs
 * an event loop in which pushes trigger new reads. Nothing is kept between commands.
 */
#include "tests/KivoraCore/Household/HouseholdPeerJunqi.h"

#include "KivoraCore/BoardTables/FamilyJunqiState.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraPlatform/Cloud/CloudContainer.h"
#include "KivoraPlatform/Cloud/CloudPush.h"
#include "tests/KivoraPlatform/Cloud/CloudTestSupport.h"

#include <QEventLoop>
#include <QTimer>

namespace kivora::test {

namespace {

// The command line gives device, child, generation, but the binding takes the child before the
// device: "junqi-join D C 4" becomes {household, C, D, 4}. Malformed ids turn into null ids and a
// malformed generation into 0, without an error here.
JunqiBinding peerBinding(const Household &household, const QStringList &arguments)
{
    return {household.id, QUuid(arguments.value(2)), QUuid(arguments.value(1)), arguments.value(3).toLongLong()};
}

FamilyJunqiState firstTable(FamilyPairing &pairing, const JunqiBinding &binding, const Household &household)
{
    const QList<FamilyJunqiState> tables = awaitCloud(pairing.junqiStates(binding, household));
    if (tables.isEmpty())
        throw PairingFailure(QStringLiteral("没有打开的家庭棋桌。"));
    return tables.first();
}

// Sums up the list by its size and its first table. Two tables, the first at version 7 with no
// opponent and no receipt, give "2|7|-|-"; an empty list keeps the same four fields.
QString tablesLine(const QList<FamilyJunqiState> &tables)
{
    if (tables.isEmpty())
        return QStringLiteral("0|-|-|-");
    const FamilyJunqiState &first = tables.first();
    return QStringLiteral("%1|%2|%3|%4")
        .arg(tables.size())
        .arg(first.version)
        .arg(first.opponent.value_or(QStringLiteral("-")))
        .arg(first.receipt ? first.receipt->id : QStringLiteral("-"));
}

/// Prints the published tables at every push of their subscription, for `seconds`.
void watch(FamilyPairing &pairing, CloudContainer &container, const JunqiBinding &binding, const Household &household,
           int seconds, const std::function<void(QString, QString)> &say)
{
    // The second argument is true when the household's zone belongs to another account, that is,
    // when this side sees it as a shared zone.
    awaitCloud(pairing.ensureJunqiSubscription(true, !household.zone.isOwnedByCurrentUser()));
    QEventLoop loop;
    bool reading = false;
    // `reading` keeps a push that arrives during a read from starting a second read inside the
    // first; such a push prints no line of its own. With `loop` as context, the connection ends
    // with this function, as it must, because the lambda holds references to its locals.
    QObject::connect(&container, &CloudContainer::pushReceived, &loop, [&](const CloudPush &push) {
        if (push.subscriptionID != FamilyPairing::junqiStatesSubscriptionID || reading)
            return;
        reading = true;
        say(QStringLiteral("tables"), tablesLine(awaitCloud(pairing.junqiStates(binding, household))));
        reading = false;
    });
    // Waits for the signal only if watching hasn't begun; otherwise the loop could wait for a
    // signal that has already been sent.
    if (!container.isWatchingPushes()) {
        QObject::connect(&container, &CloudContainer::watchingPushes, &loop, &QEventLoop::quit);
        loop.exec();
    }
    // Comes after both the subscription and the watch are in place, so whoever reads this line can
    // start making changes. The time limit below counts from here: 5 seconds is a 5000 ms timer.
    say(QStringLiteral("watching"), QStringLiteral("1"));
    QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

bool runParentJunqiCommand(FamilyPairing &pairing, CloudContainer &container, const Household &household,
                           const QStringList &arguments, const std::function<void(QString, QString)> &say)
{
    const QString command = arguments.value(0);
    const JunqiBinding binding = peerBinding(household, arguments);
    if (command == QLatin1String("junqi-join")) {
        // Joining sends the table with no command attached; placing a stone sends one.
        awaitCloud(pairing.sendJunqiInput(firstTable(pairing, binding, household), household, std::nullopt));
    } else if (command == QLatin1String("junqi-place")) {
        const FamilyJunqiState table = firstTable(pairing, binding, household);
        Command place{.type = "place"};
        place.to = arguments.value(4).toLongLong();
        place.id = arguments.value(5).toStdString();
        // The move names the version just read, tying it to the board state it was chosen for. A
        // point that isn't a number has become 0 by now.
        place.version = table.version;
        awaitCloud(pairing.sendJunqiInput(table, household, place));
    } else if (command == QLatin1String("junqi-watch")) {
        watch(pairing, container, binding, household, arguments.value(4).toInt(), say);
    } else {
        return false;
    }
    return true;
}

} // namespace kivora::test
