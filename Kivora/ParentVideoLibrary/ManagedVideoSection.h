#pragma once

#include <QString>

#include <optional>

namespace kivora {

/// The sections of the parents' video library screen, in the order of their segments.
enum class ManagedVideoSection { reward, free, review };

inline constexpr int managedVideoSectionCount = 3;

/// "奖励视频", "免费视频", "待审核": the segment's and the list's title.
QString sectionTitle(ManagedVideoSection section);
/// The section with that title; none for any other text.
std::optional<ManagedVideoSection> sectionFromTitle(const QString &title);
/// The line under the screen's title that explains the section.
QString sectionExplanation(ManagedVideoSection section);

} // namespace kivora
