#include "Kivora/DesignSystem/SecretFieldAccessible.h"

#include "Kivora/DesignSystem/SecretField.h"

#include <QQuickItem>
#include <private/qaccessiblequickitem_p.h>

namespace kivora {

namespace {

/// Qt Quick's own interface of a field, with the name from `SecretField.name` and the
/// typed text replaced by bullets: Qt hands a field's text to whoever asks, and hides the
/// `Accessible.name` of a field whose echo is hidden.
class SecretFieldInterface final : public QAccessibleQuickItem {
public:
    explicit SecretFieldInterface(QQuickItem *field)
        : QAccessibleQuickItem(field)
    {
    }

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Name) {
            const SecretFieldAttached *secret = SecretField::of(object());
            return secret ? secret->name() : QString();
        }
        if (kind == QAccessible::Value)
            return masked();
        return QAccessibleQuickItem::text(kind);
    }

    QString text(int startOffset, int endOffset) const override
    {
        return masked().mid(startOffset, endOffset - startOffset);
    }

    int characterCount() const override { return int(masked().size()); }

private:
    QString masked() const { return QString(object()->property("length").toInt(), QChar(0x2022)); }
};

} // namespace

namespace SecretFieldAccessible {

void adopt(QQuickItem *field)
{
    QAccessibleInterface *current = QAccessible::queryAccessibleInterface(field);
    if (dynamic_cast<SecretFieldInterface *>(current))
        return;
    if (current)
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(current));
    QAccessible::registerAccessibleInterface(new SecretFieldInterface(field));
}

} // namespace SecretFieldAccessible

} // namespace kivora
