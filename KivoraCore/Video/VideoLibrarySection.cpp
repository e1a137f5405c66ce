/*
 * Maps each library section to its title and back; the lookup compares against rawValue itself, so
 * the titles stand in one place and both directions agree.
 */
#include "VideoLibrarySection.h"

namespace kivora {

QString rawValue(VideoLibrarySection section)
{
    switch (section) {
    case VideoLibrarySection::Free:
        return QStringLiteral("免费视频");
    case VideoLibrarySection::Rewards:
        return QStringLiteral("奖励视频");
    case VideoLibrarySection::Websites:
        return QStringLiteral("视频网站");
    case VideoLibrarySection::History:
        return QStringLiteral("观看历史");
    }
    return {};
}

std::optional<VideoLibrarySection> videoLibrarySection(const QString &text)
{
    // The match is exact: an empty text or a title with an extra blank gives none.
    for (const VideoLibrarySection section : allVideoLibrarySections()) {
        if (rawValue(section) == text)
            return section;
    }
    return std::nullopt;
}

const QList<VideoLibrarySection> &allVideoLibrarySections()
{
    // A section left out here would still have a title, but could not be found from it.
    static const QList<VideoLibrarySection> sections{VideoLibrarySection::Free, VideoLibrarySection::Rewards,
                                                     VideoLibrarySection::Websites, VideoLibrarySection::History};
    return sections;
}

} // namespace kivora
