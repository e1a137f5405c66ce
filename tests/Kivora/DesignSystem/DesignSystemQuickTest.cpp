// Qt Quick tests of the design system's components (tst_*.qml beside this file).
#include "tests/Kivora/DesignSystem/FakeSpeech.h"
#include "tests/Kivora/QuickTestSupport.h"

#include <QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest>

Q_IMPORT_QML_PLUGIN(Kivora_DesignSystemPlugin)

namespace {

// Adds the fake speech engine, as the singleton `KivoraTest.FakeSpeech`.
class Setup : public kivora::test::QuickTestSetup {
    Q_OBJECT

public slots:
    void applicationAvailable() override
    {
        QuickTestSetup::applicationAvailable();
        qmlRegisterSingletonInstance("KivoraTest", 1, 0, "FakeSpeech", &m_speech);
    }

private:
    kivora::test::FakeSpeech m_speech;
};

} // namespace

QUICK_TEST_MAIN_WITH_SETUP(kivora_designsystem, Setup)

#include "DesignSystemQuickTest.moc"
