/*
 * Checks that QtChineseTexts::install makes Qt's built-in texts and the default locale Chinese,
 * and that it reports when it finds no translations. Installing changes the whole application, so
 * cleanup takes the translator and the locale back after each test.
 */
#include "Kivora/App/QtChineseTexts.h"
#include "tests/support/TestRegistry.h"

#include <QCoreApplication>
#include <QLocale>
#include <QPointer>
#include <QTranslator>
#include <QTemporaryDir>
#include <QTest>

using namespace kivora;

/// Qt's own texts (its dialogs' buttons, the text fields' context menus) are Chinese.
class QtChineseTextsTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup()
    {
        // The other tests of this program meet Qt as it was.
        delete m_installed;
        QLocale::setDefault(m_locale);
    }

    // The context is the class name under which Qt looks a text up, and the source must match Qt's
    // English text exactly, ampersand included. Chinese keeps the shortcut letter in brackets
    // behind the word.
    void qtsOwnTextsAreChinese_data()
    {
        QTest::addColumn<QByteArray>("context");
        QTest::addColumn<QByteArray>("source");
        QTest::addColumn<QString>("chinese");
        QTest::newRow("a dialog's button") << QByteArray("QPlatformTheme") << QByteArray("Cancel") << QStringLiteral("取消");
        QTest::newRow("a dialog's button") << QByteArray("QPlatformTheme") << QByteArray("Open") << QStringLiteral("打开");
        QTest::newRow("the file chooser's type list") << QByteArray("FileDialog") << QByteArray("Filter")
                                                      << QStringLiteral("文件类型");
        QTest::newRow("a text field's menu") << QByteArray("QWidgetTextControl") << QByteArray("&Copy")
                                             << QStringLiteral("复制(&C)");
    }

    void qtsOwnTextsAreChinese()
    {
        QFETCH(QByteArray, context);
        QFETCH(QByteArray, source);
        QFETCH(QString, chinese);
        m_installed = QtChineseTexts::install(*QCoreApplication::instance());
        QVERIFY(m_installed);
        QCOMPARE(QCoreApplication::translate(context.constData(), source.constData()), chinese);
        QCOMPARE(QLocale().language(), QLocale::Chinese);
    }

    void withoutTranslationsNothingIsInstalled()
    {
        QTemporaryDir empty;
        // The second argument names the folder to search, here one without files.
        QVERIFY(!QtChineseTexts::install(*QCoreApplication::instance(), empty.path()));
    }

private:
    // Becomes null by itself once the translator is deleted, so a later cleanup cannot delete it
    // twice.
    QPointer<QTranslator> m_installed;
    // Takes the default locale when the test object is made, before a test has changed it.
    const QLocale m_locale;
};

KIVORA_REGISTER_TEST(QtChineseTextsTest)
#include "QtChineseTextsTest.moc"
