/*
 * Keeps one set of connections from the current view state and its model to the owner, and
 * rebuilds the model's set whenever either is replaced. Both paths end in followModel, which calls
 * the owner's callback.
 */
#include "Kivora/Learning/LearningWindowFollower.h"

namespace kivora {

LearningWindowFollower::LearningWindowFollower(QObject *owner, QList<ModelSignal> modelSignals,
                                               std::function<void()> changed)
    : m_owner(owner)
    , m_modelSignals(std::move(modelSignals))
    , m_changed(std::move(changed))
{
}

bool LearningWindowFollower::setViewState(TrainingViewState *viewState)
{
    if (viewState == m_viewState)
        return false;
    // Drops every connection from the old view state to the owner, including any the owner made
    // itself.
    if (m_viewState)
        QObject::disconnect(m_viewState, nullptr, m_owner, nullptr);
    m_viewState = viewState;
    if (m_viewState)
        QObject::connect(m_viewState, &TrainingViewState::profileChanged, m_owner, [this] { followModel(); });
    followModel();
    return true;
}

void LearningWindowFollower::followModel()
{
    // The old model's connections go first, so a repeated profileChanged cannot make one signal
    // call back twice.
    for (const QMetaObject::Connection &connection : std::as_const(m_connections))
        QObject::disconnect(connection);
    m_connections.clear();
    if (Trainer *trainer = model()) {
        for (const ModelSignal signal : m_modelSignals)
            m_connections.append(QObject::connect(trainer, signal, m_owner, [this] { m_changed(); }));
    }
    // Called even without a model, so the owner can clear what it shows.
    m_changed();
}

} // namespace kivora
