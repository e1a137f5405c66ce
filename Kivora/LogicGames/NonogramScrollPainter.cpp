/*
 * Paints the nonogram board of the attached model. Any pictureChanged from that model schedules a
 * repaint, and each paint asks the model for fresh geometry and for the marks including the stroke
 * in progress. The layers go from back to front: tinted bands, cell marks, grid lines, highlight,
 * then clues and the size label. The one thing kept between paints is the silk image, rendered for
 * the latest cell size.
 */
#include "Kivora/LogicGames/NonogramScrollPainter.h"

#include <QFont>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace kivora {

namespace {

QColor nonogramWithOpacity(QColor colour, double opacity)
{
    colour.setAlphaF(float(opacity));
    return colour;
}

// The box is merely a generous area around the centre for Qt to align in; text that fits 400 by
// 200 ends up centred on the point.
void drawCentredText(QPainter &painter, QPointF centre, const QString &text)
{
    const QRectF box(centre.x() - 200, centre.y() - 100, 400, 200);
    painter.drawText(box, Qt::AlignCenter, text);
}

} // namespace

NonogramScrollPainter::NonogramScrollPainter(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    // The item is only a picture, so mouse presses pass through to whatever handles input.
    setAcceptedMouseButtons(Qt::NoButton);
}

void NonogramScrollPainter::setBoard(NonogramBoardModel *board)
{
    if (board == m_board)
        return;
    // Without this the previous board would go on triggering repaints here.
    if (m_board)
        disconnect(m_board, nullptr, this, nullptr);
    m_board = board;
    if (m_board)
        connect(m_board, &NonogramBoardModel::pictureChanged, this, [this] { update(); });
    emit boardChanged();
    update();
}

// Keeps one rendering and redoes it when the width differs, so the SVG is not rasterised for every
// inked cell. If reading fails the image is null with width 0, and the next call tries again.
const QImage &NonogramScrollPainter::silk(int side) const
{
    if (m_silk.width() != side) {
        QImageReader reader(QStringLiteral(":/qt/qml/Kivora/LogicGames/images/NonogramSilk.svg"));
        reader.setScaledSize(QSize(side, side));
        m_silk = reader.read();
    }
    return m_silk;
}

void NonogramScrollPainter::paint(QPainter *painter)
{
    if (!m_board)
        return;
    const NonogramBoardGeometry shape = m_board->geometry();
    if (shape.c <= 0)
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    // The same list goes to the clues below, so a clue changes colour during the drag, before the
    // stroke is sent.
    const QList<NonogramMark> cells = m_board->workingCells();
    paintBands(*painter, shape);
    paintCells(*painter, shape, cells);
    paintGridLines(*painter, shape);
    const int highlighted = m_board->highlightedCell();
    if (highlighted >= 0) {
        painter->setPen(QPen(QColor(255, 149, 0), 2.4));
        painter->setBrush(Qt::NoBrush);
        // The inset of 1.3 exceeds half the 2.4 pen width, which keeps the ring inside its cell
        // instead of spilling over the neighbours.
        painter->drawRect(shape.cellRect(highlighted).adjusted(1.3, 1.3, -1.3, -1.3));
    }
    paintClues(*painter, shape, cells);
    paintSizeLabel(*painter, shape);
}

void NonogramScrollPainter::paintBands(QPainter &painter, const NonogramBoardGeometry &shape) const
{
    painter.fillRect(shape.rowBand, nonogramWithOpacity(inkColour, 0.055));
    painter.fillRect(shape.columnBand, nonogramWithOpacity(inkColour, 0.055));
    painter.fillRect(shape.grid, nonogramWithOpacity(Qt::white, 0.22));
    const int highlighted = m_board->highlightedCell();
    if (highlighted < 0)
        return;
    const double c = shape.c;
    const int row = highlighted / shape.n;
    const int column = highlighted % shape.n;
    const QColor strip = nonogramWithOpacity(jadeColour, 0.1);
    // The row strip and the column strip each run through their clue band and the whole grid. Both
    // are translucent, so the highlighted cell, where they cross, is tinted twice.
    painter.fillRect(QRectF(shape.rowBand.left(), shape.grid.top() + row * c, shape.grid.width() + shape.a * c, c), strip);
    painter.fillRect(
        QRectF(shape.grid.left() + column * c, shape.columnBand.top(), c, shape.grid.height() + shape.b * c), strip);
}

// Expects cells in index order for the same n as the shape. Crosses are left out once the board is
// finished, so just the inked motif remains.
void NonogramScrollPainter::paintCells(QPainter &painter, const NonogramBoardGeometry &shape,
                                       const QList<NonogramMark> &cells) const
{
    const double c = shape.c;
    const double d = 0.17 * c;
    // The cross scales with the cell but never gets thinner than 1.5: at c 40 the pen is 2.8 wide
    // and d is 6.8, while at c 20 the computed 1.4 is raised to 1.5.
    QPen cross(vermilionColour, std::max(0.07 * c, 1.5), Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin);
    cross.setMiterLimit(10);
    for (int i = 0; i < cells.size(); ++i) {
        const QRectF cell = shape.cellRect(i);
        if (cells.at(i) == NonogramMark::ink) {
            // Rounded up so that the image is scaled down slightly, not enlarged: a cell of 44.2
            // uses a 45 pixel rendering.
            painter.drawImage(cell, silk(int(std::ceil(c))));
            painter.setPen(QPen(nonogramWithOpacity(Qt::white, 0.15), 1));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(cell.adjusted(0.6, 0.6, -0.6, -0.6));
        } else if (cells.at(i) == NonogramMark::cross && !m_board->finished()) {
            const QPointF centre = cell.center();
            painter.setPen(cross);
            painter.drawLine(centre + QPointF(-d, -d), centre + QPointF(d, d));
            painter.drawLine(centre + QPointF(d, -d), centre + QPointF(-d, d));
        }
    }
}

void NonogramScrollPainter::paintGridLines(QPainter &painter, const NonogramBoardGeometry &shape) const
{
    const QPen heavy(nonogramWithOpacity(inkColour, 0.83), 1.6);
    const QPen light(nonogramWithOpacity(inkColour, 0.38), 0.7);
    for (int i = 0; i <= shape.n; ++i) {
        painter.setPen(i % 5 == 0 || i == shape.n ? heavy : light);
        const double x = shape.grid.left() + i * shape.c;
        const double y = shape.grid.top() + i * shape.c;
        // Starts at the top of the clue band, so the line also separates the clues of neighbouring
        // columns; the horizontal lines do the same for rows.
        painter.drawLine(QPointF(x, shape.columnBand.top()), QPointF(x, shape.grid.bottom()));
        painter.drawLine(QPointF(shape.rowBand.left(), y), QPointF(shape.grid.right(), y));
    }
}

void NonogramScrollPainter::paintClues(QPainter &painter, const NonogramBoardGeometry &shape,
                                       const QList<NonogramMark> &cells) const
{
    const NonogramLayout &layout = m_board->layout();
    const double c = shape.c;
    QFont font;
    // Qt needs a pixel size above 0, hence the lower limit of 1 for tiny cells.
    font.setPixelSize(std::max(1, int(std::lround(0.46 * c))));
    for (int line = 0; line < shape.n; ++line) {
        // Places numbers outward from the grid, last one first, so short clues sit against the
        // grid. For the row clue 1, 2 the 2 is centred 0.45 cells left of the grid and the 1 at
        // 0.97 cells. The spacing of 0.52 for rows and 0.58 for columns matches the band sizes in
        // NonogramBoardGeometry, so change them together.
        const auto drawNumbers = [&](const QList<int> &clue, bool done, auto centreOf) {
            font.setWeight(done ? QFont::Medium : QFont::Bold);
            painter.setFont(font);
            painter.setPen(done ? jadeColour : inkColour);
            for (int j = 0; j < clue.size(); ++j)
                drawCentredText(painter, centreOf(j), QString::number(clue.at(clue.size() - 1 - j)));
        };
        drawNumbers(layout.rowClues.value(line), m_board->isRowDone(cells, line), [&](int j) {
            return QPointF(shape.grid.left() - (0.45 + 0.52 * j) * c, shape.grid.top() + (line + 0.5) * c);
        });
        drawNumbers(layout.columnClues.value(line), m_board->isColumnDone(cells, line), [&](int j) {
            return QPointF(shape.grid.left() + (line + 0.5) * c, shape.grid.top() - (0.47 + 0.58 * j) * c);
        });
    }
}

void NonogramScrollPainter::paintSizeLabel(QPainter &painter, const NonogramBoardGeometry &shape) const
{
    QFont font(QStringLiteral("Noto Serif CJK SC"));
    font.setStyleHint(QFont::Serif);
    font.setBold(true);
    // The text follows the cell size unless the corner is narrow, and never drops below 9. With a
    // 2.01, c 40 gives min(15.2, 25.1), so 15 pixels, and c 20 gives 7.6, raised to 9. With one
    // number per row a is 0.97, and the width limit of about 0.30 * c decides.
    font.setPixelSize(std::max(1, int(std::lround(std::max(std::min(0.38 * shape.c, shape.a * shape.c / 3.2), 9.0)))));
    painter.setFont(font);
    painter.setPen(vermilionColour);
    // Combines the row band's horizontal centre with the column band's vertical centre, which is
    // the middle of the empty corner where the two bands would meet.
    drawCentredText(painter, QPointF(shape.rowBand.center().x(), shape.columnBand.center().y()),
                    QStringLiteral("%1×%2").arg(shape.n).arg(shape.n));
}

} // namespace kivora
