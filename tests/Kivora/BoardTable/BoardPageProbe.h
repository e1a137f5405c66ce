#pragma once

#include <QJSEngine>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>

#include <optional>

namespace kivora::test {

/// Runs scripts in a board page shown by a web view item ("boardWebView") and reads back
/// their results as JSON text. The page's script helpers `boardTest` are installed first:
/// the state the page was given, a click on a cell as a mouse would give it, the number of
/// cells whose screen-reader name matches a pattern, a click on a button under the board
/// and the text of the page's message line.
class BoardPageProbe : public QObject {
    Q_OBJECT

public:
    BoardPageProbe(QJSEngine &engine, QQuickItem *webView);

    /// The result of `script` (an expression) as JSON text; empty when no result came.
    QString evaluate(const QString &script, int timeout = 20'000);
    /// Waits until the expression `script` is true in the page.
    bool waitFor(const QString &script, int timeout);

    Q_INVOKABLE void take(const QString &result) { m_result = result; }

private:
    QJSEngine &m_engine;
    QPointer<QQuickItem> m_webView;
    std::optional<QString> m_result;
};

} // namespace kivora::test
