/*
 * Reports the state of the owner's video library by asking the owner on each read, so nothing is
 * cached here. With an owner that is not a VideoLibraryOwner, the problem stays empty and a retry
 * only signals.
 */
#include "Kivora/ChildVideoLibrary/LibraryAvailability.h"

#include "KivoraCore/Video/MacVideoLibrary.h"
#include "KivoraCore/Video/VideoLibraryOwner.h"

namespace kivora {

LibraryAvailability::LibraryAvailability(QObject *parent)
    : LibraryAvailability(MacVideoLibrary::shared(), parent)
{
}

LibraryAvailability::LibraryAvailability(MacVideoLibrary &owner, QObject *parent)
    : QObject(parent)
    , m_owner(owner)
{
    if (auto *libraryOwner = dynamic_cast<VideoLibraryOwner *>(&owner))
        connect(libraryOwner, &VideoLibraryOwner::stateChanged, this, &LibraryAvailability::changed);
}

bool LibraryAvailability::isOpen() const
{
    return m_owner.library() != nullptr;
}

QString LibraryAvailability::problem() const
{
    // Only the program's own owner opens libraries and keeps their problems.
    if (const auto *libraryOwner = dynamic_cast<const VideoLibraryOwner *>(&m_owner))
        return libraryOwner->problem().value_or(QString());
    return {};
}

void LibraryAvailability::retry()
{
    if (auto *libraryOwner = dynamic_cast<VideoLibraryOwner *>(&m_owner))
        libraryOwner->open();
    // Signalled whether or not the attempt opened the library, so that bindings read both
    // properties again.
    emit changed();
}

} // namespace kivora
