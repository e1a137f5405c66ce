#pragma once

#include "Kivora/LogicGames/NonogramBoardModel.h"

#include <QColor>
#include <QImage>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QtQmlIntegration/qqmlintegration.h>

namespace kivora {

/// The nonogram board's drawing over its scroll picture: the clue bands, the highlighted
/// row and column, the cells (silk for ink, a vermilion cross), the grid lines, the focus
/// ring, the clue numbers (jade once their line is done) and the size label. It draws
/// what `board` derives and takes no input. GUI thread.
class NonogramScrollPainter : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(kivora::NonogramBoardModel *board READ board WRITE setBoard NOTIFY boardChanged)

public:
    static inline const QColor inkColour = QColor::fromRgbF(0.10f, 0.20f, 0.23f);
    static inline const QColor vermilionColour = QColor::fromRgbF(0.57f, 0.17f, 0.11f);
    static inline const QColor jadeColour = QColor::fromRgbF(0.14f, 0.38f, 0.29f);

    explicit NonogramScrollPainter(QQuickItem *parent = nullptr);

    NonogramBoardModel *board() const { return m_board; }
    void setBoard(NonogramBoardModel *board);

    void paint(QPainter *painter) override;

signals:
    void boardChanged();

private:
    void paintBands(QPainter &painter, const NonogramBoardGeometry &shape) const;
    void paintCells(QPainter &painter, const NonogramBoardGeometry &shape, const QList<NonogramMark> &cells) const;
    void paintGridLines(QPainter &painter, const NonogramBoardGeometry &shape) const;
    void paintClues(QPainter &painter, const NonogramBoardGeometry &shape, const QList<NonogramMark> &cells) const;
    void paintSizeLabel(QPainter &painter, const NonogramBoardGeometry &shape) const;
    const QImage &silk(int side) const;

    QPointer<NonogramBoardModel> m_board;
    mutable QImage m_silk;
};

} // namespace kivora
