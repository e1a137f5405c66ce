#pragma once

#include "KivoraCore/Foundation/JsonCoding.h"

#include <QJsonValue>
#include <QUuid>

#include <optional>

namespace kivora {

/// What a parent asks of this computer for one family-shared video.
enum class SharedCacheAction { download, pause, remove, approve, reject, rescan, preview };

/// Approve, reject, rescan and preview act on the review of a cached copy.
constexpr bool isReviewAction(SharedCacheAction action)
{
    return action >= SharedCacheAction::approve;
}

constexpr auto jsonRawValues(SharedCacheAction)
{
    using A = SharedCacheAction;
    return Json::rawValues<A>({{A::download, "download"},
                               {A::pause, "pause"},
                               {A::remove, "remove"},
                               {A::approve, "approve"},
                               {A::reject, "reject"},
                               {A::rescan, "rescan"},
                               {A::preview, "preview"}});
}

/// One request of the parents about one video; a new id for every request they make.
struct SharedCacheRequest {
    QUuid id;
    SharedCacheAction action = SharedCacheAction::download;
    /// The review version a review action refers to.
    std::optional<QUuid> version;

    /// A request with a new random id.
    static SharedCacheRequest make(SharedCacheAction action, std::optional<QUuid> version = std::nullopt);

    bool operator==(const SharedCacheRequest &) const = default;

    static SharedCacheRequest fromJson(const QJsonValue &value);
    QJsonValue toJson() const;
};

} // namespace kivora
