/*
 * Hands the starting route and the back-stack limit to HistoryNavigator.
 */
#include "Kivora/Navigation/WelcomeNavigator.h"

namespace kivora {

WelcomeNavigator::WelcomeNavigator(QObject *parent)
    : HistoryNavigator(WelcomeRoute::home(), historyLimit, parent)
{
}

} // namespace kivora
