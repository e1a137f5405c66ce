/*
 * Finds the Gomoku web board on screen, reads its stones from the window's picture, and asks the
 * friend's page for its table version. waitUntilDrawn comes first: it sets the pane and window
 * place that redraw reads from.
 */
#include "tests/e2e/FriendBoard.h"

#include "tests/e2e/LearningDesktop.h"
#include "tests/support/HeadlessChromium.h"

#include <QTest>

namespace kivora::test {

void FriendBoard::waitUntilDrawn()
{
    QList<QRect> panes;
    // A failed check leaves only this function, so callers test QTest::currentTestFailed() before
    // they use the picture.
    QVERIFY2(LearningDesktop::waitUntil(
                 [&] { return !(panes = gomokuBoardPanes(m_reader, LearningDesktop::application, &m_windowPlace)).isEmpty(); },
                 30000),
             qPrintable(m_window.describe()));
    m_pane = panes.first();
    QVERIFY2(LearningDesktop::waitUntil([&] { return redraw().isValid(); }, 90000), "the Gomoku board was never drawn");
}

const GomokuBoardPicture &FriendBoard::redraw()
{
    m_picture = gomokuPictureOf(m_display, m_window.window(), m_pane, m_windowPlace);
    return m_picture;
}

qint64 FriendBoard::pageVersion(HeadlessChromium &browser)
{
    const QJsonValue version = browser.evaluate(QStringLiteral("KivoraBoard.view.state ? KivoraBoard.view.state.version : -1"));
    // An answer that is not a number also gives -1.
    return version.isDouble() ? qint64(version.toDouble()) : -1;
}

QString FriendBoard::shownLink(ScreenReader &reader, LearningDesktop &window, const QRegularExpression &link,
                               int milliseconds)
{
    QString shown;
    const auto found = [&] {
        for (const ScreenReader::Control &control : reader.controls(LearningDesktop::application)) {
            if (link.match(control.name).hasMatch())
                shown = control.name;
        }
        return !shown.isEmpty();
    };
    // qFail records the failure but does not leave the function, so the empty link still reaches
    // the caller.
    if (!LearningDesktop::waitUntil(found, milliseconds))
        QTest::qFail(qPrintable(QStringLiteral("no invitation link: ") + window.describe()), __FILE__, __LINE__);
    return shown;
}

} // namespace kivora::test
