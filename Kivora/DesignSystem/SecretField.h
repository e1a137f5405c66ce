#pragma once

#include <QObject>
#include <QString>
#include <QtQmlIntegration/qqmlintegration.h>

namespace kivora {

/// What a password field (`echoMode: TextInput.Password`) is called, for screen readers:
/// `SecretField.name: "家长 PIN"` on the field. Qt Quick reads no `Accessible.name` on a
/// field whose echo is hidden, so a screen reader would meet an unnamed "password text";
/// with this name, the field gets the interface of `SecretFieldAccessible`, which reads
/// the name and keeps what is typed to itself. GUI thread.
class SecretFieldAttached : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)

public:
    explicit SecretFieldAttached(QObject *field);

    QString name() const { return m_name; }
    void setName(const QString &name);

signals:
    void nameChanged();

private:
    QString m_name;
};

/// The QML type that carries `SecretFieldAttached` (QML name `SecretField`).
class SecretField : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("SecretField is only available as attached properties.")
    QML_ATTACHED(SecretFieldAttached)

public:
    static SecretFieldAttached *qmlAttachedProperties(QObject *field);
    /// The name attached to `field`; none when it has no `SecretField.name`.
    static const SecretFieldAttached *of(const QObject *field);
};

} // namespace kivora
