// Qt Quick tests of the today page and the reward dashboard (tst_*.qml beside this file),
// over real learning-window models and training databases.
#include "KivoraPlatform/Paths/AppPaths.h"
#include "tests/Kivora/Learning/LearningQuickSupport.h"
#include "tests/Kivora/QuickTestSupport.h"

#include <QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest>

Q_IMPORT_QML_PLUGIN(Kivora_DesignSystemPlugin)
Q_IMPORT_QML_PLUGIN(Kivora_NavigationPlugin)
Q_IMPORT_QML_PLUGIN(Kivora_TypingPlugin)
Q_IMPORT_QML_PLUGIN(Kivora_PracticePlugin)
Q_IMPORT_QML_PLUGIN(Kivora_LearningPlugin)
Q_IMPORT_QML_PLUGIN(Kivora_FilesPlugin)
Q_IMPORT_QML_PLUGIN(Kivora_RewardPlayerPlugin)
Q_IMPORT_QML_PLUGIN(Kivora_ChildVideoLibraryPlugin)
Q_IMPORT_QML_PLUGIN(Kivora_LibraryMediaPlugin)

namespace {

// The program's session in test mode, and the windows as `KivoraTest.LearningTest`.
class Setup : public kivora::test::QuickTestSetup {
    Q_OBJECT

public slots:
    void applicationAvailable() override
    {
        QuickTestSetup::applicationAvailable();
        kivora::AppPaths::configure(true);
        m_support = std::make_unique<kivora::test::LearningQuickSupport>();
        qmlRegisterSingletonInstance("KivoraTest", 1, 0, "LearningTest", m_support.get());
    }

private:
    std::unique_ptr<kivora::test::LearningQuickSupport> m_support;
};

} // namespace

QUICK_TEST_MAIN_WITH_SETUP(kivora_learning, Setup)

#include "LearningQuickTest.moc"
