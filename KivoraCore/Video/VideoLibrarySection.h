#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <optional>

/// The four sections of the child's video library page, in the page's order. QML names only
/// capitalised enumerators and sees the namespace as `VideoLibrarySection` (module
/// Kivora.ChildVideoLibrary).
namespace kivora::VideoLibrarySections {

Q_NAMESPACE

enum class Section { Free, Rewards, Websites, History };
Q_ENUM_NS(Section)

} // namespace kivora::VideoLibrarySections

namespace kivora {

using VideoLibrarySection = VideoLibrarySections::Section;

/// The section's raw value, which is also its title: "免费视频", "奖励视频", "视频网站", "观看历史".
QString rawValue(VideoLibrarySection section);
/// The section of exactly one of the four raw values; none for any other text.
std::optional<VideoLibrarySection> videoLibrarySection(const QString &rawValue);
/// The four sections in order.
const QList<VideoLibrarySection> &allVideoLibrarySections();

} // namespace kivora
