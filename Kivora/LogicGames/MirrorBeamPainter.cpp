/*
 * Draws the grid and the light's path over it, measured in cell widths so that the lines scale
 * with the item. A new board or a changed round only requests a repaint; paint() then reads the
 * size and the beam from the board and keeps neither.
 */
#include "Kivora/LogicGames/MirrorBeamPainter.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace kivora {

MirrorBeamPainter::MirrorBeamPainter(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    setAcceptedMouseButtons(Qt::NoButton);
}

void MirrorBeamPainter::setBoard(MirrorLightBoardModel *board)
{
    if (board == m_board)
        return;
    // Without this, changes of the old board would go on repainting the item.
    if (m_board)
        disconnect(m_board, nullptr, this, nullptr);
    m_board = board;
    if (m_board)
        connect(m_board, &MirrorLightBoardModel::roundChanged, this, [this] { update(); });
    emit boardChanged();
    update();
}

void MirrorBeamPainter::paint(QPainter *painter)
{
    // The board may have been destroyed since it was set, which the QPointer shows as null; a size
    // of 0 must also stop before the division below.
    const int size = m_board ? m_board->size() : 0;
    if (size <= 0)
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    const double c = width() / size;
    QColor gridColour = MirrorLightBoardModel::goldColour;
    gridColour.setAlphaF(0.58f);
    // The floor keeps lines visible on small boards: at c = 40 the scaled width is 0.6, so 0.8 is
    // used.
    painter->setPen(QPen(gridColour, std::max(0.015 * c, 0.8)));
    for (int i = 0; i <= size; ++i) {
        painter->drawLine(QPointF(i * c, 0), QPointF(i * c, height()));
        painter->drawLine(QPointF(0, i * c), QPointF(width(), i * c));
    }
    const MirrorLayout::Beam beam = m_board->beam();
    if (beam.segments.isEmpty())
        return;
    // Cells are numbered row by row: on a board of size 5, cell 7 is column 2 of row 1, with its
    // centre at (2.5c, 1.5c).
    const auto centre = [&](int cell) { return QPointF((cell % size + 0.5) * c, (cell / size + 0.5) * c); };
    QPainterPath path;
    for (const auto &[from, to] : beam.segments) {
        path.moveTo(centre(from));
        path.lineTo(centre(to));
    }
    painter->setBrush(Qt::NoBrush);
    const QColor glow = QColor::fromRgbF(1.0f, 0.58f, 0.0f, 0.32f);
    // The widest stroke comes first, as each narrower one covers its middle. Stroking all segments
    // as one path keeps the translucent glow even where they meet.
    painter->strokePath(path, QPen(glow, 0.13 * c, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter->strokePath(path, QPen(MirrorLightBoardModel::goldColour, 0.06 * c, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter->strokePath(path, QPen(Qt::white, std::max(0.022 * c, 1.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
}

} // namespace kivora
