#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QRectF>
#include <QString>
#include <QtQmlIntegration/qqmlintegration.h>

namespace kivora {

/// Where one letter of a rich-text `Text` item lies, read from the item's own laid-out
/// document, so that items drawn over the text line up with its letters exactly. The text
/// must be top- and left-aligned, in rich text. Letters are counted as the typing counts
/// them (`TypingKeys::split` of `letters`, the window's plain text). Recomputed when the
/// item lays its text out again or the letter moves. GUI thread.
class PassageLetterBox : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem *text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(QString letters READ letters WRITE setLetters NOTIFY lettersChanged)
    Q_PROPERTY(int letter READ letter WRITE setLetter NOTIFY letterChanged)
    /// The letter's cell: its advance across, its line's height, in the item's coordinates.
    /// Empty when the letter lies past the text.
    Q_PROPERTY(QRectF letterBox READ letterBox NOTIFY measured)
    /// The part of the letter's line before the letter, down to where the next line starts.
    Q_PROPERTY(QRectF lineBefore READ lineBefore NOTIFY measured)
    /// Where the letter's line starts: every line above it lies wholly before the letter.
    Q_PROPERTY(qreal linesAbove READ linesAbove NOTIFY measured)

public:
    explicit PassageLetterBox(QObject *parent = nullptr);

    QQuickItem *text() const { return m_text; }
    void setText(QQuickItem *text);
    QString letters() const { return m_letters; }
    void setLetters(const QString &letters);
    int letter() const { return m_letter; }
    void setLetter(int letter);

    QRectF letterBox() const { return m_letterBox; }
    QRectF lineBefore() const { return m_lineBefore; }
    qreal linesAbove() const { return m_linesAbove; }

signals:
    void textChanged();
    void lettersChanged();
    void letterChanged();
    void measured();

private:
    void measure();
    /// Where `letter` starts in the text, in UTF-16 units.
    int textPosition(int letter) const;

    QPointer<QQuickItem> m_text;
    QString m_letters;
    int m_letter = 0;
    QRectF m_letterBox;
    QRectF m_lineBefore;
    qreal m_linesAbove = 0;
};

} // namespace kivora
