#include "Kivora/MiniGames/SokobanPageModel.h"

#include "Kivora/MiniGames/BoardKeys.h"
#include "Kivora/MiniGames/GameTicketText.h"
#include "KivoraCore/Training/TrainingStore.h"

namespace kivora {

SokobanPageModel::SokobanPageModel(QObject *parent) : GamePageModel(parent) {}

QString SokobanPageModel::gameID() const
{
    return m_game ? m_game->id.toString(QUuid::WithoutBraces) : QString();
}

QVariantList SokobanPageModel::levels() const
{
    QVariantList list;
    if (!m_game)
        return list;
    for (const SokobanLevel &level : SokobanLevel::all()) {
        if (level.difficulty == m_game->level.difficulty)
            list.append(QVariantMap{{"id", level.id()}, {"title", level.title()}});
    }
    return list;
}

QVariantMap SokobanPageModel::prizeValue() const
{
    return m_game && m_game->prize ? prizeMap(*m_game->prize) : QVariantMap();
}

std::optional<SokobanLevel> SokobanPageModel::nextLevel() const
{
    if (!m_game)
        return std::nullopt;
    const QList<SokobanLevel> &all = SokobanLevel::all();
    const qsizetype index = all.indexOf(m_game->level);
    if (index < 0 || index + 1 >= all.size())
        return std::nullopt;
    return all.at(index + 1);
}

QString SokobanPageModel::nextLevelLabel() const
{
    const auto next = nextLevel();
    if (!next)
        return {};
    if (next->difficulty == m_game->level.difficulty)
        return QStringLiteral("下一关");
    return QStringLiteral("挑战") + difficultyLabel(next->difficulty) + QStringLiteral("难度");
}

void SokobanPageModel::setConfirmRestart(bool shown)
{
    if (shown == m_confirmRestart)
        return;
    m_confirmRestart = shown;
    emit confirmRestartChanged();
}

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
    if (levelID.isEmpty()) {
        load(std::optional<SokobanLevel>());
        return;
    }
    for (const SokobanLevel &level : SokobanLevel::all()) {
        if (level.id() == levelID) {
            load(std::optional<SokobanLevel>(level));
            return;
        }
    }
}

void SokobanPageModel::load(const std::optional<SokobanLevel> &level)
{
    std::optional<SokobanGame> loaded;
    if (!attempt([&](TrainingStore &store) { loaded = store.loadSokoban(level); }))
        return;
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
    const SokobanGame old = *m_game;
    std::optional<SokobanGame> changed;
    if (!attempt([&](TrainingStore &store) { changed = store.saveSokoban(action, old); }))
        return;
    const bool blocked = action.kind == SokobanAction::Kind::move && changed->steps() == old.steps() && !changed->prize;
    setBlockedMove(blocked ? std::optional<QString>(blockedHint) : std::nullopt);
    show(*changed);
    setProblem(std::nullopt);
    emit focusBoardRequested();
    if (changed->prize && !old.prize)
        emit walletRefreshRequested();
    if (changed->prize != old.prize || changed->id != old.id)
        refreshQuote();
}

void SokobanPageModel::move(int direction)
{
    if (direction >= 0 && direction < int(allSokobanDirections.size()))
        perform(SokobanAction::move(allSokobanDirections[size_t(direction)]));
}

void SokobanPageModel::requestRestart()
{
    if (!m_game)
        return;
    if (m_game->prize)
        restart();
    else
        setConfirmRestart(true);
}

void SokobanPageModel::chooseDifficulty(int difficulty)
{
    if (!m_game || difficulty == int(m_game->level.difficulty))
        return;
    for (const SokobanLevel &level : SokobanLevel::all()) {
        if (int(level.difficulty) == difficulty) {
            load(std::optional<SokobanLevel>(level));
            return;
        }
    }
}

void SokobanPageModel::chooseLevel(const QString &levelID)
{
    if (levelID.isEmpty())
        return;
    load(levelID);
}

void SokobanPageModel::openNextLevel()
{
    if (const auto next = nextLevel())
        load(next);
}

bool SokobanPageModel::handleKey(int key, int modifiers)
{
    if (!active() || m_confirmRestart || !m_game || m_game->prize)
        return false;
    if (BoardKeys::isCommandChord(Qt::KeyboardModifiers(modifiers)))
        return false;
    const auto direction = BoardKeys::direction(key);
    if (!direction)
        return false;
    move(int(*direction));
    return true;
}

void SokobanPageModel::refreshQuote()
{
    if (!active() || !m_game || m_game->prize)
        return;
    const SokobanLevel level = m_game->level;
    std::optional<GameRewardResult> offer;
    if (attempt([&](TrainingStore &store) { offer = store.sokobanAwarded(level); }))
        setQuote(offer);
    else
        setQuote(std::nullopt);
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
