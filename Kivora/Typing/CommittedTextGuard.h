#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace kivora {

/// Watches a TextEdit so that only text the input method has committed leaves it: while
/// pinyin is being composed `committed` stays silent and `composing` is true. It refuses
/// pastes (Ctrl+V, Shift+Insert, the middle button) and drops, reports every key press
/// with its auto-repeat flag, and keeps the text within `limit` characters as a person
/// counts them.
class CommittedTextGuard : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem *target READ target WRITE setTarget NOTIFY targetChanged)
    Q_PROPERTY(int limit READ limit WRITE setLimit NOTIFY limitChanged)
    Q_PROPERTY(bool composing READ composing NOTIFY composingChanged)

public:
    using QObject::QObject;
    ~CommittedTextGuard() override;

    QQuickItem *target() const { return m_target; }
    void setTarget(QQuickItem *target);
    int limit() const { return m_limit; }
    /// Negative limits count as zero.
    void setLimit(int limit);
    bool composing() const { return m_composing; }

public slots:
    /// Brings `composing` and the committed text up to date with the TextEdit.
    void sync();

signals:
    void committed(const QString &text);
    void activity(bool isRepeat);
    void paste();
    void targetChanged();
    void limitChanged();
    void composingChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void release();
    void setComposing(bool value);

    QPointer<QQuickItem> m_target;
    int m_limit = 0;
    bool m_composing = false;
    QString m_committed;
};

} // namespace kivora
