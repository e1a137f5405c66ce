#pragma once

#include "Kivora/RewardPlayer/RewardSelection.h"
#include "Kivora/RewardPlayer/ViewingMedia.h"

#include <memory>

namespace kivora {

class TrainingStore;

/// The program's players of a selection: the locked web view of an allowed web site, the
/// locked web player of a web library video, a vault movie for a library video held in this
/// computer's own library. Throws the player's failure, or "视频已移除。" when the video
/// is no longer in the open library.
std::unique_ptr<ViewingMedia> makeRewardMedia(const RewardSelection &selection, const QUuid &profile,
                                              double startSeconds, TrainingStore &store);

} // namespace kivora
