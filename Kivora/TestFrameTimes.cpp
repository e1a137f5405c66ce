/*
 * Timestamps window frames and mouse releases and appends them as text lines for a benchmark. A
 * release opens a record for its window, the next animation step fills it in, and the following
 * swap writes and removes it. Swaps may come from a render thread, so the records and the file
 * share one lock.
 */
#include "Kivora/TestFrameTimes.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QMutexLocker>
#include <QQuickWindow>

#include <chrono>
#include <cstdio>

namespace kivora {

namespace {

qint64 steadyNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

void TestFrameTimes::installFromEnvironment()
{
    const QString path = qEnvironmentVariable(fileVariable);
    if (path.isEmpty())
        return;
    auto *times = new TestFrameTimes(path);
    if (!times->m_file.isOpen()) {
        std::fprintf(stderr, "Kivora: %s cannot be written: %s\n", fileVariable, qPrintable(path));
        delete times;
        return;
    }
    // Only top-level windows that exist by now are followed, so this has to run after they are
    // made.
    for (QWindow *window : QGuiApplication::topLevelWindows()) {
        if (auto *quick = qobject_cast<QQuickWindow *>(window))
            times->follow(quick);
    }
    qApp->installEventFilter(times);
}

TestFrameTimes::TestFrameTimes(const QString &path)
    : QObject(qApp)
    , m_file(path)
{
    // Append keeps the lines of earlier runs.
    m_file.open(QIODevice::WriteOnly | QIODevice::Append);
}

void TestFrameTimes::follow(QQuickWindow *window)
{
    // Direct connections run in the thread that emits the signal, so the reading is taken at that
    // moment and not after a queued delivery.
    connect(window, &QQuickWindow::afterAnimating, this, [this, window] { animated(window); }, Qt::DirectConnection);
    connect(window, &QQuickWindow::frameSwapped, this, [this, window] { swapped(window); }, Qt::DirectConnection);
}

void TestFrameTimes::animated(QQuickWindow *window)
{
    // Read before taking the lock, so that waiting for it does not count.
    const qint64 now = steadyNanoseconds();
    QMutexLocker locker(&m_lock);
    // Zero means not yet animated; later steps leave the first reading alone.
    if (const auto click = m_clicks.find(window); click != m_clicks.end() && !click->animated)
        click->animated = now;
}

void TestFrameTimes::swapped(QQuickWindow *window)
{
    const qint64 now = steadyNanoseconds();
    QMutexLocker locker(&m_lock);
    if (!m_drawn.contains(window)) {
        m_drawn.insert(window);
        writeLine("first-frame " + QByteArray::number(now));
    }
    // A frame already under way at the release has animated before it.
    if (const auto click = m_clicks.constFind(window); click != m_clicks.cend() && click->animated) {
        // Released at 1000, animated at 1400, swapped at 2100 gives "click 1000 1400 2100"; a swap
        // at 1200 would have been passed over.
        writeLine("click " + QByteArray::number(click->released) + ' ' + QByteArray::number(click->animated) + ' '
                  + QByteArray::number(now));
        m_clicks.erase(click);
    }
}

bool TestFrameTimes::eventFilter(QObject *object, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonRelease && object->isWindowType()) {
        QMutexLocker locker(&m_lock);
        // A second release before the swap replaces the first, which then gets no line.
        m_clicks.insert(object, Click{steadyNanoseconds(), 0});
    }
    // The event is only observed and goes on to its receiver.
    return false;
}

void TestFrameTimes::writeLine(const QByteArray &line)
{
    // Callers hold `m_lock`. The flush hands each line over at once, for a reader that looks while
    // the program runs.
    m_file.write(line + '\n');
    m_file.flush();
}

} // namespace kivora
