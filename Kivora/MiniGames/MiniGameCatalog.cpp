#include "Kivora/MiniGames/MiniGameCatalog.h"

namespace kivora {

std::optional<MiniGameKind> MiniGameCatalog::kind(const QString &id)
{
    for (const MiniGameKind &kind : MiniGameKind::allCases()) {
        if (kind.id() == id)
            return kind;
    }
    return std::nullopt;
}

QString MiniGameCatalog::pageName(const MiniGameKind &kind)
{
    switch (kind.value()) {
    case MiniGameKind::Case::board:
        return QStringLiteral("board");
    case MiniGameKind::Case::letterRain:
        return QStringLiteral("letterRain");
    case MiniGameKind::Case::sudoku:
        return QStringLiteral("sudoku");
    case MiniGameKind::Case::sokoban:
        return QStringLiteral("sokoban");
    case MiniGameKind::Case::huarong:
        return QStringLiteral("huarong");
    case MiniGameKind::Case::logic:
        break;
    }
    return QStringLiteral("logic");
}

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

QString MiniGameCatalog::inner(const QString &id) const
{
    const auto found = kind(id);
    return found ? innerRawValue(*found) : QString();
}

} // namespace kivora
