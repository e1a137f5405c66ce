#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQmlIntegration/qqmlintegration.h>

class QQuickPopup;

namespace kivora {

/// The keyboard of a sheet or dialog (a Qt Quick popup), once `SheetFocus.enabled` is set on
/// it: the sheet is a focus scope that takes the focus when it opens, on `firstControl` or
/// else on the first control of its Tab order; Tab and Shift+Tab stay inside it (a popup's
/// item is a Tab fence); Escape closes it as its close policy says; and when it closes, the
/// focus goes back to the control that had it when the sheet opened (`opener`), framed again
/// when it was framed, as long as that control is still shown and enabled. The window's keys
/// behind the sheet are held back by Qt's own shortcut rule, which `takesWindowKeys` tells
/// to the items that read a window's keys themselves. GUI thread.
class SheetFocusAttached : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(bool enabled READ isEnabled WRITE setEnabled NOTIFY enabledChanged)
    Q_PROPERTY(QQuickItem *firstControl READ firstControl WRITE setFirstControl NOTIFY firstControlChanged)
    Q_PROPERTY(QQuickItem *opener READ opener NOTIFY openerChanged)

public:
    explicit SheetFocusAttached(QObject *sheet);

    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    QQuickItem *firstControl() const { return m_firstControl; }
    void setFirstControl(QQuickItem *control);
    QQuickItem *opener() const;

signals:
    void enabledChanged();
    void firstControlChanged();
    void openerChanged();

private:
    void rememberOpener();
    void takeFocus();
    void giveFocusBack();
    QQuickItem *firstInTabOrder() const;
    void setOpener(QQuickItem *opener);

    QQuickPopup *m_sheet = nullptr;
    bool m_enabled = false;
    QPointer<QQuickItem> m_firstControl;
    // Held as a QObject: QPointer<QQuickItem> casts down to the item's type, which the
    // sanitizer checks, and the opener may be a web engine item of no RTTI.
    QPointer<QObject> m_opener;
    Qt::FocusReason m_openerReason = Qt::OtherFocusReason;
};

/// The QML type that carries `SheetFocusAttached` (QML name `SheetFocus`).
class SheetFocus : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("SheetFocus is only available as attached properties.")
    QML_ATTACHED(SheetFocusAttached)

public:
    static SheetFocusAttached *qmlAttachedProperties(QObject *sheet);

    /// Whether the keys of `item`'s window may reach `item` now, as they reach its window-wide
    /// shortcuts: its window has the keyboard and no open sheet (a modal popup, or one that
    /// Escape closes) stands over it. False without a window.
    static bool takesWindowKeys(const QQuickItem *item);
};

} // namespace kivora
