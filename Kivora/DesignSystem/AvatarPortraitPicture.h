#pragma once

#include "Kivora/DesignSystem/ChildAvatarValue.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QQuickPaintedItem>
#include <QRectF>
#include <QVariantList>
#include <QtQmlIntegration/qqmlintegration.h>

namespace kivora {

/// The picture inside a child's avatar portrait (QML type `AvatarPortraitPicture`): a disc
/// filled with a diagonal gradient, with the avatar over it, all clipped to the disc.
///
/// The disc is the largest circle centred in the item. A photo that decodes fills it
/// (aspect ratio kept, overflow cropped); a preset, or a photo whose bytes are not a
/// picture, shows the top of its row's first cell of the "LearningCompanions" sheet, the
/// rabbit's row for a photo. GUI thread.
class AvatarPortraitPicture : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(kivora::ChildAvatarValue avatar READ avatar WRITE setAvatar NOTIFY avatarChanged)
    Q_PROPERTY(QVariantList gradient READ gradient WRITE setGradient NOTIFY gradientChanged)
    Q_PROPERTY(bool showsPhoto READ showsPhoto NOTIFY avatarChanged)
    Q_PROPERTY(int sheetRow READ sheetRow NOTIFY avatarChanged)

public:
    /// Where the sheet resource lives among the program's resources.
    static inline const QString sheetPath = QStringLiteral(":/qt/qml/Kivora/DesignSystem/images/LearningCompanions.svg");

    explicit AvatarPortraitPicture(QQuickItem *parent = nullptr);

    ChildAvatarValue avatar() const { return m_avatar; }
    void setAvatar(const ChildAvatarValue &avatar);
    /// The background colours, first at the top-left, spread evenly to the bottom-right.
    QVariantList gradient() const { return m_gradient; }
    void setGradient(const QVariantList &colours);

    bool showsPhoto() const { return !m_photo.isNull(); }
    /// The sheet row drawn; -1 while a photo shows.
    int sheetRow() const;

    /// Where the whole sheet is drawn, relative to a disc of diameter `diameter`, to show
    /// the horizontally centred top of the first cell of `row`: cells 1.5 × the diameter.
    static QRectF sheetRect(qreal diameter, int row);

    void paint(QPainter *painter) override;

signals:
    void avatarChanged();
    void gradientChanged();

private:
    QRectF disc() const;
    void drawSheet(QPainter *painter, const QRectF &disc);
    const QImage &sheetImage(const QSize &pixelSize);

    ChildAvatarValue m_avatar;
    QImage m_photo;
    QVariantList m_gradient;
    QImage m_sheet;
};

} // namespace kivora
