#pragma once

#include "Kivora/LogicGames/LogicMoveValue.h"
#include "Kivora/LogicGames/LogicRoundValue.h"
#include "KivoraCore/Puzzles/MirrorLayout.h"

#include <QColor>
#include <QObject>
#include <QVariantList>
#include <QtQmlIntegration/qqmlintegration.h>

namespace kivora {

/// What one cell of the mirror-light board shows: its picture (none for floor), the
/// picture's side as a fraction of the cell, whether the picture is mirrored left to right
/// (the backslash slant), what a screen reader hears, and what it is.
struct MirrorCellFace {
    QString picture;
    double side = 0;
    bool mirrored = false;
    /// "第 2 行，第 3 列，石墙"; a mirror's reads "…，斜杠镜" or "…，反斜杠镜".
    QString accessibleName;
    /// Plain floor ("."), hidden from assistive technologies.
    bool hidden = false;
    /// A turnable mirror: a button that sends `rotate`.
    bool turnable = false;
    /// A lamp's direction (0 up, 1 right, 2 down, 3 left); -1 for other cells.
    int lampDirection = -1;

    /// The face of `cell` in `layout` with `flipped` mirrors turned and `lit` stars lit.
    static MirrorCellFace of(const MirrorLayout &layout, int cell, const QSet<int> &flipped, const QSet<int> &lit);
};

/// The mirror-light board over the round it is given: every cell's face, the beam while
/// the light is on (traced afresh from the level and the turned mirrors), and clicks on
/// turnable mirrors as `rotate` moves. It has no state of its own. GUI thread.
class MirrorLightBoardModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(kivora::LogicRoundValue round READ round WRITE setRound NOTIFY roundChanged)
    Q_PROPERTY(int size READ size NOTIFY roundChanged)
    Q_PROPERTY(bool lightOn READ lightOn NOTIFY roundChanged)
    /// One map per cell: picture, side, mirrored, accessibleName, hidden, turnable, lampDirection.
    Q_PROPERTY(QVariantList cells READ cells NOTIFY roundChanged)

public:
    static inline const QColor goldColour = QColor::fromRgbF(1.0f, 0.78f, 0.32f);

    explicit MirrorLightBoardModel(QObject *parent = nullptr);

    LogicRoundValue round() const { return m_round; }
    void setRound(const LogicRoundValue &round);
    int size() const;
    bool lightOn() const;
    QVariantList cells() const;
    QList<MirrorCellFace> faces() const;
    /// The traced beam while the light is on; none while it is off.
    MirrorLayout::Beam beam() const;

    /// A click on a cell: sends `rotate` for a turnable mirror, nothing otherwise.
    Q_INVOKABLE void click(int cell);

signals:
    void roundChanged();
    void move(const kivora::LogicMoveValue &move);

private:
    QSet<int> flipped() const;

    LogicRoundValue m_round;
};

} // namespace kivora
