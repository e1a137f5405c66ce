#pragma once

#include <QCoroTask>
#include <QObject>

namespace kivora {

/// The coordinator of the family chat: one chat session per local child. This build has
/// no family chat yet, so a refresh finds no session to keep or open. GUI thread.
class MacChat : public QObject {
    Q_OBJECT

public:
    static MacChat &shared();

    explicit MacChat(QObject *parent = nullptr);

    /// Keeps, opens or replaces the chat session of each local child and starts their sync.
    QCoro::Task<> refresh();
};

} // namespace kivora
