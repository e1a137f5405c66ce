#pragma once

#include "Kivora/MiniGames/SokobanPageModel.h"

#include <QPointer>
#include <QQuickPaintedItem>
#include <QtQmlIntegration/qqmlintegration.h>

namespace kivora {

/// The Sokoban map painted in one pass from the page's game: paving, goals, walls with
/// their front faces, crates with their on-goal badges, and the rabbit on top. Takes no
/// input; the page handles keys and taps. GUI thread.
class SokobanMapItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(kivora::SokobanPageModel *model READ model WRITE setModel NOTIFY modelChanged)

public:
    explicit SokobanMapItem(QQuickItem *parent = nullptr);

    SokobanPageModel *model() const { return m_model; }
    void setModel(SokobanPageModel *model);

    void paint(QPainter *painter) override;
    /// Paints `game` into a canvas of `width` points (the height follows the level).
    static void paintGame(QPainter &painter, const SokobanGame &game, double width, double pixelRatio = 1);
    /// The rabbit's picture for a game and whether it is drawn mirrored.
    static std::pair<QString, bool> rabbitPicture(const SokobanGame &game);

signals:
    void modelChanged();

private:
    QPointer<SokobanPageModel> m_model;
};

} // namespace kivora
