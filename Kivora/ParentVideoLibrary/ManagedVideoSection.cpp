/*
 * Maps each section to its fixed Chinese title and explanation, and finds a section back from its
 * title. sectionTitle serves both directions, so a reworded title is recognised by
 * sectionFromTitle without a second edit.
 */
#include "Kivora/ParentVideoLibrary/ManagedVideoSection.h"

namespace kivora {

QString sectionTitle(ManagedVideoSection section)
{
    switch (section) {
    case ManagedVideoSection::reward:
        return QStringLiteral("奖励视频");
    case ManagedVideoSection::free:
        return QStringLiteral("免费视频");
    case ManagedVideoSection::review:
        return QStringLiteral("待审核");
    }
    return {};
}

std::optional<ManagedVideoSection> sectionFromTitle(const QString &title)
{
    // The cast needs enumerators that run from 0 without gaps; a section beyond
    // managedVideoSectionCount would not be found.
    for (int index = 0; index < managedVideoSectionCount; ++index) {
        if (sectionTitle(ManagedVideoSection(index)) == title)
            return ManagedVideoSection(index);
    }
    return std::nullopt;
}

QString sectionExplanation(ManagedVideoSection section)
{
    switch (section) {
    case ManagedVideoSection::reward:
        return QStringLiteral("管理孩子可以用奖励时长观看的视频。");
    case ManagedVideoSection::free:
        return QStringLiteral("本机添加的免费视频审核通过后，所有本机孩子均可观看。");
    case ManagedVideoSection::review:
        return QStringLiteral("预览视频并决定是否向孩子显示。");
    }
    return {};
}

} // namespace kivora
