#pragma once

#include "KivoraCore/ParentAccess/PINChallenge.h"

#include <QObject>

namespace kivora::test {

/// A window side for the shared verification request in tests that need a request pending
/// but no shielded window: every request is shown over one stand-in window.
class TestPINChallengeWindows final : public PINChallenge::Windows {
public:
    QObject *presentTarget(QObject *window) override { return window ? window : &m_window; }
    bool holdsAttention(QObject *) const override { return true; }

    /// Installs a stand-in window side on the shared request once.
    static void installShared()
    {
        static TestPINChallengeWindows windows;
        PINChallenge::shared().setWindows(&windows);
    }

    /// A PIN request whose check accepts anything.
    static PINChallenge::Method anyPIN()
    {
        return PINChallenge::Method::pinPad([](QString) -> QCoro::Task<> { co_return; });
    }

private:
    QObject m_window;
};

} // namespace kivora::test
