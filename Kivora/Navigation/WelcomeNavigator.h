#pragma once

#include "Kivora/Navigation/HistoryNavigator.h"
#include "KivoraCore/Navigation/WelcomeRoute.h"

#include <QtQmlIntegration/qqmlintegration.h>

namespace kivora {

/// The warm-up's back/forward navigator: starts on the intro (`home`) with a back-stack
/// limit of 50; every move is committed at once and nothing else happens on a move.
/// `practicing` reads whether the trial is the current route.
class WelcomeNavigator : public HistoryNavigator<WelcomeRoute> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The child home owns the warm-up's navigator.")
    Q_PROPERTY(bool practicing READ practicing NOTIFY historyChanged)

public:
    static constexpr int historyLimit = 50;

    explicit WelcomeNavigator(QObject *parent = nullptr);

    bool practicing() const { return current() == WelcomeRoute::trial(); }
};

} // namespace kivora
