/*
 * Joins fixed resource prefixes with page and sound names.
 */
#include "KivoraCore/BoardTables/JunqiResources.h"

namespace kivora::JunqiResources {

QString webFolder()
{
    // This is the form file classes read; a QUrl needs "qrc:/" instead.
    return QStringLiteral(":/Web");
}

QUrl pageAddress(BoardGameKind kind)
{
    return QUrl(QStringLiteral("qrc:/Web/") + kind.pageFile());
}

const QStringList &soundNames()
{
    static const QStringList names{"start", "move",    "capture", "lost",  "both",    "victory", "defeat",
                                   "end",   "flip",    "flipped", "check", "special", "pass",    "undo"};
    return names;
}

QUrl soundAddress(const QString &name)
{
    // The match is exact: "Move" gives an empty address, "move" its file.
    if (!soundNames().contains(name))
        return {};
    return QUrl(QStringLiteral("qrc:/Web/sounds/") + name + QStringLiteral(".wav"));
}

} // namespace kivora::JunqiResources
