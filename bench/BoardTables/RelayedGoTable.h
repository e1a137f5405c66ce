/*
 * Builds a hosted table in its constructor: it closes the stored rooms, opens a new one, starts
 * the host, then joins it over WebSocket. The order matters, since the port is known only once the
 * host is ready and the join message needs the new room's id and invitation.
 */
#pragma once

#include "bench/BoardTables/LoopbackWebSocket.h"
#include "KivoraCore/BoardTables/JunqiLAN.h"
#include "KivoraCore/Training/BoardRoomStore.h"
#include "KivoraCore/Training/TrainingStore.h"

#include <memory>
#include <string>

namespace kivora::bench {

/// A fresh browser Go table on 19 路 (the tables stored before are closed), hosted on
/// loopback, with a friend seated through the relay of the table's HTTP port.
struct RelayedGoTable {
    JunqiRoom room;
    std::unique_ptr<JunqiLAN> lan;
    // Declared after `lan`, so it is destroyed first and its socket closes while the host still
    // exists.
    BenchWebSocket player;

    explicit RelayedGoTable(const std::shared_ptr<TrainingStore> &store)
    {
        for (const JunqiRoom &old : BoardRoomStore::boardRooms(*store))
            BoardRoomStore::closeBoardRoom(*store, old.id);
        room = BoardRoomStore::openBoardRoom(*store, BoardGameKind::go, JunqiMode::browser, std::nullopt, std::nullopt,
                                             GoBoardSize::nineteen);
        lan = std::make_unique<JunqiLAN>(store, room, QStringLiteral("127.0.0.1"));
        bool ready = false;
        // Set before start so that the ready signal cannot be missed.
        lan->onReady = [&](const QUrl &) { ready = true; };
        lan->start(0);
        while (!ready)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        const std::string join = "{\"room\":\"" + room.id.toString(QUuid::WithoutBraces).toUpper().toStdString()
            + "\",\"invitation\":\"" + room.invitation.toStdString() + "\",\"identity\":\"" + std::string(64, 'e')
            + "\"}";
        // The host answers on this thread's event loop, so the blocking join runs beside it.
        // Waiting for one reply keeps that frame out of later reads.
        runBesideEventLoop([&] {
            std::string reply;
            if (player.open(*lan->httpPort(), "/play") && player.send(join))
                player.receive(reply);
        });
    }
};

} // namespace kivora::bench
