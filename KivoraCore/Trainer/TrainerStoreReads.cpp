/*
 * Gives callers plain values from a training store: the rounds come from SQL run here, while the
 * wallet report and the pending gift orders are handed on from the store's own methods.
 */
#include "KivoraCore/Trainer/TrainerStoreReads.h"

#include "KivoraCore/Database/Database.h"
#include "KivoraCore/Database/Row.h"
#include "KivoraCore/Training/TrainingStore.h"

namespace kivora::TrainerStoreReads {

QList<RoundResult> storedRounds(TrainingStore &store)
{
    return store.read([](Database &database) {
        QList<RoundResult> rounds;
        // The ids are UUIDs and carry no sequence, so rowid supplies the order of storing.
        const QString sql = QStringLiteral("SELECT id,level,correct,attempts,eligible FROM rounds ORDER BY rowid");
        for (const Row &row : database.fetchAll(sql)) {
            rounds.append({QUuid::fromString(row.text("id")), row.integer("level"), row.integer("correct"),
                           row.integer("attempts"), row.boolean("eligible")});
        }
        return rounds;
    });
}

RewardReport rewardReport(TrainingStore &store)
{
    // The whole report: the shop reads the wish and the generation besides the ledger.
    return store.rewardReport();
}

QSet<QString> pendingGiftOrders(TrainingStore &store)
{
    return store.pendingGiftOrderIDs();
}

} // namespace kivora::TrainerStoreReads
