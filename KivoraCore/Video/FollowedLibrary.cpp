/*
 * Keeps a receiver connected to whichever library and cache store an owner currently holds. Each
 * adopt call compares the owner's objects with those already followed and rewires just what
 * differs, so repeated calls do not add connections and one signal does not run the reaction
 * twice.
 */
#include "KivoraCore/Video/FollowedLibrary.h"

#include "KivoraCore/Video/MacVideoLibrary.h"
#include "KivoraCore/Video/VideoLibrary.h"
#include "KivoraCore/VideoCache/VideoCacheStore.h"

namespace kivora {

FollowedLibrary::FollowedLibrary(QObject &receiver, std::function<void()> react)
    : m_receiver(receiver)
    , m_react(std::move(react))
{
}

bool FollowedLibrary::adopt(MacVideoLibrary &owner)
{
    bool changed = false;
    std::shared_ptr<VideoLibrary> library = owner.library();
    if (library != m_library) {
        // Drops every connection from the old library to the receiver, including any made
        // elsewhere. It must come before m_library is replaced, which may release the old library.
        if (m_library)
            QObject::disconnect(m_library.get(), nullptr, &m_receiver, nullptr);
        m_library = std::move(library);
        if (m_library)
            QObject::connect(m_library.get(), &VideoLibrary::indexChanged, &m_receiver, m_react);
        changed = true;
    }
    // Only the cache's own store tells of its changes.
    auto *store = m_library ? dynamic_cast<VideoCacheStore *>(owner.cache()) : nullptr;
    // With no open library the store is null, so the cache stops being followed as well.
    if (store != m_cacheStore) {
        if (m_cacheStore)
            QObject::disconnect(m_cacheStore, nullptr, &m_receiver, nullptr);
        m_cacheStore = store;
        if (store) {
            for (auto signal : {&VideoCacheStore::entriesChanged, &VideoCacheStore::transfersChanged,
                                &VideoCacheStore::screeningChanged, &VideoCacheStore::sharedVideosChanged})
                QObject::connect(store, signal, &m_receiver, m_react);
        }
        changed = true;
    }
    return changed;
}

} // namespace kivora
