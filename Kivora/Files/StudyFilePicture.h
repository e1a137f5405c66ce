#pragma once

#include <QImage>
#include <QQuickPaintedItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace kivora {

/// A study file drawn into the page: its cached thumbnail (`page` -1), or one page of a PDF
/// document / the picture itself at the item's size for the preview (`page` from 0). Empty
/// (`ready` false) while it is made and when the file cannot be drawn; the page then shows
/// the file kind's symbol. The drawing is made off the GUI thread.
class StudyFilePicture : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString path READ path WRITE setPath NOTIFY sourceChanged)
    Q_PROPERTY(QString type READ type WRITE setType NOTIFY sourceChanged)
    Q_PROPERTY(int page READ page WRITE setPage NOTIFY sourceChanged)
    Q_PROPERTY(bool ready READ ready NOTIFY readyChanged)
    /// The pages of the PDF document shown (0 for anything else).
    Q_PROPERTY(int pageCount READ pageCount NOTIFY readyChanged)

public:
    explicit StudyFilePicture(QQuickItem *parent = nullptr);

    QString path() const { return m_path; }
    void setPath(const QString &path);
    QString type() const { return m_type; }
    void setType(const QString &type);
    int page() const { return m_page; }
    void setPage(int page);
    bool ready() const { return !m_image.isNull(); }
    int pageCount() const { return m_pageCount; }

    void paint(QPainter *painter) override;

signals:
    void sourceChanged();
    void readyChanged();

private:
    void reload();
    void show(quint64 run, const QImage &image, int pageCount);

    QString m_path;
    QString m_type;
    int m_page = -1;
    int m_pageCount = 0;
    QImage m_image;
    quint64 m_run = 0;
};

} // namespace kivora
