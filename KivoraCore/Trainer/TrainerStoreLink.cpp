/*
 * Follows one trainer at a time through a single signal connection, which is cut before another is
 * made.
 */
#include "KivoraCore/Trainer/TrainerStoreLink.h"

#include "KivoraCore/Trainer/Trainer.h"

namespace kivora {

TrainerStoreLink::TrainerStoreLink(QObject *owner, std::function<void()> storeOpened)
    : m_owner(owner), m_storeOpened(std::move(storeOpened))
{
}

TrainerStoreLink::~TrainerStoreLink()
{
    // The lambda captures `this` but runs in m_owner's context, so it must be cut here in case the
    // owner outlives the link.
    QObject::disconnect(m_storeChanged);
}

bool TrainerStoreLink::setTrainer(Trainer *trainer)
{
    if (trainer == m_trainer)
        return false;
    QObject::disconnect(m_storeChanged);
    m_trainer = trainer;
    if (trainer) {
        m_storeChanged = QObject::connect(trainer, &Trainer::storeChanged, m_owner, [this] {
            if (store())
                m_storeOpened();
        });
    }
    return true;
}

TrainingStore *TrainerStoreLink::store() const
{
    if (m_store)
        return m_store;
    return m_trainer ? m_trainer->store().get() : nullptr;
}

} // namespace kivora
