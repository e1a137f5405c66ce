#include "KivoraCore/Training/TrainingStore.h"
#include "KivoraCore/Wallet/GameRewards.h"
#include "KivoraCore/Wallet/WalletLedger.h"

namespace kivora {

FreeVideoUsage TrainingStore::freeVideoUsage(const RewardRules &rules, Date date)
{
    return read([&rules, date](Database &database) { return WalletLedger::freeVideoUsage(database, rules, date); });
}

GameRewardResult TrainingStore::miniGamePrizeOffer(const MiniGameKind &kind, ComputerDifficulty difficulty, Date date)
{
    return read([&kind, difficulty, date](Database &database) {
        return GameRewards::prizeOffer(kind, difficulty, date, database);
    });
}

GameRewardResult TrainingStore::boardGamePrizeOffer(BoardGameKind kind, ComputerDifficulty difficulty, Date date)
{
    return miniGamePrizeOffer(MiniGameKind::board(kind), difficulty, date);
}

} // namespace kivora
