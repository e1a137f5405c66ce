#pragma once

#include <QObject>
#include <QTimer>
#include <QtQmlIntegration/qqmlintegration.h>

namespace kivora {

/// Gives back what a page of the learning window left behind once the window has shown
/// another page for a moment: the page's unreachable script objects, the compiled
/// components nothing uses any more, and the heap pages they freed. Pages are made anew on
/// each visit, so without this the window's memory grows with every page seen once.
/// GUI thread only; made in QML.
class PageMemoryRelease : public QObject {
    Q_OBJECT
    QML_ELEMENT

public:
    /// Time the window is given to finish making the new page before the release.
    static constexpr int settleMilliseconds = 1000;

    explicit PageMemoryRelease(QObject *parent = nullptr);

    /// The window changed its page (or showed its first): the release runs once the
    /// changes have stopped for `settleMilliseconds`.
    Q_INVOKABLE void pageChanged();

signals:
    /// The release ran (for tests).
    void released();

private:
    void release();

    QTimer m_settle;
};

} // namespace kivora
