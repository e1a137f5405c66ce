/*
 * Watches a text item and reports its text only once it is committed, cut to the limit. The item's
 * change signals all lead to `sync`, which waits out input method composition and emits
 * `committed` when the text differs from the last one reported. The event filter keeps the item
 * from pasting or taking drops itself and emits `paste` instead for the paste keys and the middle
 * button.
 */
#include "Kivora/Typing/CommittedTextGuard.h"

#include "KivoraCore/Foundation/GraphemeText.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace kivora {

namespace {

bool isPasteKey(const QKeyEvent &event)
{
    const Qt::KeyboardModifiers modifiers = event.modifiers();
    const bool shiftInsert = event.key() == Qt::Key_Insert && modifiers == Qt::ShiftModifier;
    // Control+V counts with further modifiers held, while Insert needs Shift and nothing else.
    const bool controlV = event.key() == Qt::Key_V && (modifiers & Qt::ControlModifier);
    return event.matches(QKeySequence::Paste) || shiftInsert || controlV;
}

bool isDragEvent(QEvent::Type type)
{
    return type == QEvent::DragEnter || type == QEvent::DragMove || type == QEvent::Drop;
}

} // namespace

CommittedTextGuard::~CommittedTextGuard()
{
    release();
}

void CommittedTextGuard::setTarget(QQuickItem *target)
{
    if (m_target == target)
        return;
    // The old item is let go first, so that its signals and events no longer arrive here.
    release();
    m_target = target;
    if (m_target) {
        m_target->installEventFilter(this);
        m_target->setFlag(QQuickItem::ItemAcceptsDrops, false);
        // Connected by name, because the item is known only as a QQuickItem, which does not
        // declare these signals.
        connect(m_target, SIGNAL(textChanged()), this, SLOT(sync()));
        connect(m_target, SIGNAL(inputMethodComposingChanged()), this, SLOT(sync()));
        connect(m_target, SIGNAL(preeditTextChanged()), this, SLOT(sync()));
        // What the TextEdit holds now is the starting point, not news for the page.
        m_committed = m_target->property("text").toString();
        setComposing(m_target->property("inputMethodComposing").toBool());
    }
    emit targetChanged();
}

void CommittedTextGuard::release()
{
    if (!m_target)
        return;
    m_target->removeEventFilter(this);
    disconnect(m_target, nullptr, this, nullptr);
}

void CommittedTextGuard::setLimit(int limit)
{
    limit = std::max(limit, 0);
    if (m_limit == limit)
        return;
    m_limit = limit;
    emit limitChanged();
    // A lower limit cuts the present text at once.
    sync();
}

void CommittedTextGuard::setComposing(bool value)
{
    if (m_composing == value)
        return;
    m_composing = value;
    emit composingChanged();
}

void CommittedTextGuard::sync()
{
    if (!m_target)
        return;
    setComposing(m_target->property("inputMethodComposing").toBool());
    // Text under composition is left alone; the signal at its end calls this again.
    if (m_composing)
        return;
    QString shown = m_target->property("text").toString();
    // With a limit of 5 and seven plain letters, `kept` is 5 and the characters from 5 to 7 are
    // removed.
    const qsizetype kept = GraphemeText::prefixLength(shown, m_limit);
    if (kept < shown.size()) {
        // remove() keeps the cut on the undo stack, unlike setting the text.
        QMetaObject::invokeMethod(m_target, "remove", Q_ARG(int, int(kept)), Q_ARG(int, int(shown.size())));
        // The removal changes the text and so runs `sync` again inside this call. That inner run
        // reports the cut text, and the comparison below then stops a second report. If the cut
        // restores what was last committed, neither run reports anything.
        shown = m_target->property("text").toString();
    }
    if (shown == m_committed)
        return;
    // Stored before the signal, so a handler that leads back here with the same text causes no
    // repeat.
    m_committed = shown;
    emit committed(shown);
}

bool CommittedTextGuard::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_target)
        return false;
    const QEvent::Type type = event->type();
    if (type == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        emit activity(key->isAutoRepeat());
        if (!isPasteKey(*key))
            return false;
        emit paste();
        // Consumed, so the item does not paste by itself as well.
        return true;
    }
    if (type == QEvent::ShortcutOverride && isPasteKey(*static_cast<QKeyEvent *>(event))) {
        // Claim the paste keys so that no application shortcut pastes instead.
        event->accept();
        // No `paste` here: the accepted key comes again as a KeyPress, which emits it.
        return true;
    }
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease
        || type == QEvent::MouseButtonDblClick) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::MiddleButton)
            return false;
        // Only the press asks for a paste; the release and double click are just swallowed, so one
        // click does not paste twice.
        if (type == QEvent::MouseButtonPress)
            emit paste();
        return true;
    }
    if (isDragEvent(type)) {
        event->ignore();
        return true;
    }
    return false;
}

} // namespace kivora
