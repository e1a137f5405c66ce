/*
 * Holds the reading catalogue's data types with their JSON form, and the two measures that typing
 * relies on: section length and points. A work contains segments and a segment contains questions,
 * so reading a work reads the whole tree. `typingText` defines what letter mode expects, and
 * `typingLength` must agree with it, because a session's `position` runs from 0 to that length.
 */
#include "KivoraCore/Reading/ReadingWork.h"

#include "KivoraCore/Foundation/JsonObjectReader.h"
#include "KivoraCore/Foundation/JsonObjectWriter.h"
#include "KivoraCore/Reading/ReadingText.h"
#include "KivoraCore/Typing/TypingKeys.h"

namespace kivora {

ReadingQuestion ReadingQuestion::fromJson(const QJsonValue &value)
{
    const Json::ObjectReader json(value);
    return {json.required<QString>("prompt"), json.required<QList<QString>>("choices"),
            json.required<qint64>("answer"), json.required<QString>("explanation")};
}

QJsonValue ReadingQuestion::toJson() const
{
    return Json::ObjectWriter()
        .set("prompt", prompt)
        .set("choices", QList<QString>(choices))
        .set("answer", answer)
        .set("explanation", explanation)
        .object();
}

// The text is built anew on each call, so a loop should keep the result rather than call this for
// each letter.
QString ReadingSegment::typingText() const
{
    if (!pinyin)
        return text;
    QString letters;
    for (const QString &syllable : *pinyin)
        letters += ReadingText::keyboardPinyin(syllable);
    return letters;
}

qsizetype ReadingSegment::typingLength(bool inputMethod) const
{
    // The two modes give different lengths for the same passage: two characters with the pinyin
    // "shān" and "shuǐ" are 2 units by input method and 8 by letters.
    return inputMethod ? TypingKeys::split(text).size() : typingText().size();
}

ReadingSegment ReadingSegment::fromJson(const QJsonValue &value)
{
    const Json::ObjectReader json(value);
    std::optional<QList<QString>> pinyin = json.optional<QList<QString>>("pinyin");
    return {json.required<QString>("text"), json.required<QString>("meaning"),
            json.required<QList<ReadingQuestion>>("quiz"),
            pinyin ? std::optional<QStringList>(*pinyin) : std::nullopt, json.optional<QString>("highlight")};
}

QJsonValue ReadingSegment::toJson() const
{
    return Json::ObjectWriter()
        .set("text", text)
        .set("meaning", meaning)
        .set("quiz", quiz)
        .setOptional("pinyin", pinyin ? std::optional<QList<QString>>(*pinyin) : std::nullopt)
        .setOptional("highlight", highlight)
        .object();
}

QString ReadingCurriculum::label() const
{
    return QString::number(grade) + QStringLiteral(" 年级") + (term == 1 ? QStringLiteral("上册") : QStringLiteral("下册"));
}

ReadingCurriculum ReadingCurriculum::fromJson(const QJsonValue &value)
{
    const Json::ObjectReader json(value);
    // Values go to the fields by position. `topic` and `reference` are both strings, so reordering
    // the struct without this line would swap them unnoticed.
    return {json.required<qint64>("grade"), json.required<qint64>("term"), json.required<QString>("topic"),
            json.required<QString>("reference")};
}

QJsonValue ReadingCurriculum::toJson() const
{
    return Json::ObjectWriter()
        .set("grade", grade)
        .set("term", term)
        .set("topic", topic)
        .set("reference", reference)
        .object();
}

ReadingWork ReadingWork::fromJson(const QJsonValue &value)
{
    const Json::ObjectReader json(value);
    // Also filled by position, in the order in which `ReadingWork` declares its fields.
    return {json.required<QString>("id"),
            json.required<ReadingKind>("kind"),
            json.required<QString>("title"),
            json.required<QString>("guide"),
            json.required<QString>("source"),
            json.optional<ReadingCurriculum>("curriculum"),
            json.optional<QString>("reviewedBy"),
            json.required<QList<ReadingSegment>>("segments"),
            json.optional<QString>("moral")};
}

QJsonValue ReadingWork::toJson() const
{
    return Json::ObjectWriter()
        .set("id", id)
        .set("kind", kind)
        .set("title", title)
        .set("guide", guide)
        .set("source", source)
        .setOptional("curriculum", curriculum)
        .setOptional("reviewedBy", reviewedBy)
        .set("segments", segments)
        .setOptional("moral", moral)
        .object();
}

namespace ReadingPoints {

qint64 points(qint64 characters)
{
    // Adding 19 before the integer division rounds up: 1 and 20 characters give 1 point, 21 give
    // 40 / 20 = 2. Zero or negative counts give 0.
    return characters <= 0 ? 0 : (characters + 19) / 20;
}

} // namespace ReadingPoints

} // namespace kivora
