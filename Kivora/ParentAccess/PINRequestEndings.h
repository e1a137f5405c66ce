#pragma once

#include <QObject>
#include <QPointer>
#include <QWindow>

namespace kivora {

class PINChallenge;
class SystemEvents;

/// Ends the pending verification request unverified when the person walks away from it:
/// its window closes, the application stops being active, the screens go to sleep or the
/// login session is switched away. A phone request also ends when its window stops being
/// the active window, because an approval must be seen by the one who asked. GUI thread.
class PINRequestEndings : public QObject {
    Q_OBJECT

public:
    PINRequestEndings(PINChallenge &challenge, SystemEvents &events, QObject *parent = nullptr);

private:
    void followRequestWindow();
    void endPending();

    PINChallenge &m_challenge;
    QPointer<QWindow> m_window;
};

} // namespace kivora
