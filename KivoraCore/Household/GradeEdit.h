#pragma once

#include <QJsonValue>

namespace kivora {

/// A grade change made on a child's computer, with that computer's count of grade changes;
/// the parents take it only when `revision` is above their own.
struct GradeEdit {
    qint64 grade = 0;
    qint64 revision = 0;

    static GradeEdit fromJson(const QJsonValue &value);
    QJsonValue toJson() const;

    bool operator==(const GradeEdit &) const = default;
};

} // namespace kivora
