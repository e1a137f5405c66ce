// Qt Quick tests of the typing practice pages (tst_*.qml beside this file).
#include "tests/Kivora/Practice/PracticeTestSupport.h"
#include "tests/Kivora/QuickTestSupport.h"

#include <QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest>

Q_IMPORT_QML_PLUGIN(Kivora_DesignSystemPlugin)
Q_IMPORT_QML_PLUGIN(Kivora_TypingPlugin)
Q_IMPORT_QML_PLUGIN(Kivora_PracticePlugin)

namespace {

// Adds the models of the pages, as the singleton `KivoraTest.PracticeTest`.
class Setup : public kivora::test::QuickTestSetup {
    Q_OBJECT

public slots:
    void applicationAvailable() override
    {
        QuickTestSetup::applicationAvailable();
        m_support = std::make_unique<kivora::test::PracticeTestSupport>();
        qmlRegisterSingletonInstance("KivoraTest", 1, 0, "PracticeTest", m_support.get());
    }

private:
    std::unique_ptr<kivora::test::PracticeTestSupport> m_support;
};

} // namespace

QUICK_TEST_MAIN_WITH_SETUP(kivora_practice, Setup)

#include "PracticeQuickTest.moc"
