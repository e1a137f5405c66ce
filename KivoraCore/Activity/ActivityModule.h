#pragma once

#include "KivoraCore/Activity/ActivityCategory.h"

#include <QHashFunctions>
#include <QJsonValue>
#include <QString>
#include <QStringView>

#include <array>
#include <cstddef>
#include <optional>

namespace kivora {

/// The app area an activity entry belongs to. Coded in JSON as its raw value, the case name
/// ("videoWatching", "childSession"...); any other text does not decode.
class ActivityModule {
public:
    enum class Value {
        videoWatching,
        videoLibrary,
        fileLibrary,
        typing,
        reading,
        vocabulary,
        games,
        rewards,
        map,
        messages,
        home,
        childSession,
        lifecycle,
        security,
        management,
    };
    using enum Value;

    static constexpr std::size_t caseCount = 15;

    constexpr ActivityModule(Value value) : m_value(value) {}

    /// Every module, in display order.
    static constexpr std::array<ActivityModule, caseCount> allCases()
    {
        return {videoWatching, videoLibrary, fileLibrary, typing,       reading,   vocabulary, games,     rewards,
                map,           messages,     home,        childSession, lifecycle, security,   management};
    }

    /// The module of an entry that stores none, from its action and detail texts. Texts
    /// match only when exactly equal; the detail counts only for the action "学习活动".
    static ActivityModule classify(QStringView action, QStringView detail);

    static std::optional<ActivityModule> fromRawValue(QStringView text);
    QString rawValue() const;
    /// The display name ("视频观看", "键盘指法"...).
    QString title() const;
    /// `application` for lifecycle, security and management; `usage` for the others.
    ActivityCategory category() const;

    static ActivityModule fromJson(const QJsonValue &value);
    QJsonValue toJson() const;

    constexpr Value value() const { return m_value; }
    constexpr bool operator==(const ActivityModule &) const = default;

private:
    Value m_value;
};

inline size_t qHash(ActivityModule module, size_t seed = 0)
{
    return ::qHash(int(module.value()), seed);
}

} // namespace kivora
