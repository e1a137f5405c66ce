/*
 * Runs a JavaScript expression in a web view's page and returns its result as JSON text, turning
 * the view's asynchronous callback into a blocking call. evaluate() sends the helpers along with
 * the wrapped expression and keeps the event loop running until a result is stored or the time is
 * up; waitFor() repeats it until the result is true.
 */
#include "tests/Kivora/BoardTable/BoardPageProbe.h"

#include <QDeadlineTimer>
#include <QTest>

namespace kivora::test {

namespace {

// Defined once per page load; the pages keep their own state under `KivoraBoard`.
const char *const boardTestHelpers = R"(
window.boardTest = window.boardTest || {
    state: function () { return KivoraBoard.view.state; },
    myTurn: function () {
        const s = KivoraBoard.view.state;
        return !!s && s.game.phase === "playing" && s.game.turn === s.you;
    },
    click: function (index) {
        const cell = document.querySelector('[data-index="' + index + '"]');
        cell.dispatchEvent(new MouseEvent("click", { bubbles: true }));
    },
    labels: function () {
        return Array.from(document.querySelectorAll('[role="gridcell"]')).map(function (cell) {
            return cell.getAttribute("aria-label") || "";
        });
    },
    count: function (pattern) {
        const expression = new RegExp(pattern);
        return boardTest.labels().filter(function (label) { return expression.test(label); }).length;
    },
    firstCell: function (pattern) {
        const expression = new RegExp(pattern);
        return boardTest.labels().findIndex(function (label) { return expression.test(label); });
    },
    button: function (title) {
        const found = Array.from(document.querySelectorAll("#actions button")).find(function (node) {
            return node.textContent === title;
        });
        if (found)
            found.click();
        return !!found;
    },
    message: function () { return document.getElementById("message").textContent; }
};
)";

} // namespace

// The engine is the parent: it deletes the probe, and an object with a parent is not
// garbage-collected by the engine that newQObject() shows it to.
BoardPageProbe::BoardPageProbe(QJSEngine &engine, QQuickItem *webView)
    : QObject(&engine)
    , m_engine(engine)
    , m_webView(webView)
{
}

QString BoardPageProbe::evaluate(const QString &script, int timeout)
{
    m_result.reset();
    QJSValue receiver = m_engine.newQObject(this);
    // JSON.stringify() gives no text for undefined, so undefined is sent as null; an empty return
    // value thus means that no answer came.
    QJSValue callback = m_engine.evaluate(QStringLiteral("(function (probe) { return function (result) {"
                                                         " probe.take(JSON.stringify(result === undefined ? null : result)); }; })"))
                            .call({receiver});
    // The script has to be a single expression, as it ends up inside "return ( )". For example, 1
    // + 1 comes back as the text 2.
    const QString wrapped = QString::fromUtf8(boardTestHelpers) + QStringLiteral("\n(function () { return (")
        + script + QStringLiteral("); })()");
    if (!m_webView || !QMetaObject::invokeMethod(m_webView, "runJavaScript", Q_ARG(QString, wrapped),
                                                 Q_ARG(QJSValue, callback)))
        return {};
    QDeadlineTimer deadline(timeout);
    while (!m_result && !deadline.hasExpired())
        QTest::qWait(10);
    return m_result.value_or(QString());
}

bool BoardPageProbe::waitFor(const QString &script, int timeout)
{
    QDeadlineTimer deadline(timeout);
    while (!deadline.hasExpired()) {
        // Each try gets just the time left, at least 1 ms. The text must be exactly "true", so a
        // truthy value such as 1 does not count.
        if (evaluate(script, int(std::max<qint64>(deadline.remainingTime(), 1))) == QStringLiteral("true"))
            return true;
        QTest::qWait(50);
    }
    return false;
}

} // namespace kivora::test
