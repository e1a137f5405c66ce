#pragma once

#include <QByteArray>
#include <QQuickItem>

#include <memory>

class QQmlEngine;
class QQuickWindow;

namespace kivora::test {

/// A real window showing QML made from `source` (with the program's modules importable),
/// shown at the top-left of the screen and made active.
class TypingQmlWindow {
public:
    explicit TypingQmlWindow(const QByteArray &source);
    ~TypingQmlWindow();

    QQuickWindow &window() { return *m_window; }
    QQuickItem *root() const { return m_root; }
    /// The first item below the root whose objectName is `name`.
    QQuickItem *find(const char *name) const;
    /// True once the window is shown and active.
    bool showActive();

private:
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_window;
    QQuickItem *m_root = nullptr;
};

} // namespace kivora::test
