/*
 * Turns a letter's index into rectangles in a text item's coordinates, by asking the item's own
 * QTextDocument where its lines and cursor positions lie. The setters and the layout signals of
 * the watched item all lead to measure(), which works out the three results together and emits one
 * signal when they differ from the stored ones. The private Qt Quick headers give access to that
 * document.
 */
#include "Kivora/Reading/PassageLetterBox.h"

#include "KivoraCore/Typing/TypingKeys.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QtQuick/private/qquicktext_p.h>
#include <QtQuick/private/qquicktext_p_p.h>
#include <QtQuick/private/qquicktextdocument_p.h>

namespace kivora {

namespace {

/// The document a rich-text item lays its text out in; null for any other item or text.
QTextDocument *laidOutDocument(QQuickItem *item)
{
    auto *text = qobject_cast<QQuickText *>(item);
    if (!text)
        return nullptr;
    QQuickTextPrivate *d = QQuickTextPrivate::get(text);
    // The extra data is allocated on demand, so it must be tested before it is dereferenced.
    if (!d->richText || !d->extra.isAllocated() || !d->extra->doc)
        return nullptr;
    return d->extra->doc;
}

} // namespace

PassageLetterBox::PassageLetterBox(QObject *parent) : QObject(parent) {}

void PassageLetterBox::setText(QQuickItem *text)
{
    if (m_text == text)
        return;
    if (m_text)
        disconnect(m_text, nullptr, this, nullptr);
    m_text = text;
    // Another kind of item is still stored, but gets no connections, and measure() finds no
    // document for it and leaves empty boxes.
    if (auto *shown = qobject_cast<QQuickText *>(text)) {
        // A new layout always changes the text, the width or the content size.
        connect(shown, &QQuickText::textChanged, this, &PassageLetterBox::measure);
        connect(shown, &QQuickText::contentSizeChanged, this, &PassageLetterBox::measure);
        connect(shown, &QQuickText::lineCountChanged, this, &PassageLetterBox::measure);
        connect(shown, &QQuickItem::widthChanged, this, &PassageLetterBox::measure);
        connect(shown, &QQuickText::fontChanged, this, &PassageLetterBox::measure);
    }
    emit textChanged();
    measure();
}

void PassageLetterBox::setLetters(const QString &letters)
{
    if (m_letters == letters)
        return;
    m_letters = letters;
    emit lettersChanged();
    measure();
}

void PassageLetterBox::setLetter(int letter)
{
    if (m_letter == letter)
        return;
    m_letter = letter;
    emit letterChanged();
    measure();
}

// Sums the UTF-16 sizes of the letters before this one: with letters of sizes 1, 2 and 1, letter 2
// starts at 3. An index equal to the count gives the length of the whole text.
int PassageLetterBox::textPosition(int letter) const
{
    // The markup keeps one unit for each unit of the plain text (a line break becomes one
    // line separator, a space one no-break space), so positions carry over unchanged.
    int position = 0;
    int index = 0;
    for (const QString &character : TypingKeys::split(m_letters)) {
        if (index++ == letter)
            break;
        position += int(character.size());
    }
    return position;
}

void PassageLetterBox::measure()
{
    QRectF letterBox;
    QRectF lineBefore;
    qreal linesAbove = 0;
    QTextDocument *document = laidOutDocument(m_text);
    const qsizetype count = TypingKeys::split(m_letters).size();
    if (document && m_letter >= 0 && m_letter <= count) {
        const int start = textPosition(m_letter);
        // One past the last letter is allowed: end equals start, so the box has no width, but the
        // line before it is still measured.
        const int end = m_letter < count ? textPosition(m_letter + 1) : start;
        const QTextBlock block = document->findBlock(start);
        // Asking for the block's place lays the document out if it is not yet.
        const QRectF blockPlace = document->documentLayout()->blockBoundingRect(block);
        QTextLayout *layout = block.layout();
        const QTextLine line = layout ? layout->lineForTextPosition(start - block.position()) : QTextLine();
        if (line.isValid()) {
            const QPointF origin = layout->position() + QPointF(m_text->property("leftPadding").toReal(),
                                                                m_text->property("topPadding").toReal());
            const qreal top = origin.y() + line.y();
            // The covered part reaches to the next line's top, leaving no gap between lines. With
            // an origin of 4, a line at 20 of height 18 and the next at 44, top is 24 and bottom
            // 48, while the letter's box stays 18 high.
            const QTextLine next = layout->lineAt(line.lineNumber() + 1);
            const qreal bottom = next.isValid() ? origin.y() + next.y()
                                                : std::max(top + line.height(), origin.y() + blockPlace.height());
            const qreal left = origin.x() + line.cursorToX(start - block.position());
            const qreal right = origin.x() + line.cursorToX(end - block.position());
            letterBox = QRectF(left, top, std::max<qreal>(0, right - left), line.height());
            lineBefore = QRectF(0, top, left, bottom - top);
            linesAbove = top;
        }
    }
    if (letterBox == m_letterBox && lineBefore == m_lineBefore && linesAbove == m_linesAbove)
        return;
    m_letterBox = letterBox;
    m_lineBefore = lineBefore;
    m_linesAbove = linesAbove;
    emit measured();
}

} // namespace kivora
