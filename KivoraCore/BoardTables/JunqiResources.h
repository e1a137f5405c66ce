#pragma once

#include "KivoraCore/BoardTables/BoardGameKind.h"

#include <QString>
#include <QStringList>
#include <QUrl>

namespace kivora {

/// Where the board pages lie: the folder "Web" compiled into the program's resources, with
/// one page per game, the scripts and styles the pages share and the sound cues. The web
/// board loads its pages from there, and the same files are what a friend's browser is
/// served.
///
///   JunqiResources::pageAddress(BoardGameKind::gomoku);   // qrc:/Web/gomoku.html
///   JunqiResources::soundAddress("move");                 // qrc:/Web/sounds/move.wav
namespace JunqiResources {

/// The resource folder of the pages, ":/Web".
QString webFolder();
/// The page of `kind` as the web view loads it: "qrc:/Web/" + `BoardGameKind::pageFile`.
QUrl pageAddress(BoardGameKind kind);
/// The fourteen sound cues a page may ask for, in their order.
const QStringList &soundNames();
/// The address of the sound cue `name`'s file; empty for a name outside `soundNames`.
QUrl soundAddress(const QString &name);

} // namespace JunqiResources

} // namespace kivora
