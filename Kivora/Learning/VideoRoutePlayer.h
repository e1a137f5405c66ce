#pragma once

#include "KivoraCore/Navigation/RewardPlayerSelectionID.h"

#include <QString>

namespace kivora {

/// What the learning window asks of the reward player when it moves to a video route. The
/// player sits above this layer; the videos page, which holds it, lends this view of it to
/// the window while the page is shown. GUI thread.
class VideoRoutePlayer {
public:
    virtual ~VideoRoutePlayer() = default;

    /// The player holds `selection` and is ready to play it or still checking it.
    virtual bool canShowVideo(const RewardPlayerSelectionID &selection) const = 0;
    /// Shows the player's video tab.
    virtual void showVideoTab() = 0;
    /// Shows the catalogue tab, which pauses what plays.
    virtual void showCatalogTab() = 0;
    /// Pauses what plays or is being checked, its tab kept, with `message` shown; nothing
    /// without a selection.
    virtual void pauseViewing(const QString &message) = 0;
};

} // namespace kivora
