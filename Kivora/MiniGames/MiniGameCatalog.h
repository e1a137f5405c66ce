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
    using QObject::QObject;

    /// The kind with id word `id`, none for an unknown word.
    static std::optional<MiniGameKind> kind(const QString &id);
    /// The page that shows a kind: "board", "letterRain", "sudoku", "sokoban", "huarong" or
    /// "logic" (the page of the four logic puzzles).
    static QString pageName(const MiniGameKind &kind);

    /// One map per kind in shelf order: "id", "title", "symbol", "page", and "inner" (the
    /// board or logic kind's raw value; empty for the others).
    QVariantList kinds() const;
    Q_INVOKABLE QString title(const QString &id) const;
    Q_INVOKABLE QString symbol(const QString &id) const;
    Q_INVOKABLE QString page(const QString &id) const;
    Q_INVOKABLE QString inner(const QString &id) const;
};

} // namespace kivora
