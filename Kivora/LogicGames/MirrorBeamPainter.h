#pragma once

#include "Kivora/LogicGames/MirrorLightBoardModel.h"

#include <QPointer>
#include <QQuickPaintedItem>
#include <QtQmlIntegration/qqmlintegration.h>

namespace kivora {

/// The mirror-light board's drawing layer under its cells: the gold grid lines and, while
/// the light is on, the beam as one path stroked three times (orange glow, gold, white
/// core). Takes no input. GUI thread.
class MirrorBeamPainter : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(kivora::MirrorLightBoardModel *board READ board WRITE setBoard NOTIFY boardChanged)

public:
    explicit MirrorBeamPainter(QQuickItem *parent = nullptr);

    MirrorLightBoardModel *board() const { return m_board; }
    void setBoard(MirrorLightBoardModel *board);

    void paint(QPainter *painter) override;

signals:
    void boardChanged();

private:
    QPointer<MirrorLightBoardModel> m_board;
};

} // namespace kivora
