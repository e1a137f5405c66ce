/*
 * Walks a JSON value depth first, handing each child its path, text limit and level; the first
 * broken bound throws and ends the walk.
 */
#include "KivoraCore/FamilyCloud/FamilyRecordBounds.h"

#include "KivoraCore/Foundation/JsonError.h"

#include <QJsonArray>
#include <QJsonObject>

namespace kivora::FamilyRecordBounds {

namespace {

bool isNameKey(QStringView key)
{
    return key == u"name" || key == u"nickname";
}

void refuseOversized(const JsonPath &path, const QString &what)
{
    throw DecodingError(path, refusedSentence + u' ' + what);
}

// `textLimit` matters only when `value` is itself a string; numbers, booleans and null pass once
// the level is checked.
void checkWithin(const QJsonValue &value, const JsonPath &path, qsizetype textLimit, int level)
{
    // Tested before descending, so it also caps the recursion: the root is level 0, level 32
    // passes and 33 throws.
    if (level > depth)
        refuseOversized(path, QStringLiteral("Nested deeper than %1 levels.").arg(depth));
    if (value.isString()) {
        // QString counts UTF-16 units, so an emoji outside the basic plane counts as two.
        if (value.toString().size() > textLimit)
            refuseOversized(path, QStringLiteral("Text longer than %1 characters.").arg(textLimit));
        return;
    }
    if (value.isArray()) {
        const QJsonArray array = value.toArray();
        if (array.size() > entries)
            refuseOversized(path, QStringLiteral("List longer than %1 entries.").arg(entries));
        for (qsizetype i = 0; i < array.size(); ++i)
            checkWithin(array.at(i), path.index(i), textCharacters, level + 1);
        return;
    }
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        if (object.size() > entries)
            refuseOversized(path, QStringLiteral("Object with more than %1 members.").arg(entries));
        for (auto member = object.begin(); member != object.end(); ++member) {
            const QString key = member.key();
            // Checked before the key joins the path, so the error carries the enclosing object's
            // path and not the overlong key.
            if (key.size() > nameCharacters)
                refuseOversized(path, QStringLiteral("Member name longer than %1 characters.").arg(nameCharacters));
            checkWithin(member.value(), path.key(key), isNameKey(key) ? nameCharacters : textCharacters, level + 1);
        }
    }
}

} // namespace

void check(const QJsonValue &value)
{
    checkWithin(value, JsonPath(), textCharacters, 0);
}

} // namespace kivora::FamilyRecordBounds
