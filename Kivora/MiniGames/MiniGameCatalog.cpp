/*
 * Answers QML's lookups about the mini-games from the list of cases in MiniGameKind. The methods
 * that take an id word resolve it with kind() first and give an empty string, or Page::None, when
 * that fails; the static ones take a kind already resolved. The object holds no state of its own.
 */
#include "Kivora/MiniGames/MiniGameCatalog.h"

#include "KivoraCore/Foundation/EnumKeyName.h"

namespace kivora {

std::optional<MiniGameKind> MiniGameCatalog::kind(const QString &id)
{
    for (const MiniGameKind &kind : MiniGameKind::allCases()) {
        if (kind.id() == id)
            return kind;
    }
    return std::nullopt;
}

MiniGameCatalog::Page MiniGameCatalog::pageOf(const MiniGameKind &kind)
{
    switch (kind.value()) {
    case MiniGameKind::Case::board:
        return Page::Board;
    case MiniGameKind::Case::letterRain:
        return Page::LetterRain;
    case MiniGameKind::Case::sudoku:
        return Page::Sudoku;
    case MiniGameKind::Case::sokoban:
        return Page::Sokoban;
    case MiniGameKind::Case::huarong:
        return Page::Huarong;
    case MiniGameKind::Case::logic:
        // Logic shares the return after the switch, so the function also ends in a value if a case
        // is not listed above.
        break;
    }
    return Page::Logic;
}

QString MiniGameCatalog::pageName(const MiniGameKind &kind)
{
    return enumKeyName(pageOf(kind));
}

// Asks for the board kind first, then the logic kind. A kind with neither, such as Sudoku, yields
// an empty string, so the map in kinds() has its "inner" key in each case.
static QString innerRawValue(const MiniGameKind &kind)
{
    if (const auto board = kind.boardKind())
        return board->rawValue();
    if (const auto logic = kind.logicKind())
        return logic->rawValue();
    return {};
}

QVariantList MiniGameCatalog::kinds() const
{
    QVariantList list;
    for (const MiniGameKind &kind : MiniGameKind::allCases()) {
        list.append(QVariantMap{{"id", kind.id()},
                                {"title", kind.title()},
                                {"symbol", kind.symbol()},
                                {"page", pageName(kind)},
                                {"inner", innerRawValue(kind)}});
    }
    return list;
}

QString MiniGameCatalog::title(const QString &id) const
{
    const auto found = kind(id);
    return found ? found->title() : QString();
}

QString MiniGameCatalog::symbol(const QString &id) const
{
    const auto found = kind(id);
    return found ? found->symbol() : QString();
}

QString MiniGameCatalog::page(const QString &id) const
{
    const auto found = kind(id);
    return found ? pageName(*found) : QString();
}

MiniGameCatalog::Page MiniGameCatalog::pageOf(const QString &id) const
{
    // Page::None can only come from here: the overload for a resolved kind has no such result.
    const auto found = kind(id);
    return found ? pageOf(*found) : Page::None;
}

QString MiniGameCatalog::inner(const QString &id) const
{
    const auto found = kind(id);
    return found ? innerRawValue(*found) : QString();
}

} // namespace kivora
