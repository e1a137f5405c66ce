// Qt Quick tests of the design system's components (tst_*.qml beside this file).
#include "Kivora/DesignSystem/ApplicationStyle.h"
#include "Kivora/DesignSystem/EnvironmentValues.h"
#include "Kivora/DesignSystem/KivoraThemeStore.h"
#include "Kivora/DesignSystem/ReturnKeyButtons.h"
#include "tests/Kivora/DesignSystem/FakeSpeech.h"
#include "tests/Kivora/QuickTestSupport.h"

#include <QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest>

#include <memory>

Q_IMPORT_QML_PLUGIN(Kivora_DesignSystemPlugin)

namespace {

// Adds the fake speech engine, as the singleton `KivoraTest.FakeSpeech`, and styles the
// application from the theme store as the program does, starting in warmLight whatever an
// earlier run stored; buttons take Return as in the program.
class Setup : public kivora::test::QuickTestSetup {
    Q_OBJECT

public slots:
    void applicationAvailable() override
    {
        QuickTestSetup::applicationAvailable();
        qmlRegisterSingletonInstance("KivoraTest", 1, 0, "FakeSpeech", &m_speech);
        kivora::KivoraThemeStore::shared().setKind(kivora::KivoraThemeKind::warmLight);
        m_style = std::make_unique<kivora::ApplicationStyle>(kivora::KivoraThemeStore::shared(),
                                                             kivora::EnvironmentValues::shared());
        m_returnKeys = std::make_unique<kivora::ReturnKeyButtons>();
    }

private:
    kivora::test::FakeSpeech m_speech;
    std::unique_ptr<kivora::ApplicationStyle> m_style;
    std::unique_ptr<kivora::ReturnKeyButtons> m_returnKeys;
};

} // namespace

QUICK_TEST_MAIN_WITH_SETUP(kivora_designsystem, Setup)

#include "DesignSystemQuickTest.moc"
