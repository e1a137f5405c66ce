#pragma once

#include "tests/e2e/GomokuBoardPicture.h"

#include <QRect>
#include <QRegularExpression>
#include <QString>

namespace kivora::test {

class HeadlessChromium;
class LearningDesktop;
class ScreenReader;
class XWindowProbe;

/// The child's Gomoku web board in the program's window, for the roads where a friend in
/// a browser plays the child: where it is on screen and what it shows, and the link the
/// window shows the friend.
class FriendBoard {
public:
    FriendBoard(ScreenReader &reader, LearningDesktop &window, XWindowProbe &display)
        : m_reader(reader)
        , m_window(window)
        , m_display(display)
    {
    }

    /// Waits for the window's first web board and its first drawing; reports through QTest.
    void waitUntilDrawn();
    /// Reads the board from the window's current picture.
    const GomokuBoardPicture &redraw();
    const GomokuBoardPicture &picture() const { return m_picture; }

    /// The table's version as the friend's page last received it; -1 before any.
    static qint64 pageVersion(HeadlessChromium &browser);
    /// The invitation link the window shows: the name of a control that matches `link`,
    /// waited for up to `milliseconds`; empty, with the failure reported, when none shows.
    static QString shownLink(ScreenReader &reader, LearningDesktop &window, const QRegularExpression &link,
                             int milliseconds);

private:
    ScreenReader &m_reader;
    LearningDesktop &m_window;
    XWindowProbe &m_display;
    QRect m_windowPlace;
    QRect m_pane;
    GomokuBoardPicture m_picture;
};

} // namespace kivora::test
