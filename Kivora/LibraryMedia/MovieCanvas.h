#pragma once

#include "Kivora/LibraryMedia/LibraryMovie.h"

#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace kivora {

/// Shows a vault movie's surface: the movie draws at the canvas's size in device pixels while
/// the canvas is in a window, and each drawn frame becomes the canvas's texture. The layout
/// that holds the canvas sizes it. GUI thread.
class MovieCanvas : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(kivora::LibraryMovie *movie READ movie WRITE setMovie NOTIFY movieChanged)

public:
    explicit MovieCanvas(QQuickItem *parent = nullptr);

    LibraryMovie *movie() const { return m_movie; }
    void setMovie(LibraryMovie *movie);

signals:
    void movieChanged();

protected:
    QSGNode *updatePaintNode(QSGNode *node, UpdatePaintNodeData *) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private:
    void updateSurfaceSize();

    QPointer<LibraryMovie> m_movie;
    QMetaObject::Connection m_frameConnection;
    bool m_frameDirty = false;
};

} // namespace kivora
