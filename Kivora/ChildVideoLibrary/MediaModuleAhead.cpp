/*
 * Forwards the QML call to MediaModuleLoader; the engine gets a new object from create.
 */
#include "Kivora/ChildVideoLibrary/MediaModuleAhead.h"

#include "Kivora/MediaModule/MediaModuleLoader.h"

namespace kivora {

MediaModuleAhead *MediaModuleAhead::create(QQmlEngine *, QJSEngine *)
{
    return new MediaModuleAhead;
}

void MediaModuleAhead::open() const
{
    MediaModuleLoader::openAhead();
}

} // namespace kivora
