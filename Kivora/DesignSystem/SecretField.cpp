/*
 * Attaches a name to a password field and has the field's accessibility interface replaced once
 * that name changes from empty. Screen readers are then told of each change.
 */
#include "Kivora/DesignSystem/SecretField.h"

#include "Kivora/DesignSystem/SecretFieldAccessible.h"

#include <QAccessible>
#include <QQmlEngine>
#include <QQuickItem>
#include <private/qquickaccessibleattached_p.h>

namespace kivora {

SecretFieldAttached::SecretFieldAttached(QObject *field)
    : QObject(field)
{
}

void SecretFieldAttached::setName(const QString &name)
{
    if (m_name == name)
        return;
    m_name = name;
    // The name is stored first, so whoever queries the new interface, or reacts to the signal and
    // event below, reads the current one.
    if (auto *field = qobject_cast<QQuickItem *>(parent()))
        SecretFieldAccessible::adopt(field);
    emit nameChanged();
    QAccessibleEvent event(parent(), QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
}

SecretFieldAttached *SecretField::qmlAttachedProperties(QObject *field)
{
    // Only an item with Qt Quick's accessibility object is in the accessibility tree.
    qmlAttachedPropertiesObject<QQuickAccessibleAttached>(field, true);
    return new SecretFieldAttached(field);
}

const SecretFieldAttached *SecretField::of(const QObject *field)
{
    // Passing `false` keeps a mere lookup from creating the attached object.
    return qobject_cast<const SecretFieldAttached *>(qmlAttachedPropertiesObject<SecretField>(field, false));
}

} // namespace kivora
