#pragma once

#include "Kivora/Navigation/HistoryNavigationActions.h"

#include <QObject>
#include <QString>
#include <QtQmlIntegration/qqmlintegration.h>

#include <optional>

namespace kivora {

/// What the back and forward controls see of a screen's navigator, whatever its route
/// type: observable flags and target titles, and the two steps. `historyChanged` fires
/// once per operation that changed the history.
class HistoryNavigation : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A screen owns its navigator.")
    Q_PROPERTY(bool canGoBack READ canGoBack NOTIFY historyChanged)
    Q_PROPERTY(bool canGoForward READ canGoForward NOTIFY historyChanged)
    /// The back target's title; empty without a back target.
    Q_PROPERTY(QString backTitle READ backTitleText NOTIFY historyChanged)
    /// The forward target's title; empty without a forward target.
    Q_PROPERTY(QString forwardTitle READ forwardTitleText NOTIFY historyChanged)

public:
    using QObject::QObject;

    virtual bool canGoBack() const = 0;
    virtual bool canGoForward() const = 0;
    virtual std::optional<QString> backTitle() const = 0;
    virtual std::optional<QString> forwardTitle() const = 0;

    /// Asks the screen, then steps back when it agrees; nothing without a back target.
    Q_INVOKABLE virtual void back() = 0;
    /// Asks the screen, then steps forward when it agrees; nothing without a forward target.
    Q_INVOKABLE virtual void forward() = 0;

    /// A snapshot of the present state whose steps call `back()` and `forward()`.
    HistoryNavigationActions actions();

signals:
    void historyChanged();

private:
    QString backTitleText() const { return backTitle().value_or(QString()); }
    QString forwardTitleText() const { return forwardTitle().value_or(QString()); }
};

} // namespace kivora
