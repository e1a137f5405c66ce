// Qt Quick tests of the reading page (tst_*.qml beside this file), over real reading
// models, training databases and the shipped catalogue.
#include "tests/Kivora/QuickTestSupport.h"
#include "tests/Kivora/Reading/ReadingQuickSupport.h"

#include <QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest>

Q_IMPORT_QML_PLUGIN(Kivora_DesignSystemPlugin)
Q_IMPORT_QML_PLUGIN(Kivora_TypingPlugin)
Q_IMPORT_QML_PLUGIN(Kivora_ReadingPlugin)

namespace {

class Setup : public kivora::test::QuickTestSetup {
    Q_OBJECT

public slots:
    void applicationAvailable() override
    {
        QuickTestSetup::applicationAvailable();
        m_support = std::make_unique<kivora::test::ReadingQuickSupport>();
        qmlRegisterSingletonInstance("KivoraTest", 1, 0, "ReadingTest", m_support.get());
    }

private:
    std::unique_ptr<kivora::test::ReadingQuickSupport> m_support;
};

} // namespace

QUICK_TEST_MAIN_WITH_SETUP(kivora_reading, Setup)

#include "ReadingQuickTest.moc"
