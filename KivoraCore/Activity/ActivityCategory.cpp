/*
 * Turns a category into its label and back; fromRawValue() compares the text with rawValue() of
 * each case, so the switch is the one place that holds the texts.
 */
#include "KivoraCore/Activity/ActivityCategory.h"

namespace kivora {

std::optional<ActivityCategory> ActivityCategory::fromRawValue(QStringView text)
{
    for (const ActivityCategory category : allCases()) {
        if (category.rawValue() == text)
            return category;
    }
    return std::nullopt;
}

QString ActivityCategory::rawValue() const
{
    switch (m_value) {
    case usage:
        return QStringLiteral("使用日志");
    case application:
        return QStringLiteral("Kivora 应用日志");
    }
    Q_UNREACHABLE();
    return {};
}

} // namespace kivora
