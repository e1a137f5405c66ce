#pragma once

#include "Kivora/Typing/KeyCaptureRules.h"

#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlregistration.h>

class QKeyEvent;
class QMouseEvent;

namespace kivora {

/// An invisible item that takes the child's key presses for typing exercises and letter
/// games without any text field. While it is in a window it filters that window's key
/// presses: each accepted key becomes one character for `input` and is swallowed; Ctrl+V,
/// Shift+Insert and a middle click become `paste`; every other key goes on to the window
/// as usual. It reports `blur` each time its window stops being the active one, and gives
/// way to a pending parent verification.
class KeyCapture : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool preserveCase READ preserveCase WRITE setPreserveCase NOTIFY preserveCaseChanged)
    Q_PROPERTY(bool homeKeySample READ homeKeySample WRITE setHomeKeySample NOTIFY homeKeySampleChanged)
    Q_PROPERTY(bool letterGame READ letterGame WRITE setLetterGame NOTIFY letterGameChanged)

public:
    explicit KeyCapture(QQuickItem *parent = nullptr);
    ~KeyCapture() override;

    bool preserveCase() const { return m_options.preserveCase; }
    void setPreserveCase(bool value);
    bool homeKeySample() const { return m_options.homeKeySample; }
    void setHomeKeySample(bool value);
    bool letterGame() const { return m_options.letterGame; }
    void setLetterGame(bool value);

    /// The window whose keys are being filtered (none while the item is in no window).
    QQuickWindow *capturedWindow() const { return m_window; }

signals:
    void input(const QString &key, bool isRepeat);
    void paste();
    void blur();
    void preserveCaseChanged();
    void homeKeySampleChanged();
    void letterGameChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData &data) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void attach(QQuickWindow *window);
    void detach();
    bool isCapturing() const;
    bool handleKey(QKeyEvent *event);
    bool handleMouse(QMouseEvent *event);
    void windowActiveChanged();

    KeyCaptureOptions m_options;
    QPointer<QQuickWindow> m_window;
    QMetaObject::Connection m_activeConnection;
    bool m_swallowMiddleRelease = false;
    struct Release {
        quint32 scanCode = 0;
        quint64 timestamp = 0;
    } m_lastRelease;
};

} // namespace kivora
