/*
 * Shows an image by giving a fresh node its first texture or swapping the texture of an existing
 * one.
 */
#include "Kivora/Practice/ImageNodes.h"

#include <QImage>
#include <QQuickWindow>
#include <QSGImageNode>

#include <memory>

namespace kivora {

QSGImageNode *showImage(QQuickWindow &window, QSGImageNode *node, const QImage &image)
{
    QSGTexture *texture = window.createTextureFromImage(image);
    if (!node) {
        // The renderer takes a node in only with its texture.
        node = window.createImageNode();
        node->setFiltering(QSGTexture::Linear);
        node->setTexture(texture);
        node->setOwnsTexture(true);
        return node;
    }
    // Held until return, when the node no longer points to it; ownership is off during the swap so
    // it is deleted once.
    const std::unique_ptr<QSGTexture> replaced(node->texture());
    node->setOwnsTexture(false);
    node->setTexture(texture);
    node->setOwnsTexture(true);
    return node;
}

} // namespace kivora
