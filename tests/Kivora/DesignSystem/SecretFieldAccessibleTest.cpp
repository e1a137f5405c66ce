#include "Kivora/DesignSystem/SecretField.h"
#include "tests/support/TestRegistry.h"

#include <QAccessible>
#include <QQmlComponent>
#include <QQmlEngine>
#include <qqml.h>
#include <QQuickItem>
#include <QTest>

#include <memory>

using namespace kivora;

namespace {

/// A password field of the controls style holding four digits, as the PIN forms make it,
/// with Qt Quick's accessibility object (which the controls make once a reader is active).
std::unique_ptr<QQuickItem> passwordField(QQmlEngine &engine)
{
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nimport QtQuick.Controls\n"
                      "TextField { echoMode: TextInput.Password; text: \"2468\";"
                      "            Accessible.description: \"4–6 位数字\" }",
                      QUrl());
    std::unique_ptr<QQuickItem> field(qobject_cast<QQuickItem *>(component.create()));
    if (!field)
        qWarning().noquote() << component.errorString();
    return field;
}

SecretFieldAttached *nameField(QQuickItem *field, const QString &name)
{
    auto *secret = qobject_cast<SecretFieldAttached *>(qmlAttachedPropertiesObject<SecretField>(field, true));
    secret->setName(name);
    return secret;
}

} // namespace

/// What a screen reader is given of a password field: with `SecretField.name` its name and
/// a bullet per digit, from the interface that takes the place of Qt Quick's own.
class SecretFieldAccessibleTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // As the design system's module registers it for the program's QML.
        qmlRegisterTypesAndRevisions<SecretField>("Kivora.DesignSystem", 1);
    }

    void aNamedPasswordFieldIsReadByNameAndNeverByItsDigits()
    {
        QQmlEngine engine;
        const std::unique_ptr<QQuickItem> field = passwordField(engine);
        QVERIFY(field);
        // Qt Quick's interface was asked for first, as a screen reader may have done.
        QVERIFY(QAccessible::queryAccessibleInterface(field.get()));
        nameField(field.get(), QStringLiteral("家长 PIN"));

        QAccessibleInterface *reader = QAccessible::queryAccessibleInterface(field.get());
        QVERIFY(reader);
        QCOMPARE(reader->role(), QAccessible::EditableText);
        QCOMPARE(reader->text(QAccessible::Name), QStringLiteral("家长 PIN"));
        QCOMPARE(reader->text(QAccessible::Value), QStringLiteral("••••"));
        QAccessibleTextInterface *text = reader->textInterface();
        QVERIFY(text);
        QCOMPARE(text->characterCount(), 4);
        QCOMPARE(text->text(0, 4), QStringLiteral("••••"));
        int start = 0, end = 0;
        QVERIFY(!text->textAtOffset(1, QAccessible::LineBoundary, &start, &end).contains(u'2'));
    }

    void aNewNameIsReadFromTheSameInterface()
    {
        QQmlEngine engine;
        const std::unique_ptr<QQuickItem> field = passwordField(engine);
        QVERIFY(field);
        nameField(field.get(), QStringLiteral("PIN"));
        QAccessibleInterface *first = QAccessible::queryAccessibleInterface(field.get());
        nameField(field.get(), QStringLiteral("再输入一次家长 PIN"));
        QCOMPARE(QAccessible::queryAccessibleInterface(field.get()), first);
        QCOMPARE(first->text(QAccessible::Name), QStringLiteral("再输入一次家长 PIN"));
    }
};

KIVORA_REGISTER_TEST(SecretFieldAccessibleTest)
#include "SecretFieldAccessibleTest.moc"
