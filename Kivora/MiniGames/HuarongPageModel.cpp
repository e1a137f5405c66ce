/*
 * Turns drags, keys and level choices into store calls and shows the game the store returns; the
 * board is never changed here directly. Slides, undo and restart pass through apply(), level
 * changes through load(), and both hand the result to show(), which replaces m_game and signals
 * the page. A failed store call leaves the shown game as it was. Piece and direction numbers from
 * QML are range-checked before they become enum values, and the list and map getters are empty
 * while no game is loaded.
 */
#include "Kivora/MiniGames/HuarongPageModel.h"

#include "Kivora/MiniGames/GameTicketText.h"
#include "Kivora/MiniGames/LevelChoice.h"
#include "KivoraCore/Training/TrainingStore.h"

#include <cmath>

namespace kivora {

QString huarongImageName(HuarongPiece piece)
{
    // The order must match the first six HuarongPiece values, because the value is the index;
    // values from 6 up share the soldier picture.
    static const std::array<const char *, 6> named{"HuarongCaoCao",  "HuarongGuanYu", "HuarongZhangFei",
                                                   "HuarongZhaoYun", "HuarongMaChao", "HuarongHuangZhong"};
    const int index = int(piece);
    return index < int(named.size()) ? QString::fromLatin1(named[size_t(index)]) : QStringLiteral("HuarongSoldier");
}

static bool isHuarongPiece(int value)
{
    return value >= 0 && value < huarongPieceCount;
}

static bool isHuarongDirection(int value)
{
    return value >= 0 && value < int(allHuarongDirections.size());
}

HuarongPageModel::HuarongPageModel(QObject *parent) : LevelGamePageModel(parent) {}

QString HuarongPageModel::gameID() const
{
    return m_game ? m_game->id.toString(QUuid::WithoutBraces) : QString();
}

QVariantList HuarongPageModel::levels() const
{
    return m_game ? LevelChoice::options(HuarongLevel::all(), m_game->level.difficulty) : QVariantList();
}

QVariantList HuarongPageModel::pieces() const
{
    QVariantList list;
    if (!m_game)
        return list;
    for (HuarongPiece piece : allHuarongPieces) {
        // An anchor counts cells row by row: with 4 columns, anchor 13 is column 1, row 3.
        const int anchor = m_game->anchor(piece);
        list.append(QVariantMap{{"piece", int(piece)},
                                {"name", huarongTitle(piece)},
                                {"image", huarongImageName(piece)},
                                {"column", anchor % HuarongGame::columns},
                                {"row", anchor / HuarongGame::columns},
                                {"width", huarongWidth(piece)},
                                {"height", huarongHeight(piece)}});
    }
    return list;
}

QVariantMap HuarongPageModel::prizeValue() const
{
    return m_game && m_game->prize ? prizeMap(*m_game->prize) : QVariantMap();
}

QString HuarongPageModel::hint() const
{
    const bool firstLevelStart = m_game && m_game->level == HuarongLevel::all().constFirst() && m_game->steps() == 0;
    return firstLevelStart ? firstLevelHint : usualHint;
}

std::optional<HuarongLevel> HuarongPageModel::nextLevel() const
{
    return m_game ? LevelChoice::after(HuarongLevel::all(), m_game->level) : std::nullopt;
}

QString HuarongPageModel::nextLevelLabel() const
{
    return m_game ? LevelChoice::nextLabel(m_game->level, nextLevel()) : QString();
}

QString HuarongPageModel::selectedName() const
{
    return huarongTitle(m_selected);
}


HuarongPageModel::Drag HuarongPageModel::measureDrag(HuarongPiece piece, double dx, double dy, double cell) const
{
    const bool horizontal = std::abs(dx) > std::abs(dy);
    HuarongDirection direction;
    if (horizontal)
        direction = dx < 0 ? HuarongDirection::left : HuarongDirection::right;
    else
        direction = dy < 0 ? HuarongDirection::up : HuarongDirection::down;
    const double pull = horizontal ? std::abs(dx) : std::abs(dy);
    // Without a game the limit is 0, so nothing moves. With cell 50, dx 70, dy -20 and one free
    // cell to the right, the pull of 70 is cut to 50.
    const double limit = m_game ? m_game->slideDistance(piece, direction) * cell : 0;
    return {piece, direction, std::min(pull, limit)};
}

QVariantMap HuarongPageModel::measure(int piece, double dx, double dy, double cell) const
{
    if (!isHuarongPiece(piece))
        return {};
    const Drag drag = measureDrag(HuarongPiece(piece), dx, dy, cell);
    return {{"direction", int(drag.direction)}, {"distance", drag.distance}};
}

int HuarongPageModel::slideDistance(int piece, int direction) const
{
    if (!m_game || !isHuarongPiece(piece) || !isHuarongDirection(direction))
        return 0;
    return m_game->slideDistance(HuarongPiece(piece), HuarongDirection(direction));
}

void HuarongPageModel::dragEnded(int piece, double dx, double dy, double cell)
{
    // A cell size of 0 or less is refused, since the distance is divided by it below.
    if (!m_game || m_game->isSolved() || !isHuarongPiece(piece) || cell <= 0)
        return;
    // Selection comes first, so a drag too short to move the piece still selects it.
    select(piece);
    const Drag drag = measureDrag(HuarongPiece(piece), dx, dy, cell);
    // With cell 50, a distance of 25 gives 1 cell and 24 gives 0. The distance is already limited,
    // so rounding cannot pass the last free cell.
    const int cells = int(std::floor(drag.distance / cell + 0.5));
    if (cells >= 1)
        apply(HuarongAction::slide(drag.piece, drag.direction, cells));
}

void HuarongPageModel::load(const QString &levelID)
{
    // An empty id asks the store without naming a level; an id that matches no level is ignored
    // and the shown game stays.
    if (levelID.isEmpty())
        load(std::optional<HuarongLevel>());
    else if (const auto level = LevelChoice::withID(HuarongLevel::all(), levelID))
        load(level);
}

void HuarongPageModel::load(const std::optional<HuarongLevel> &level)
{
    std::optional<HuarongGame> loaded;
    if (!attempt([&](TrainingStore &store) { loaded = store.loadHuarong(level); }))
        return;
    // Compared before show() overwrites m_game: loading the same game again keeps the player's
    // selected piece, while a different game gets its starting one.
    if (!m_game || m_game->id != loaded->id)
        setSelected(selectionFor(*loaded));
    show(*loaded);
    setProblem(std::nullopt);
    refreshQuote();
    emit focusBoardRequested();
}

void HuarongPageModel::apply(const HuarongAction &action)
{
    if (!active() || !m_game)
        return;
    // A copy, because show() replaces m_game and the checks after it still need the earlier state.
    const HuarongGame old = *m_game;
    std::optional<HuarongGame> changed;
    if (!attempt([&](TrainingStore &store) { changed = store.saveHuarong(action, old); }))
        return;
    if (changed->id != old.id)
        setSelected(selectionFor(*changed));
    show(*changed);
    // Only the step from unsolved to solved refreshes the wallet, so later changes to a solved
    // game do not repeat it.
    if (changed->isSolved() && !old.isSolved())
        emit walletRefreshRequested();
    setProblem(std::nullopt);
    // An ordinary slide changes neither, so the offer is not read again for each move.
    if (changed->isSolved() != old.isSolved() || changed->id != old.id)
        refreshQuote();
    emit focusBoardRequested();
}

void HuarongPageModel::select(int piece)
{
    if (!isHuarongPiece(piece))
        return;
    setSelected(HuarongPiece(piece));
    emit focusBoardRequested();
}

void HuarongPageModel::slideSelected(int direction)
{
    slide(int(m_selected), direction, 1);
}

void HuarongPageModel::slide(int piece, int direction, int cells)
{
    if (isHuarongPiece(piece) && isHuarongDirection(direction))
        apply(HuarongAction::slide(HuarongPiece(piece), HuarongDirection(direction), cells));
}







void HuarongPageModel::loadFirstLevelOf(int difficulty)
{
    if (const auto first = LevelChoice::firstOf(HuarongLevel::all(), difficulty))
        load(first);
}

void HuarongPageModel::loadNextLevel()
{
    if (const auto next = nextLevel())
        load(next);
}

std::optional<GameRewardResult> HuarongPageModel::readOffer(TrainingStore &store) const
{
    // Needs a loaded game, as m_game is read without a check.
    return store.huarongAwarded(m_game->level);
}

void HuarongPageModel::show(const HuarongGame &game)
{
    m_game = game;
    emit gameChanged();
    // Sent even if the piece is the same: setSelected() may have signalled while m_game was still
    // the previous game.
    emit selectedChanged();
}

void HuarongPageModel::setSelected(HuarongPiece piece)
{
    if (piece == m_selected)
        return;
    m_selected = piece;
    emit selectedChanged();
}

HuarongPiece HuarongPageModel::selectionFor(const HuarongGame &game) const
{
    const bool firstLevelStart = game.level == HuarongLevel::all().constFirst() && game.steps() == 0;
    return firstLevelStart ? HuarongPiece::soldier4 : HuarongPiece::caoCao;
}

} // namespace kivora
