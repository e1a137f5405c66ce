#pragma once

#include <QString>

namespace kivora {

/// A place of the first-run warm-up: its intro page, or the F/J trial (with its completion
/// card). The trial is never remembered on a back or forward stack.
class WelcomeRoute {
public:
    enum class Case { home, trial };

    static WelcomeRoute home() { return WelcomeRoute(Case::home); }
    static WelcomeRoute trial() { return WelcomeRoute(Case::trial); }

    Case value() const { return m_case; }
    bool isTransient() const { return m_case == Case::trial; }
    /// "首页" or "热身试练", shown by the title bar's history buttons.
    QString historyTitle() const;

    bool operator==(const WelcomeRoute &) const = default;

private:
    explicit WelcomeRoute(Case value) : m_case(value) {}

    Case m_case;
};

} // namespace kivora
