#pragma once

#include "Kivora/Navigation/HistoryNavigator.h"
#include "KivoraCore/Navigation/AppRoute.h"

#include <QJSValue>
#include <QtQmlIntegration/qqmlintegration.h>

namespace kivora {

/// The learning window's navigator: starts at page(today) with a back-stack limit of 50.
///
/// From QML the window sets `intercept` to a function `(from, to, move)` that calls
/// `move.proceed()` when the move may happen, and handles `applied(route)` to show a
/// route. A C++ owner may set the hooks directly instead, which replaces both.
class AppRouteNavigator : public HistoryNavigator<AppRoute> {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(kivora::AppRoute current READ current NOTIFY historyChanged)
    Q_PROPERTY(QJSValue intercept READ interceptFunction WRITE setInterceptFunction NOTIFY interceptFunctionChanged)

public:
    static constexpr int historyLimit = 50;

    explicit AppRouteNavigator(QObject *parent = nullptr);

    QJSValue interceptFunction() const { return m_interceptFunction; }
    void setInterceptFunction(const QJSValue &function);

    Q_INVOKABLE void request(const kivora::AppRoute &route) { HistoryNavigator::request(route); }
    Q_INVOKABLE void record(const kivora::AppRoute &route) { HistoryNavigator::record(route); }
    Q_INVOKABLE void replaceCurrent(const kivora::AppRoute &route) { HistoryNavigator::replaceCurrent(route); }
    Q_INVOKABLE void leaveTransient(const kivora::AppRoute &fallback) { HistoryNavigator::leaveTransient(fallback); }

signals:
    void interceptFunctionChanged();
    /// The QML form of the `apply` hook: `route` has just become current.
    void applied(const kivora::AppRoute &route);

private:
    void interceptInQml(const AppRoute &from, const AppRoute &to, Proceed proceed);

    QJSValue m_interceptFunction;
};

} // namespace kivora
