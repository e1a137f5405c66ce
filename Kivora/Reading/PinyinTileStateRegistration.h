#pragma once

#include "Kivora/Reading/ReadingPassages.h"

#include <QObject>
#include <QtQmlIntegration/qqmlintegration.h>

/// Where a pinyin tile stands under names QML can compare against
/// (`PinyinTileState.Current`): a tile's "stateValue".
namespace kivora::PinyinTileStateRegistration {

Q_NAMESPACE
QML_NAMED_ELEMENT(PinyinTileState)

enum class State { Current, Typed, ToCome };
Q_ENUM_NS(State)

// Each name has the value of the passage's tile state of the same name.
static_assert(int(State::Current) == int(PinyinPassage::TileState::current));
static_assert(int(State::Typed) == int(PinyinPassage::TileState::typed));
static_assert(int(State::ToCome) == int(PinyinPassage::TileState::toCome));

} // namespace kivora::PinyinTileStateRegistration
