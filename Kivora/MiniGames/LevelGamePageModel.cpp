/*
 * Checks each shared action of the level pages against the state of the game, then passes it to
 * the subclass's virtual methods, which do the loading and moving.
 */
#include "Kivora/MiniGames/LevelGamePageModel.h"

#include "Kivora/MiniGames/BoardKeys.h"

namespace kivora {

void LevelGamePageModel::setConfirmRestart(bool shown)
{
    if (shown == m_confirmRestart)
        return;
    m_confirmRestart = shown;
    emit confirmRestartChanged();
}

void LevelGamePageModel::requestRestart()
{
    if (!hasLoadedGame())
        return;
    if (isWon())
        restart();
    else
        setConfirmRestart(true);
}

void LevelGamePageModel::chooseDifficulty(int difficulty)
{
    // Choosing the difficulty already shown must not replace the running game with that
    // difficulty's first level.
    if (hasLoadedGame() && difficulty != shownDifficulty())
        loadFirstLevelOf(difficulty);
}

void LevelGamePageModel::chooseLevel(const QString &levelID)
{
    // load() takes an empty id as the level last played, so an empty choice stops here.
    if (!levelID.isEmpty())
        load(levelID);
}

void LevelGamePageModel::openNextLevel()
{
    loadNextLevel();
}

bool LevelGamePageModel::handleKey(int key, int modifiers)
{
    if (!active() || m_confirmRestart || !hasLoadedGame() || isWon())
        return false;
    if (BoardKeys::isCommandChord(Qt::KeyboardModifiers(modifiers)))
        return false;
    const auto direction = BoardKeys::direction(key);
    if (!direction)
        return false;
    stepToward(int(*direction));
    return true;
}

void LevelGamePageModel::refreshQuote()
{
    if (!active() || !hasLoadedGame() || isWon())
        return;
    std::optional<GameRewardResult> offer;
    // A failed read clears the offer instead of leaving an earlier one on show.
    if (attempt([&](TrainingStore &store) { offer = readOffer(store); }))
        setQuote(offer);
    else
        setQuote(std::nullopt);
}

} // namespace kivora
