#pragma once

#include <QJSEngine>

namespace kivora {

/// Hands a shared object that C++ owns (and keeps for the whole run) to QML as a
/// singleton: the engine must never delete it.
template <typename T>
T *sharedForQml(T &shared)
{
    QJSEngine::setObjectOwnership(&shared, QJSEngine::CppOwnership);
    return &shared;
}

} // namespace kivora
