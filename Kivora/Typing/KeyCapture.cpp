#include "Kivora/Typing/KeyCapture.h"

#include "Kivora/DesignSystem/SheetFocus.h"
#include "Kivora/Typing/InputSources.h"
#include "KivoraCore/ParentAccess/PINChallenge.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QQuickWindow>

namespace kivora {

namespace {

bool chineseSourceActive()
{
    const std::optional<InputSource> &source = InputSources::shared().currentSource();
    return source && isChineseInputSource(*source);
}

} // namespace

KeyCapture::KeyCapture(QQuickItem *parent) : QQuickItem(parent)
{
    // A parent given here brought the item into its window before this class's
    // itemChange could see it.
    if (window())
        attach(window());
}

KeyCapture::~KeyCapture()
{
    detach();
}

void KeyCapture::setPreserveCase(bool value)
{
    if (m_options.preserveCase == value)
        return;
    m_options.preserveCase = value;
    emit preserveCaseChanged();
}

void KeyCapture::setHomeKeySample(bool value)
{
    if (m_options.homeKeySample == value)
        return;
    m_options.homeKeySample = value;
    emit homeKeySampleChanged();
}

void KeyCapture::setLetterGame(bool value)
{
    if (m_options.letterGame == value)
        return;
    m_options.letterGame = value;
    emit letterGameChanged();
}

void KeyCapture::itemChange(ItemChange change, const ItemChangeData &data)
{
    QQuickItem::itemChange(change, data);
    if (change != ItemSceneChange)
        return;
    // Drop the earlier window first, so that exactly one filter is ever installed.
    detach();
    if (data.window)
        attach(data.window);
}

void KeyCapture::attach(QQuickWindow *window)
{
    m_window = window;
    // Find the input method framework now rather than on the first key.
    InputSources::shared();
    window->installEventFilter(this);
    m_activeConnection = connect(window, &QWindow::activeChanged, this, &KeyCapture::windowActiveChanged);
}

void KeyCapture::detach()
{
    if (m_window)
        m_window->removeEventFilter(this);
    disconnect(m_activeConnection);
    m_window = nullptr;
    m_swallowMiddleRelease = false;
}

void KeyCapture::windowActiveChanged()
{
    if (m_window && !m_window->isActive() && isComponentComplete())
        emit blur();
}

// A verification card over a window must receive every key, and so must a sheet opened over
// the exercise; before the page has set the item up, and while another window is active,
// nothing is captured.
bool KeyCapture::isCapturing() const
{
    return !PINChallenge::shared().hasRequest() && m_window && m_window->isActive() && isComponentComplete()
        && SheetFocus::takesWindowKeys(this);
}

bool KeyCapture::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_window)
        return false;
    switch (event->type()) {
    case QEvent::KeyPress:
        return handleKey(static_cast<QKeyEvent *>(event));
    case QEvent::KeyRelease:
        m_lastRelease = {static_cast<QKeyEvent *>(event)->nativeScanCode(), static_cast<QKeyEvent *>(event)->timestamp()};
        return false;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
        return handleMouse(static_cast<QMouseEvent *>(event));
    default:
        return false;
    }
}

bool KeyCapture::handleKey(QKeyEvent *event)
{
    if (!isCapturing())
        return false;
    KeyPress press = KeyPress::fromEvent(*event);
    // X repeats a held key as a release and a press with the same time; Qt tells the pair
    // apart only when the press is already queued, so check the time here too.
    press.isAutoRepeat = press.isAutoRepeat
        || (m_lastRelease.scanCode != 0 && m_lastRelease.scanCode == event->nativeScanCode()
            && m_lastRelease.timestamp == event->timestamp());
    const KeyOutcome outcome = KeyCaptureRules::decide(press, m_options, &chineseSourceActive);
    switch (outcome.action) {
    case KeyOutcome::Action::Pass:
        return false;
    case KeyOutcome::Action::Deliver:
        emit input(outcome.key, press.isAutoRepeat);
        break;
    case KeyOutcome::Action::Paste:
        emit paste();
        break;
    case KeyOutcome::Action::Swallow:
        break;
    }
    event->accept();
    return true;
}

// The middle button pastes the X selection into whatever text item is under it.
bool KeyCapture::handleMouse(QMouseEvent *event)
{
    if (event->button() != Qt::MiddleButton)
        return false;
    if (event->type() == QEvent::MouseButtonRelease) {
        const bool swallow = m_swallowMiddleRelease;
        m_swallowMiddleRelease = false;
        return swallow;
    }
    if (!isCapturing() || m_options.letterGame)
        return false;
    if (event->type() == QEvent::MouseButtonPress)
        emit paste();
    m_swallowMiddleRelease = true;
    event->accept();
    return true;
}

} // namespace kivora
