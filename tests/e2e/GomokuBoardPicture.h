#pragma once

#include "tests/support/ScreenReader.h"
#include "tests/support/XWindowProbe.h"

#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>

#include <cstdint>
#include <optional>

namespace kivora::test {

inline constexpr int gomokuSize = 15;

/// The Gomoku board of a web board as the window shows it: where its points are, and the
/// stone on each ('b', 'w' or ' '). The page draws its lines in one brown, so the rows and
/// columns of the picture that hold the most of that brown are the lines; the middle of each point is then dark
/// under a black stone, all near white under a white one, and crossed by brown lines where
/// no stone stands.
struct GomokuBoardPicture {
    QRect lines;
    QString stones = QString(gomokuSize * gomokuSize, QLatin1Char(' '));

    bool isValid() const { return lines.width() > 100 && lines.height() > 100; }
    int count(QChar stone) const { return int(stones.count(stone)); }
    QPoint point(int index) const
    {
        return QPoint(lines.left() + (index % gomokuSize) * lines.width() / (gomokuSize - 1),
                      lines.top() + (index / gomokuSize) * lines.height() / (gomokuSize - 1));
    }
    /// Whether five black stones stand in a row, column or diagonal.
    bool blackHasFive() const
    {
        const auto black = [&](int column, int row) {
            return column >= 0 && column < gomokuSize && row >= 0 && row < gomokuSize
                && stones[row * gomokuSize + column] == QLatin1Char('b');
        };
        for (int row = 0; row < gomokuSize; ++row) {
            for (int column = 0; column < gomokuSize; ++column) {
                for (const auto &[dx, dy] : {std::pair{1, 0}, std::pair{0, 1}, std::pair{1, 1}, std::pair{1, -1}}) {
                    int run = 0;
                    while (run < 5 && black(column + run * dx, row + run * dy))
                        ++run;
                    if (run == 5)
                        return true;
                }
            }
        }
        return false;
    }
};

/// Reads the board drawn inside `area` (window coordinates) of the window's picture.
GomokuBoardPicture readGomokuPicture(const QImage &picture, const QRect &area);

/// The next point of a five in a row for black: the first row, from the middle outwards,
/// whose five middle points hold no white stone; none when every row is blocked.
std::optional<int> nextPointOfFive(const QString &stones);

/// The places of the web boards ("棋盘") on screen, in the order the reader lists them,
/// and, when `windowPlace` is given and still null, the window's own place.
QList<QRect> gomokuBoardPanes(ScreenReader &reader, const QString &application, QRect *windowPlace);

/// The board inside `pane` of the window's current picture, in screen coordinates.
GomokuBoardPicture gomokuPictureOf(XWindowProbe &display, uint32_t window, const QRect &pane, const QRect &windowPlace);

} // namespace kivora::test
