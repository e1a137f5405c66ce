#pragma once

#include <QObject>

class QSocketNotifier;

namespace kivora {

/// Turns SIGTERM (a logout, a shutdown or another program asking this one to end) into a
/// Qt signal on the thread that made the object, so the program ends through its own exit
/// steps instead of the default action, which ends the process on the spot.
///
/// The handler only writes one byte into a socket pair (async-signal-safe); the event loop
/// reads it. Several signals between two turns of the loop count as one. One object per
/// process: a second one takes the handler over. GUI thread.
class TerminationSignal : public QObject {
    Q_OBJECT

public:
    /// Installs the handler; false from `installed()` when the socket pair or the handler
    /// could not be made (SIGTERM then keeps its default action).
    explicit TerminationSignal(QObject *parent = nullptr);
    /// Gives SIGTERM its default action back.
    ~TerminationSignal() override;

    bool installed() const { return m_notifier != nullptr; }

signals:
    void terminationRequested();

private:
    void onReadable();

    int m_readEnd = -1;
    int m_writeEnd = -1;
    QSocketNotifier *m_notifier = nullptr;
};

} // namespace kivora
