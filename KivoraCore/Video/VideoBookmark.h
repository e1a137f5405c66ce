#pragma once

#include "KivoraCore/Foundation/Date.h"

#include <QJsonValue>

#include <optional>

namespace kivora {

/// Where a child stopped in one video.
struct VideoBookmark {
    double seconds = 0;
    bool finished = false;
    std::optional<Date> updatedAt;

    bool operator==(const VideoBookmark &) const = default;

    static VideoBookmark fromJson(const QJsonValue &value);
    QJsonValue toJson() const;
};

} // namespace kivora
