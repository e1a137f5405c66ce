#pragma once

#include "Kivora/RewardPlayer/RewardPlayer.h"

#include <QObject>
#include <QQmlEngine>
#include <QtQmlIntegration/qqmlintegration.h>

namespace kivora {

/// Makes the program's reward player known to QML as the singleton `RewardPlayer`: a page
/// that declares a view of the player (the videos page's tabs, a recent page's saved point,
/// the parents' panels that stop the viewing) hands it this one. QML never makes a player of
/// its own; the composition root gives the shared one its assignment check.
struct RewardPlayerRegistration {
    Q_GADGET
    QML_FOREIGN(kivora::RewardPlayer)
    QML_NAMED_ELEMENT(RewardPlayer)
    QML_SINGLETON

public:
    static RewardPlayer *create(QQmlEngine *, QJSEngine *)
    {
        QQmlEngine::setObjectOwnership(&RewardPlayer::shared(), QQmlEngine::CppOwnership);
        return &RewardPlayer::shared();
    }
};

} // namespace kivora
