/*
 * Turns a reading window into what the page can draw: tiles for text typed by pinyin letters, and
 * escaped rich text for the English passage and the input-method comparison. For tiles, `make`
 * fixes every tile's letter offset once, and `state`, `currentTile`, `hint` and `tileValues` are
 * then worked out from those offsets and `position`. The two rich-text functions walk the text
 * character by character and share one escaping step, so catalogue text cannot become markup.
 */
#include "Kivora/Reading/ReadingPassages.h"

#include "Kivora/Reading/PinyinTileStateRegistration.h"
#include "KivoraCore/Foundation/EnumKeyName.h"
#include "KivoraCore/Reading/ReadingText.h"
#include "KivoraCore/Typing/TypingKeys.h"

#include <QRegularExpression>

namespace kivora {

PinyinPassage PinyinPassage::make(const QString &text, const QStringList &syllables, qint64 position)
{
    PinyinPassage passage;
    passage.position = position;
    qsizetype nextSyllable = 0;
    qint64 letters = 0;
    qint64 index = 0;
    for (const QString &character : TypingKeys::split(text)) {
        QString syllable;
        // Only letters use up a syllable, so `syllables` must follow the order of the letters with
        // no entries for punctuation.
        if (ReadingText::isLetter(character) && nextSyllable < syllables.size())
            syllable = syllables.at(nextSyllable++);
        const QString keys = ReadingText::keyboardPinyin(syllable);
        // `start` takes the sum before this tile's own keys are added: "你好，" with syllables nǐ and
        // hǎo gives starts 0, 2 and 5.
        passage.tiles.append(Tile{index++, character, syllable, keys, letters});
        letters += keys.size();
    }
    return passage;
}

PinyinPassage::TileState PinyinPassage::state(const Tile &tile) const
{
    // The range is half-open, so a tile without keys is never current. Before "吗" at start 5, a
    // "，" also at start 5 is still to come at position 5 and counts as typed from 6.
    if (tile.start <= position && position < tile.start + tile.keys.size())
        return TileState::current;
    return tile.start < position ? TileState::typed : TileState::toCome;
}

const PinyinPassage::Tile *PinyinPassage::currentTile() const
{
    for (const Tile &tile : tiles) {
        if (state(tile) == TileState::current)
            return &tile;
    }
    return nullptr;
}

std::optional<PinyinPassage::Hint> PinyinPassage::hint() const
{
    const Tile *tile = currentTile();
    if (!tile)
        return std::nullopt;
    const qint64 typed = position - tile->start;
    // A current tile has at least one letter left, so `mid` finds a next key: position 3 in "ni" +
    // "hao" gives typed "h" and next key "A".
    return Hint{tile->keys.left(typed), tile->keys.mid(typed, 1).toUpper(), tile->keys.contains(QLatin1Char('v'))};
}

QVariantList PinyinPassage::tileValues() const
{
    QVariantList values;
    values.reserve(tiles.size());
    for (const Tile &tile : tiles) {
        // The state crosses over by its number, so both enums must keep the same values in the
        // same order.
        const auto shown = PinyinTileStateRegistration::State(int(state(tile)));
        values.append(QVariantMap{{QStringLiteral("id"), tile.id},
                                  {QStringLiteral("glyph"), tile.glyph},
                                  {QStringLiteral("syllable"), tile.syllable},
                                  {QStringLiteral("state"), enumKeyName(shown)},
                                  {QStringLiteral("stateValue"), int(shown)}});
    }
    return values;
}

namespace ReadingPassageText {

namespace {

QString escapedCharacter(const QString &character)
{
    if (character == QLatin1String("\n"))
        return QStringLiteral("<br>");
    if (character == QLatin1String(" "))
        return QStringLiteral("&nbsp;");
    return character.toHtmlEscaped();
}

/// Where the first whole-word, case-sensitive match of `word` lies in `text`, in UTF-16 units.
std::optional<std::pair<qsizetype, qsizetype>> firstWholeWord(const QString &text, const QString &word)
{
    if (word.isEmpty())
        return std::nullopt;
    // The word is escaped so that its punctuation is matched literally, and the Unicode option
    // lets `\b` treat accented letters as part of a word.
    const QRegularExpression pattern(QStringLiteral("\\b%1\\b").arg(QRegularExpression::escape(word)),
                                     QRegularExpression::UseUnicodePropertiesOption);
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    return std::make_pair(match.capturedStart(), match.capturedEnd());
}

} // namespace

QString englishPassage(const QString &text, const std::optional<QString> &highlight, const QString &markInk)
{
    const auto marked = highlight ? firstWholeWord(text, *highlight) : std::nullopt;
    const QString markStart = QStringLiteral("<u><span style=\"color:%1;\">").arg(markInk);
    const QString markEnd = QStringLiteral("</span></u>");
    QString html;
    bool inMarkup = false;
    qsizetype offset = 0;
    for (const QString &character : TypingKeys::split(text)) {
        // `offset` counts UTF-16 units of the plain text, as the match does, and not the length of
        // `html`. With "cat" in "A cat sat" the mark opens at 2 and closes at 5.
        const bool inMark = marked && offset >= marked->first && offset < marked->second;
        if (inMark != inMarkup) {
            html += inMark ? markStart : markEnd;
            inMarkup = inMark;
        }
        html += escapedCharacter(character);
        offset += character.size();
    }
    // A highlighted word that ends the text leaves the loop with its markup still open.
    if (inMarkup)
        html += markEnd;
    return html;
}

QString comparison(const QString &text, const QList<qint64> &differences, const QString &red)
{
    QString html;
    qint64 index = 0;
    // `differences` holds character indexes into the trimmed text, so trimming must come before
    // counting.
    for (const QString &character : TypingKeys::split(text.trimmed())) {
        const QString piece = escapedCharacter(character);
        html += differences.contains(index)
            ? QStringLiteral("<u><span style=\"color:%1;\">%2</span></u>").arg(red, piece)
            : piece;
        ++index;
    }
    return html;
}

} // namespace ReadingPassageText

} // namespace kivora
