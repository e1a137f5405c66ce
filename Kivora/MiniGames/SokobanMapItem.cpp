/*
 * Paints a Sokoban game with QPainter, cell by cell in row order, and then the rabbit over the
 * finished map. SokobanMapItem repaints when its model reports a changed game and keeps no copy of
 * that game. The static paintGame() does the drawing from its arguments alone, so it also works
 * without an item or a window. Sizes are mostly fractions of the tile side, so the picture scales
 * with the width.
 */
#include "Kivora/MiniGames/SokobanMapItem.h"

#include "Kivora/MiniGames/GameArt.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QQuickWindow>

namespace kivora {

namespace {

/// The tile pictures, each rendered once per paint at the tile's pixel size.
struct SokobanTiles {
    QImage paving, pavingAlt, target, capstone, capstoneAlt, masonry, crate;
};

// Spreads the second picture over the map by position alone, so a cell keeps its look on each
// repaint. Two of any five neighbours in a row get it: row 0 gives 0, 3, 1, 4, 2 for columns 0 to
// 4, so columns 0 and 2 are below 2; in row 1 it is columns 1 and 3.
bool usesAlternatePicture(int column, int row)
{
    return (3 * column + 2 * row) % 5 < 2;
}

bool isMirroredTile(int column, int row)
{
    // The integer division pairs the rows: rows 0 and 1 mirror the even columns, rows 2 and 3 the
    // odd ones.
    return (column + row / 2) % 2 == 0;
}

void drawSokobanPicture(QPainter &painter, const QImage &picture, const QRectF &rect, bool mirrored)
{
    if (picture.isNull())
        return;
    if (!mirrored) {
        painter.drawImage(rect, picture);
        return;
    }
    painter.save();
    // Together the two calls map x to 2 * centre - x, which flips the picture within its own
    // rectangle: with edges at 40 and 80 the centre is 60, so 40 goes to 80 and 80 to 40. Scaling
    // before translating would send 40 to -160, off the canvas.
    painter.translate(2 * rect.center().x(), 0);
    painter.scale(-1, 1);
    painter.drawImage(rect, picture);
    painter.restore();
}

void drawGoalBadge(QPainter &painter, const QRectF &tile)
{
    const double w = tile.width();
    // Sits in the lower right corner: on a tile of 100 it runs from 55 to 92 both ways, which
    // leaves most of the crate visible.
    const QRectF badge(tile.left() + 0.55 * w, tile.top() + 0.55 * w, 0.37 * w, 0.37 * w);
    const QColor cream = QColor::fromRgbF(1.0f, 0.93f, 0.72f);
    painter.setPen(QPen(cream, 0.021 * w));
    painter.setBrush(QColor::fromRgbF(0.09f, 0.32f, 0.24f));
    painter.drawEllipse(badge);
    QPainterPath check;
    check.moveTo(badge.left() + 0.25 * badge.width(), badge.center().y());
    check.lineTo(badge.left() + 0.43 * badge.width(), badge.top() + 0.68 * badge.height());
    check.lineTo(badge.left() + 0.77 * badge.width(), badge.top() + 0.30 * badge.height());
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(cream, 0.044 * w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(check);
}

void drawCrate(QPainter &painter, const QImage &crate, const QRectF &tile)
{
    const double side = tile.width();
    // The inset leaves room for the shadow inside the tile. With a side of 100 the box ends at
    // 96.5 and its shadow at 98.3 on the right and 99 at the bottom, so the neighbours painted
    // later do not cut it off.
    const QRectF box = tile.adjusted(0.035 * side, 0.035 * side, -0.035 * side, -0.035 * side);
    // A soft drop shadow: the crate's outline, offset and faint, under the picture.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgbF(0, 0, 0, 0.38f * 0.6f));
    painter.drawRoundedRect(box.translated(0.018 * side, 0.025 * side), 0.06 * side, 0.06 * side);
    painter.drawImage(box, crate);
}

void drawWall(QPainter &painter, const SokobanTiles &tiles, const SokobanLevel &level, int cell, const QRectF &tile)
{
    const double side = tile.width();
    const int column = cell % level.width;
    const int row = cell / level.width;
    const bool mirrored = isMirroredTile(column, row);
    // Cells are numbered row by row, so adding the width gives the cell below. In the bottom row
    // that number lies past the map, and the wall there shows its front face.
    const bool wallBelow = level.walls.contains(cell + level.width);
    // A wall with another below it is all top, which joins them into one surface. Otherwise a tile
    // of 100 splits into a top of 71 and a front of 29.
    const double face = wallBelow ? 0 : 0.29 * side;
    const QRectF top(tile.left(), tile.top(), tile.width(), tile.height() - face);
    drawSokobanPicture(painter, usesAlternatePicture(column, row) ? tiles.capstoneAlt : tiles.capstone, top, mirrored);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor::fromRgbF(0, 0, 0, 0.42f), 0.019 * side));
    painter.drawRect(top);
    if (face <= 0)
        return;
    const QRectF front(tile.left(), top.bottom(), tile.width(), face);
    drawSokobanPicture(painter, tiles.masonry, front, mirrored);
    // The dark seam straddles the edge between top and front; its 1.2 units are fixed and do not
    // grow with the tile.
    painter.fillRect(QRectF(tile.left(), top.bottom() - 0.6, tile.width(), 1.2), QColor::fromRgbF(0, 0, 0, 0.5f));
}

void drawFloor(QPainter &painter, const SokobanTiles &tiles, const SokobanGame &game, int cell, const QRectF &tile)
{
    const SokobanLevel &level = game.level;
    const double side = tile.width();
    const int column = cell % level.width;
    const int row = cell / level.width;
    const bool goal = level.goals.contains(cell);
    const QImage &floor = goal ? tiles.target : (usesAlternatePicture(column, row) ? tiles.pavingAlt : tiles.paving);
    drawSokobanPicture(painter, floor, tile, isMirroredTile(column, row));
    painter.setBrush(Qt::NoBrush);
    QColor brown = QColor::fromRgbF(0.6f, 0.4f, 0.2f, 0.4f);
    painter.setPen(QPen(brown, 0.012 * side));
    painter.drawRect(tile);
    // A wall directly above casts a shade that fades out over the top tenth of this tile. It is
    // painted after the floor and before the crate, so it darkens only the floor.
    if (level.walls.contains(cell - level.width)) {
        const QRectF band(tile.left(), tile.top(), side, 0.1 * side);
        QLinearGradient shade(band.center().x(), band.top(), band.center().x(), band.bottom());
        shade.setColorAt(0, QColor::fromRgbF(0, 0, 0, 0.25f));
        shade.setColorAt(1, Qt::transparent);
        painter.fillRect(band, shade);
    }
    if (game.boxes.contains(cell)) {
        drawCrate(painter, tiles.crate, tile);
        // The crate covers the target picture, so the badge is what shows that this cell is a
        // goal.
        if (goal)
            drawGoalBadge(painter, tile);
    }
}

} // namespace

SokobanMapItem::SokobanMapItem(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void SokobanMapItem::setModel(SokobanPageModel *model)
{
    if (model == m_model)
        return;
    // The null signal and slot match every connection from the old model to this item; without
    // this the old model would go on triggering repaints.
    if (m_model)
        disconnect(m_model, nullptr, this, nullptr);
    m_model = model;
    if (model)
        connect(model, &SokobanPageModel::gameChanged, this, [this] { update(); });
    emit modelChanged();
    update();
}

std::pair<QString, bool> SokobanMapItem::rabbitPicture(const SokobanGame &game)
{
    // The prize is checked first, so a won game shows the victory picture whatever the last move
    // was.
    if (game.prize)
        return {QStringLiteral("SokobanRabbitVictory"), false};
    const auto last = game.lastMove();
    if (!last)
        return {QStringLiteral("SokobanRabbitSide"), false};
    const auto [direction, pushed] = *last;
    switch (direction) {
    case SokobanDirection::up:
        return {pushed ? QStringLiteral("SokobanRabbitPushBack") : QStringLiteral("SokobanRabbitBack"), false};
    case SokobanDirection::down:
        // Walking and pushing down share one picture; the other directions have a separate one for
        // pushing.
        return {QStringLiteral("SokobanRabbitFront"), false};
    case SokobanDirection::left:
    case SokobanDirection::right:
        break;
    }
    const QString side = pushed ? QStringLiteral("SokobanRabbitPushSide") : QStringLiteral("SokobanRabbitSide");
    // Left reuses the picture for right, mirrored.
    return {side, direction == SokobanDirection::left};
}

void SokobanMapItem::paintGame(QPainter &painter, const SokobanGame &game, double width, double pixelRatio)
{
    const SokobanLevel &level = game.level;
    // Keeps the divisions by the level's width below from dividing by zero.
    if (level.width <= 0 || level.height <= 0 || width <= 0)
        return;
    const double side = width / level.width;
    // Pictures are requested in device pixels: a width of 300 over 8 columns at ratio 2 gives a
    // side of 37.5 and pictures of 75 by 75. The minimum of 1 keeps the size from becoming empty
    // on a tiny canvas.
    const QSize tilePixels(qMax(1, qRound(side * pixelRatio)), qMax(1, qRound(side * pixelRatio)));
    // The pictures are matched to the members of SokobanTiles by position, so both orders must
    // change together; a swap would still compile.
    const SokobanTiles tiles{GameArt::image(QStringLiteral("SokobanPaving"), tilePixels),
                             GameArt::image(QStringLiteral("SokobanPavingAlt"), tilePixels),
                             GameArt::image(QStringLiteral("SokobanTarget"), tilePixels),
                             GameArt::image(QStringLiteral("SokobanCapstone"), tilePixels),
                             GameArt::image(QStringLiteral("SokobanCapstoneAlt"), tilePixels),
                             GameArt::image(QStringLiteral("SokobanMasonry"), tilePixels),
                             GameArt::image(QStringLiteral("SokobanCrate"), tilePixels)};
    for (int cell = 0; cell < level.width * level.height; ++cell) {
        const QRectF tile((cell % level.width) * side, (cell / level.width) * side, side, side);
        if (level.walls.contains(cell))
            drawWall(painter, tiles, level, cell, tile);
        else
            drawFloor(painter, tiles, game, cell, tile);
    }
    // Painted after all cells, because a leaning rabbit reaches into the next tile, which would
    // otherwise cover it.
    QRectF rabbit((game.player % level.width) * side, (game.player / level.width) * side, side, side);
    const auto last = game.lastMove();
    // After a push the rabbit leans toward the crate: with a side of 50 it moves 8 sideways, or
    // 2.5 up or down. A won game keeps it centred.
    if (!game.prize && last && last->second) {
        const double dx = last->first == SokobanDirection::left ? -0.16 : last->first == SokobanDirection::right ? 0.16 : 0;
        const double dy = last->first == SokobanDirection::up ? -0.05 : last->first == SokobanDirection::down ? 0.05 : 0;
        rabbit.translate(dx * side, dy * side);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgbF(0, 0, 0, 0.2f));
    // The ground shadow is placed from the shifted rectangle, so it follows the lean, and it goes
    // under the picture.
    painter.drawEllipse(QRectF(rabbit.left() + 0.18 * rabbit.width(), rabbit.top() + 0.83 * rabbit.height(),
                               0.66 * rabbit.width(), 0.13 * rabbit.height()));
    const auto [picture, mirrored] = rabbitPicture(game);
    drawSokobanPicture(painter, GameArt::image(picture, tilePixels), rabbit, mirrored);
}

void SokobanMapItem::paint(QPainter *painter)
{
    if (!m_model || !m_model->game())
        return;
    // Outside a window there is no pixel ratio to ask for, so 1 is used.
    const double ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    paintGame(*painter, *m_model->game(), width(), ratio);
}

} // namespace kivora
