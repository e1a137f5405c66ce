/*
 * Finds a Gomoku board in a window's picture by counting line-coloured pixels, then reads the
 * stone on each point, so that a test can follow the game and choose its next click. Panes arrive
 * in screen coordinates, are shifted to the window's own for the reading, and the lines found are
 * shifted back. A board that is not found keeps null lines and blank stones, which isValid()
 * reports as false.
 */
#include "tests/e2e/GomokuBoardPicture.h"

#include <QColor>

#include <algorithm>
#include <utility>

namespace kivora::test {

GomokuBoardPicture readGomokuPicture(const QImage &picture, const QRect &area)
{
    GomokuBoardPicture board;
    const QRect inside = area.intersected(picture.rect());
    // Past this check both count lists have at least one entry, which lineSpan needs to
    // dereference max_element.
    if (inside.isEmpty())
        return board;
    // Brown pixels per row and per column: the lines' rows and columns hold the most.
    QList<int> perRow(inside.height(), 0);
    QList<int> perColumn(inside.width(), 0);
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QColor colour = picture.pixelColor(x, y);
            // The lines' brown, also where a line falls between two rows of pixels.
            if (colour.lightness() < 215 && colour.red() - colour.blue() > 25) {
                ++perRow[y - inside.top()];
                ++perColumn[x - inside.left()];
            }
        }
    }
    const auto lineSpan = [](const QList<int> &counts) {
        const int longest = *std::max_element(counts.cbegin(), counts.cend());
        // With a longest count of 400, 201 makes a line and 200 does not; at 100 or less nothing
        // does, and the span is -1, -1.
        const auto isLine = [longest](int count) { return longest > 100 && count > longest / 2; };
        const auto first = std::find_if(counts.cbegin(), counts.cend(), isLine);
        const auto last = std::find_if(counts.crbegin(), counts.crend(), isLine);
        // A reverse iterator counts from the end: for a last line at index 7 of 10, crend() - last
        // is 8, hence the -1.
        return first == counts.cend() ? std::pair{-1, -1}
                                      : std::pair{int(first - counts.cbegin()), int(counts.crend() - last) - 1};
    };
    const auto [top, bottom] = lineSpan(perRow);
    const auto [left, right] = lineSpan(perColumn);
    if (top < 0 || left < 0)
        return board;
    board.lines = QRect(QPoint(inside.left() + left, inside.top() + top), QPoint(inside.left() + right, inside.top() + bottom));
    for (int index = 0; index < gomokuSize * gomokuSize; ++index) {
        const QPoint centre = board.point(index);
        // The winning five carry a red dot in their middle.
        const QColor middle = picture.pixelColor(centre);
        if (middle.red() - middle.green() > 80) {
            board.stones[index] = QLatin1Char('b');
            continue;
        }
        int total = 0;
        int darkest = 255;
        for (int dy = -2; dy <= 2; ++dy) {
            for (int dx = -2; dx <= 2; ++dx) {
                const int lightness = picture.pixelColor(centre + QPoint(dx, dy)).lightness();
                total += lightness;
                darkest = std::min(darkest, lightness);
            }
        }
        // Black goes by the average of the 25 samples, white by the darkest one: a single pixel at
        // 243 or below, such as a line's, makes the point empty.
        board.stones[index] = total / 25 < 70 ? QLatin1Char('b') : darkest > 243 ? QLatin1Char('w') : QLatin1Char(' ');
    }
    return board;
}

std::optional<int> nextPointOfFive(const QString &stones)
{
    for (const int row : {7, 6, 8, 5, 9, 4, 10, 3, 11}) {
        bool open = true;
        for (int column = 5; column <= 9; ++column)
            open = open && stones[row * gomokuSize + column] != QLatin1Char('w');
        if (!open)
            continue;
        // A row already filled with five black stones has no blank, so the search goes on to the
        // next row.
        for (int column = 5; column <= 9; ++column) {
            if (stones[row * gomokuSize + column] == QLatin1Char(' '))
                return row * gomokuSize + column;
        }
    }
    return std::nullopt;
}

QList<QRect> gomokuBoardPanes(ScreenReader &reader, const QString &application, QRect *windowPlace)
{
    QList<QRect> panes;
    for (const ScreenReader::Control &control : reader.controls(application)) {
        // Once filled, the place is kept, so a caller can poll with the same rectangle.
        if (control.container < 0 && windowPlace && windowPlace->isNull())
            *windowPlace = control.place;
        if (control.name == QStringLiteral("棋盘"))
            panes.append(control.place);
    }
    return panes;
}

GomokuBoardPicture gomokuPictureOf(XWindowProbe &display, uint32_t window, const QRect &pane, const QRect &windowPlace)
{
    const QImage picture = display.grab(window);
    GomokuBoardPicture board = readGomokuPicture(picture, pane.translated(-windowPlace.topLeft()));
    // Only now may the lines move: the stones were sampled through point() in picture coordinates,
    // while clicks need it in screen coordinates.
    board.lines.translate(windowPlace.topLeft());
    return board;
}

} // namespace kivora::test
