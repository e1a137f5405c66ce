#include "Kivora/Navigation/AppRouteNavigator.h"

#include "Kivora/Navigation/HistoryMove.h"
#include "Kivora/Navigation/NavigationLogging.h"

#include <QJSEngine>

namespace kivora {

AppRouteNavigator::AppRouteNavigator(QObject *parent)
    : HistoryNavigator(AppRoute::page(Trainer::Page::today), historyLimit, parent)
{
    setIntercept([this](const AppRoute &from, const AppRoute &to, Proceed proceed) {
        interceptInQml(from, to, std::move(proceed));
    });
    setApply([this](const AppRoute &route) { emit applied(route); });
}

void AppRouteNavigator::setInterceptFunction(const QJSValue &function)
{
    if (function.strictlyEquals(m_interceptFunction))
        return;
    m_interceptFunction = function;
    emit interceptFunctionChanged();
}

void AppRouteNavigator::interceptInQml(const AppRoute &from, const AppRoute &to, Proceed proceed)
{
    QJSEngine *engine = qjsEngine(this);
    if (!m_interceptFunction.isCallable() || !engine) {
        proceed();
        return;
    }
    auto *move = new HistoryMove(std::move(proceed));
    // The guard may keep the move until the child answers; dropped, it is collected.
    QJSEngine::setObjectOwnership(move, QJSEngine::JavaScriptOwnership);
    const QJSValue result = m_interceptFunction.call(
        {engine->toScriptValue(from), engine->toScriptValue(to), engine->newQObject(move)});
    // A failing guard refuses the move rather than letting the child leave unasked.
    if (result.isError())
        qCWarning(lcNavigation) << "The leave guard failed:" << result.toString();
}

} // namespace kivora
