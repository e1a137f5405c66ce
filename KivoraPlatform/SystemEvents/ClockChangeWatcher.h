#pragma once

#include <QObject>

class QSocketNotifier;

namespace kivora {

/// Notices when someone sets the wall clock (by hand, by NTP stepping it, or at resume).
///
/// A timerfd on CLOCK_REALTIME armed for the far future with TFD_TIMER_CANCEL_ON_SET
/// never expires; the kernel cancels it whenever the clock is set, which makes it
/// readable with ECANCELED. The timer is re-armed after every cancellation, so each
/// setting is seen; several settings between two event-loop turns count as one.
class ClockChangeWatcher : public QObject {
    Q_OBJECT

public:
    explicit ClockChangeWatcher(QObject *parent = nullptr);
    ~ClockChangeWatcher() override;

signals:
    void clockChanged();

private:
    bool arm();
    void onReadable();

    int m_timer = -1;
    QSocketNotifier *m_notifier = nullptr;
};

} // namespace kivora
