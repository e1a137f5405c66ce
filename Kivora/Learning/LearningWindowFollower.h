#pragma once

#include "Kivora/Learning/TrainingViewState.h"

#include <QList>
#include <QPointer>

#include <functional>

namespace kivora {

/// What the today page's and the shop's models share: they read a learning window's view
/// state and its model, and must hear when the window makes a new model or the model
/// announces a change of what they show. Calls `changed` on each; GUI thread only.
class LearningWindowFollower {
public:
    using ModelSignal = void (Trainer::*)();

    /// Follows the model signals `modelSignals` for `owner` (the receiver of every connection).
    LearningWindowFollower(QObject *owner, QList<ModelSignal> modelSignals, std::function<void()> changed);

    TrainingViewState *viewState() const { return m_viewState; }
    /// Follows `viewState` from now on and calls `changed`; false when it was already followed.
    bool setViewState(TrainingViewState *viewState);
    /// The window's model; null without a window.
    Trainer *model() const { return m_viewState ? m_viewState->model() : nullptr; }

private:
    void followModel();

    QObject *const m_owner;
    const QList<ModelSignal> m_modelSignals;
    const std::function<void()> m_changed;
    QPointer<TrainingViewState> m_viewState;
    QList<QMetaObject::Connection> m_connections;
};

} // namespace kivora
