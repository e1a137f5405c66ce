#pragma once

#include "KivoraCore/Reading/PassageWindow.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

namespace kivora {

/// A Chinese window typed by pinyin letters: one tile per character with its syllable, and
/// where the typing stands. Positions count keyboard letters.
struct PinyinPassage {
    enum class TileState { current, typed, toCome };

    struct Tile {
        /// Index of the character in the window's text.
        qint64 id = 0;
        QString glyph;
        /// The syllable as the section gives it (tone marks kept), or empty.
        QString syllable;
        /// The syllable's keyboard letters (ü as v, no tone marks); empty without one.
        QString keys;
        /// Letters of all tiles before this one.
        qint64 start = 0;

        bool operator==(const Tile &) const = default;
    };

    /// What the row under the tiles tells about the current syllable.
    struct Hint {
        /// The letters of the current syllable already typed; empty before the first.
        QString typed;
        /// The next key, upper case.
        QString nextKey;
        /// The syllable is typed with v for ü.
        bool usesV = false;

        bool operator==(const Hint &) const = default;
    };

    QList<Tile> tiles;
    /// Letters typed within the window.
    qint64 position = 0;

    /// Tiles of `text`: each letter takes the next syllable while syllables remain; any other
    /// character, and letters past the last syllable, get none and take no letters.
    static PinyinPassage make(const QString &text, const QStringList &syllables, qint64 position);

    TileState state(const Tile &tile) const;
    /// The first current tile, if any.
    const Tile *currentTile() const;
    /// Only while some tile is current.
    std::optional<Hint> hint() const;
    /// For QML: maps with glyph, syllable, state ("current", "typed", "toCome") and
    /// stateValue (the state as QML compares it, `PinyinTileState.Current` …).
    QVariantList tileValues() const;
};

/// Rich-text pieces of the reading page. Every text from the catalogue is escaped; only
/// the page's own markup remains.
namespace ReadingPassageText {

/// The English window: the first whole-word match of `highlight` underlined in `markInk`,
/// every other character in the text item's own colour. Spaces do not break lines (as
/// no-break spaces) and each character keeps its one UTF-16 unit per unit of `text`.
QString englishPassage(const QString &text, const std::optional<QString> &highlight, const QString &markInk);

/// The section text trimmed, its characters at `differences` in `red` and underlined.
QString comparison(const QString &text, const QList<qint64> &differences, const QString &red);

} // namespace ReadingPassageText

} // namespace kivora
