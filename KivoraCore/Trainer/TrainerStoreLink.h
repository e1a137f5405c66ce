#pragma once

#include <QMetaObject>
#include <QPointer>

#include <functional>

namespace kivora {

class Trainer;
class TrainingStore;

/// A page model's link to the signed-in child's training store: the trainer's store (or
/// one a test put in its place), and a call each time the trainer opens another store;
/// the database opens after the window shows, so a page that is on screen loads then.
/// GUI thread.
class TrainerStoreLink {
public:
    /// `storeOpened` runs in `owner`'s context whenever the linked trainer's store changes
    /// and there is one.
    TrainerStoreLink(QObject *owner, std::function<void()> storeOpened);
    ~TrainerStoreLink();
    TrainerStoreLink(const TrainerStoreLink &) = delete;
    TrainerStoreLink &operator=(const TrainerStoreLink &) = delete;

    Trainer *trainer() const { return m_trainer; }
    /// Links `trainer` in place of the one before; false when it is linked already.
    bool setTrainer(Trainer *trainer);

    /// The store a test set, else the trainer's; none before the database opened.
    TrainingStore *store() const;
    /// Tests: a store in place of the trainer's. Not owned.
    void setStore(TrainingStore *store) { m_store = store; }

private:
    QObject *m_owner;
    std::function<void()> m_storeOpened;
    QPointer<Trainer> m_trainer;
    QMetaObject::Connection m_storeChanged;
    TrainingStore *m_store = nullptr;
};

} // namespace kivora
