/*
 * Loads Sokoban games from the training store and sends the player's actions to it. Each change
 * goes through attempt(); only when that succeeds does show() replace the game and notify the
 * views, so a failure leaves the last game on the board. The remaining methods derive texts, level
 * lists and the next level from that game and give empty results before one is loaded.
 */
#include "Kivora/MiniGames/SokobanPageModel.h"

#include "Kivora/MiniGames/GameTicketText.h"
#include "Kivora/MiniGames/LevelChoice.h"
#include "KivoraCore/Training/TrainingStore.h"

namespace kivora {

SokobanPageModel::SokobanPageModel(QObject *parent) : LevelGamePageModel(parent) {}

QString SokobanPageModel::gameID() const
{
    return m_game ? m_game->id.toString(QUuid::WithoutBraces) : QString();
}

QVariantList SokobanPageModel::levels() const
{
    return m_game ? LevelChoice::options(SokobanLevel::all(), m_game->level.difficulty) : QVariantList();
}

QVariantMap SokobanPageModel::prizeValue() const
{
    return m_game && m_game->prize ? prizeMap(*m_game->prize) : QVariantMap();
}

// Follows the table across difficulties, so after the last level of one comes the first of the
// next.
std::optional<SokobanLevel> SokobanPageModel::nextLevel() const
{
    return m_game ? LevelChoice::after(SokobanLevel::all(), m_game->level) : std::nullopt;
}

QString SokobanPageModel::nextLevelLabel() const
{
    return m_game ? LevelChoice::nextLabel(m_game->level, nextLevel()) : QString();
}


// The order of the checks decides the word: a wall ends the search, and the player is named before
// any crate. The goal is folded into the word, as in "已归位木箱" for a crate on its goal.
static QString sokobanCellWord(const SokobanGame &game, int cell)
{
    const SokobanLevel &level = game.level;
    if (level.walls.contains(cell))
        return QStringLiteral("墙");
    const bool goal = level.goals.contains(cell);
    if (game.player == cell)
        return goal ? QStringLiteral("小兔站在目标上") : QStringLiteral("小兔");
    if (game.boxes.contains(cell))
        return goal ? QStringLiteral("已归位木箱") : QStringLiteral("木箱");
    return goal ? QStringLiteral("目标") : QStringLiteral("空地");
}

QStringList SokobanPageModel::rowDescriptions() const
{
    QStringList lines;
    if (!m_game)
        return lines;
    const int width = m_game->level.width;
    for (int row = 0; row < m_game->level.height; ++row) {
        QStringList words;
        for (int column = 0; column < width; ++column)
            words.append(sokobanCellWord(*m_game, row * width + column));
        lines.append(QStringLiteral("第 %1 行，").arg(row + 1) + words.join(QStringLiteral("，")));
    }
    return lines;
}

void SokobanPageModel::load(const QString &levelID)
{
    // The explicitly typed empty optional selects the other overload, where it stands for the
    // level last played. An unknown id loads nothing.
    if (levelID.isEmpty())
        load(std::optional<SokobanLevel>());
    else if (const auto level = LevelChoice::withID(SokobanLevel::all(), levelID))
        load(level);
}

void SokobanPageModel::load(const std::optional<SokobanLevel> &level)
{
    std::optional<SokobanGame> loaded;
    if (!attempt([&](TrainingStore &store) { loaded = store.loadSokoban(level); }))
        return;
    // Must come before refreshQuote(), which reads the offer for the level in m_game.
    show(*loaded);
    setProblem(std::nullopt);
    setBlockedMove(std::nullopt);
    refreshQuote();
    emit focusBoardRequested();
}

void SokobanPageModel::perform(const SokobanAction &action)
{
    if (!active() || !m_game)
        return;
    // A copy, since show() overwrites m_game and the prize and id are still compared with the old
    // ones afterwards.
    const SokobanGame old = *m_game;
    std::optional<SokobanGame> changed;
    if (!attempt([&](TrainingStore &store) { changed = store.saveSokoban(action, old); }))
        return;
    // A move that leaves the step count as it was, say 12 before and after, was blocked and brings
    // up the hint. Other actions clear it.
    const bool blocked = action.kind == SokobanAction::Kind::move && changed->steps() == old.steps() && !changed->prize;
    setBlockedMove(blocked ? std::optional<QString>(blockedHint) : std::nullopt);
    show(*changed);
    setProblem(std::nullopt);
    emit focusBoardRequested();
    // Only the action that brings the prize refreshes the wallet; later ones on the same won game
    // do not.
    if (changed->prize && !old.prize)
        emit walletRefreshRequested();
    if (changed->prize != old.prize || changed->id != old.id)
        refreshQuote();
}

void SokobanPageModel::move(int direction)
{
    // Checked before the cast to size_t, which would turn a negative number into a huge index.
    if (direction >= 0 && direction < int(allSokobanDirections.size()))
        perform(SokobanAction::move(allSokobanDirections[size_t(direction)]));
}







void SokobanPageModel::loadFirstLevelOf(int difficulty)
{
    // load() would take an empty optional as the level last played, so it is called only when a
    // level was found.
    if (const auto first = LevelChoice::firstOf(SokobanLevel::all(), difficulty))
        load(first);
}

void SokobanPageModel::loadNextLevel()
{
    if (const auto next = nextLevel())
        load(next);
}

std::optional<GameRewardResult> SokobanPageModel::readOffer(TrainingStore &store) const
{
    // Needs a loaded game; refreshQuote() checks hasLoadedGame() before it calls this.
    return store.sokobanAwarded(m_game->level);
}

void SokobanPageModel::show(const SokobanGame &game)
{
    m_game = game;
    emit gameChanged();
}

void SokobanPageModel::setBlockedMove(const std::optional<QString> &text)
{
    if (text == m_blockedMove)
        return;
    m_blockedMove = text;
    emit hintChanged();
}

} // namespace kivora
