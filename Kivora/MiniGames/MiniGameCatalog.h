#pragma once

#include "KivoraCore/Puzzles/MiniGameKind.h"

#include <QObject>
#include <QVariantList>
#include <QtQmlIntegration/qqmlintegration.h>

#include <optional>

namespace kivora {

/// The games of the mini-game area as QML sees them: each kind by its id word, with its
/// title, symbol and the page that shows it.
class MiniGameCatalog : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QVariantList kinds READ kinds CONSTANT)

public:
    /// The page that shows a kind (`Logic` is the page of the four logic puzzles); `None` for
    /// an unknown id.
    enum class Page { None, Board, LetterRain, Sudoku, Sokoban, Huarong, Logic };
    Q_ENUM(Page)

    using QObject::QObject;

    /// The kind with id word `id`, none for an unknown word.
    static std::optional<MiniGameKind> kind(const QString &id);
    static Page pageOf(const MiniGameKind &kind);
    /// The name of the page that shows a kind: "board", "letterRain", "sudoku", "sokoban",
    /// "huarong" or "logic".
    static QString pageName(const MiniGameKind &kind);

    /// One map per kind in shelf order: "id", "title", "symbol", "page", and "inner" (the
    /// board or logic kind's raw value; empty for the others).
    QVariantList kinds() const;
    Q_INVOKABLE QString title(const QString &id) const;
    Q_INVOKABLE QString symbol(const QString &id) const;
    /// The page's name, empty for an unknown id.
    Q_INVOKABLE QString page(const QString &id) const;
    Q_INVOKABLE kivora::MiniGameCatalog::Page pageOf(const QString &id) const;
    Q_INVOKABLE QString inner(const QString &id) const;
};

} // namespace kivora
