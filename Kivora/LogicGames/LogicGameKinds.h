#pragma once

#include <QObject>
#include <QString>
#include <QtQmlIntegration/qqmlintegration.h>

namespace kivora {

/// The four logic puzzles as QML names them (singleton `LogicGameKinds`): the cases in
/// declaration order, and the case of an id word, as the logic page's `kind` takes it.
class LogicGameKinds : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    enum Kind { Seating, Mirrors, CodeBreaker, Nonogram };
    Q_ENUM(Kind)

    using QObject::QObject;

    /// The case of "seating", "mirrors", "codeBreaker" or "nonogram"; -1 for another word.
    Q_INVOKABLE static int fromID(const QString &id);
};

} // namespace kivora
