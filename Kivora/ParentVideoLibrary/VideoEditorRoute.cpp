/*
 * Gives a route its two texts: kindName() depends on the kind alone, while id() adds the video, so
 * that two videos' sheets of one kind differ.
 */
#include "Kivora/ParentVideoLibrary/VideoEditorRoute.h"

#include "KivoraCore/Foundation/UuidText.h"

namespace kivora {

QString VideoEditorRoute::id() const
{
    const QString videoID = video ? uuidText(video->id) : QString();
    switch (kind) {
    case Kind::edit:
        return videoID;
    case Kind::review:
        // The prefix keeps this sheet apart from the same video's edit sheet, whose id is the bare
        // uuid text.
        return QStringLiteral("review-") + videoID;
    case Kind::progress:
        return QStringLiteral("progress-") + videoID;
    case Kind::add:
    case Kind::tags:
    case Kind::cache:
        return kindName();
    }
    return {};
}

QString VideoEditorRoute::kindName() const
{
    switch (kind) {
    case Kind::edit:
        return QStringLiteral("edit");
    case Kind::review:
        return QStringLiteral("review");
    case Kind::progress:
        return QStringLiteral("progress");
    case Kind::add:
        return QStringLiteral("add");
    case Kind::tags:
        return QStringLiteral("tags");
    case Kind::cache:
        return QStringLiteral("cache");
    }
    return {};
}

} // namespace kivora
