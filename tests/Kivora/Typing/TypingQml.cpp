/*
 * Builds an item from inline QML and places it in a window of its own. The constructor does the
 * building and sizes the window to the item; showing it is a separate step, so a test can set
 * things up first. If the build fails, the error is logged and the root stays null, which find()
 * answers with null.
 */
#include "tests/Kivora/Typing/TypingQml.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

// Plugins linked in statically are registered only through these macros; without them the QML
// imports would fail.
Q_IMPORT_QML_PLUGIN(Kivora_DesignSystemPlugin)
Q_IMPORT_QML_PLUGIN(Kivora_TypingPlugin)

namespace kivora::test {

TypingQmlWindow::TypingQmlWindow(const QByteArray &source)
    : m_engine(std::make_unique<QQmlEngine>()), m_window(std::make_unique<QQuickWindow>())
{
    m_engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQmlComponent component(m_engine.get());
    // The URL names no real file. It serves as the name in error messages and as the base for
    // relative paths.
    component.setData(source, QUrl(QStringLiteral("inline.qml")));
    m_root = qobject_cast<QQuickItem *>(component.create());
    if (!m_root) {
        qWarning().noquote() << component.errorString();
        return;
    }
    // This sets the visual parent only and gives the window no ownership, so the destructor
    // deletes the item.
    m_root->setParentItem(m_window->contentItem());
    m_window->setGeometry(0, 0, int(m_root->width()), int(m_root->height()));
}

TypingQmlWindow::~TypingQmlWindow()
{
    // Runs before the members are destroyed, so the item goes while its engine and window still
    // exist. Deleting null is harmless.
    delete m_root;
}

QQuickItem *TypingQmlWindow::find(const char *name) const
{
    return m_root ? m_root->findChild<QQuickItem *>(QString::fromLatin1(name)) : nullptr;
}

bool TypingQmlWindow::showActive()
{
    m_window->show();
    m_window->requestActivate();
    return QTest::qWaitForWindowActive(m_window.get());
}

} // namespace kivora::test
