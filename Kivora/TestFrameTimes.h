#pragma once

#include <QFile>
#include <QHash>
#include <QMutex>
#include <QObject>
#include <QSet>

class QQuickWindow;

namespace kivora {

/// Test and bench builds only: the moments the benchmarks time the windows by, appended to
/// the file KIVORA_TEST_FRAME_TIMES_FILE names, each a steady-clock reading in nanoseconds
/// (CLOCK_MONOTONIC, which the benchmark reads as well): "first-frame <swap>" at a window's
/// first frame, and "click <release> <animated> <swap>" for a mouse button released over a
/// window, with the first frame the window starts after it: the moment its items were laid
/// out and animated (after everything the release did on the window's thread), and the swap
/// once drawn. Nothing is written without the variable.
class TestFrameTimes : public QObject {
public:
    static constexpr const char *fileVariable = "KIVORA_TEST_FRAME_TIMES_FILE";

    /// Follows the windows the application has made, when the variable names a file.
    static void installFromEnvironment();

private:
    explicit TestFrameTimes(const QString &path);

    void follow(QQuickWindow *window);
    void animated(QQuickWindow *window);
    void swapped(QQuickWindow *window);
    bool eventFilter(QObject *object, QEvent *event) override;
    void writeLine(const QByteArray &line);

    QFile m_file;
    /// The software renderer swaps on the window's thread, a graphics card's on a thread of
    /// its own.
    QMutex m_lock;
    struct Click {
        qint64 released = 0;
        qint64 animated = 0;
    };
    QHash<QObject *, Click> m_clicks;
    QSet<QObject *> m_drawn;
};

} // namespace kivora
