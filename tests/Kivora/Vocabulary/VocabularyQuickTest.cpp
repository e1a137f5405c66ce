// Qt Quick tests of the vocabulary and dictionary pages (tst_*.qml beside this file), on a
// real training database made for each page.
#include "tests/Kivora/QuickTestSupport.h"

#include "Kivora/Vocabulary/VocabularyPageModel.h"
#include "KivoraCore/Training/TrainingStore.h"
#include "KivoraCore/Vocabulary/VocabularyCatalog.h"
#include "tests/Kivora/DesignSystem/FakeSpeech.h"
#include "tests/KivoraCore/Training/TrainingTestSupport.h"

#include <QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest>

#include <memory>
#include <vector>

Q_IMPORT_QML_PLUGIN(Kivora_DesignSystemPlugin)
Q_IMPORT_QML_PLUGIN(Kivora_VocabularyPlugin)

namespace {

/// Gives a page a fresh training database and tells the tests the answers of its round.
class VocabularyTestStore : public QObject {
    Q_OBJECT

public:
    /// A fresh database for `page`, with the child signed in.
    Q_INVOKABLE void attach(kivora::VocabularyPageModel *page)
    {
        m_files.push_back(std::make_unique<kivora::testing::TrainingFile>());
        m_stores.push_back(m_files.back()->open());
        page->setStore(m_stores.back().get());
        page->setActiveCheck([] { return true; });
        page->load();
    }
    /// The expected answer of the round's current question.
    Q_INVOKABLE QString rightAnswer(kivora::VocabularyPageModel *page) const
    {
        const std::optional<kivora::VocabularyQuestion> question = page->session()->currentQuestion();
        return question->answer(kivora::VocabularyCatalog::shared()->words.value(question->wordID));
    }
    /// A wrong choice of the current question, or a typed non-word.
    Q_INVOKABLE QString wrongAnswer(kivora::VocabularyPageModel *page) const
    {
        const kivora::VocabularyQuestion question = *page->session()->currentQuestion();
        for (const QString &choice : question.choices) {
            if (choice != rightAnswer(page))
                return choice;
        }
        return QStringLiteral("zzq");
    }
    /// Answers stored in the page's database.
    Q_INVOKABLE int storedAnswers() const { return int(m_stores.back()->readVocabularyHistory().attempts.size()); }

private:
    std::vector<std::unique_ptr<kivora::testing::TrainingFile>> m_files;
    std::vector<std::unique_ptr<kivora::TrainingStore>> m_stores;
};

class Setup : public kivora::test::QuickTestSetup {
    Q_OBJECT

public slots:
    void applicationAvailable() override
    {
        QuickTestSetup::applicationAvailable();
        qmlRegisterSingletonInstance("KivoraTest", 1, 0, "VocabularyTestStore", &m_store);
    }

private:
    VocabularyTestStore m_store;
    /// Read-aloud works, and no speech engine of the machine is started.
    kivora::test::FakeSpeech m_speech;
};

} // namespace

QUICK_TEST_MAIN_WITH_SETUP(kivora_vocabulary, Setup)
#include "VocabularyQuickTest.moc"
