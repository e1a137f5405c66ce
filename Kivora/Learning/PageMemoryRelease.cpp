#include "Kivora/Learning/PageMemoryRelease.h"

#include "KivoraPlatform/Memory/FreeHeapPages.h"

#include <QQmlEngine>
#include <QThreadPool>

namespace kivora {

PageMemoryRelease::PageMemoryRelease(QObject *parent)
    : QObject(parent)
{
    m_settle.setSingleShot(true);
    m_settle.setInterval(settleMilliseconds);
    connect(&m_settle, &QTimer::timeout, this, &PageMemoryRelease::release);
}

void PageMemoryRelease::pageChanged()
{
    m_settle.start();
}

void PageMemoryRelease::release()
{
    if (QQmlEngine *engine = qmlEngine(this)) {
        // The left page's objects first, so the components they held become unused.
        engine->collectGarbage();
        engine->trimComponentCache();
    }
    // The walk over every arena's free lists takes milliseconds: not on the GUI thread.
    QThreadPool::globalInstance()->start([] { FreeHeapPages::release(); });
    emit released();
}

} // namespace kivora
