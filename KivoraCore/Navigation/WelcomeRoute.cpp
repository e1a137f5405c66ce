/*
 * Gives the history title; any case but home takes the trial's.
 */
#include "KivoraCore/Navigation/WelcomeRoute.h"

namespace kivora {

QString WelcomeRoute::historyTitle() const
{
    return m_case == Case::home ? QStringLiteral("首页") : QStringLiteral("热身试练");
}

} // namespace kivora
