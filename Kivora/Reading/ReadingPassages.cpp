#include "Kivora/Reading/ReadingPassages.h"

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
        if (ReadingText::isLetter(character) && nextSyllable < syllables.size())
            syllable = syllables.at(nextSyllable++);
        const QString keys = ReadingText::keyboardPinyin(syllable);
        passage.tiles.append(Tile{index++, character, syllable, keys, letters});
        letters += keys.size();
    }
    return passage;
}

PinyinPassage::TileState PinyinPassage::state(const Tile &tile) const
{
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
    return Hint{tile->keys.left(typed), tile->keys.mid(typed, 1).toUpper(), tile->keys.contains(QLatin1Char('v'))};
}

QVariantList PinyinPassage::tileValues() const
{
    QVariantList values;
    values.reserve(tiles.size());
    for (const Tile &tile : tiles) {
        const TileState shown = state(tile);
        const QString stateName = shown == TileState::current ? QStringLiteral("current")
            : shown == TileState::typed                       ? QStringLiteral("typed")
                                                              : QStringLiteral("toCome");
        values.append(QVariantMap{{QStringLiteral("id"), tile.id},
                                  {QStringLiteral("glyph"), tile.glyph},
                                  {QStringLiteral("syllable"), tile.syllable},
                                  {QStringLiteral("state"), stateName}});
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
    const QRegularExpression pattern(QStringLiteral("\\b%1\\b").arg(QRegularExpression::escape(word)),
                                     QRegularExpression::UseUnicodePropertiesOption);
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    return std::make_pair(match.capturedStart(), match.capturedEnd());
}

/// How one character of the English window is shown; neighbours shown alike share one span.
struct PassageLook {
    enum class Ink { plain, typed, current, marked };
    Ink ink = Ink::plain;
    bool underlined = false;

    bool operator==(const PassageLook &) const = default;
};

/// One run of characters shown alike, already escaped, in its markup.
QString passageRun(const PassageLook &look, const QString &escaped, const QString &typed, const QString &accent)
{
    QString piece;
    switch (look.ink) {
    case PassageLook::Ink::plain:
        piece = escaped;
        break;
    case PassageLook::Ink::typed:
        piece = QStringLiteral("<span style=\"color:%1;\">%2</span>").arg(typed, escaped);
        break;
    case PassageLook::Ink::current:
        piece = QStringLiteral("<span style=\"background-color:%1; color:#ffffff;\">%2</span>").arg(accent, escaped);
        break;
    case PassageLook::Ink::marked:
        piece = QStringLiteral("<span style=\"color:%1;\">%2</span>").arg(accent, escaped);
        break;
    }
    return look.underlined ? QStringLiteral("<u>%1</u>").arg(piece) : piece;
}

} // namespace

QString englishPassage(const QString &text, const std::optional<QString> &highlight, qint64 position,
                       const QString &typed, const QString &accent)
{
    const auto marked = highlight ? firstWholeWord(text, *highlight) : std::nullopt;
    // Characters are grouped into runs shown alike: a passage of a few hundred characters
    // is a handful of spans, which the text item lays out again at every key.
    QString html;
    QString run;
    PassageLook runLook;
    qsizetype offset = 0;
    qint64 index = 0;
    for (const QString &character : TypingKeys::split(text)) {
        const bool inMark = marked && offset >= marked->first && offset < marked->second;
        PassageLook look{PassageLook::Ink::plain, inMark};
        if (index == position)
            look.ink = PassageLook::Ink::current;
        else if (index < position)
            look.ink = PassageLook::Ink::typed;
        else if (inMark)
            look.ink = PassageLook::Ink::marked;
        if (look != runLook && !run.isEmpty()) {
            html += passageRun(runLook, run, typed, accent);
            run.clear();
        }
        runLook = look;
        run += escapedCharacter(character);
        offset += character.size();
        ++index;
    }
    if (!run.isEmpty())
        html += passageRun(runLook, run, typed, accent);
    return html;
}

QString comparison(const QString &text, const QList<qint64> &differences, const QString &red)
{
    QString html;
    qint64 index = 0;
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
