// The English input help's state over a fake input-source provider.
#include "Kivora/Typing/EnglishInputHelpModel.h"
#include "Kivora/Typing/InputSources.h"
#include "tests/Kivora/Typing/FakeInputSources.h"
#include "tests/support/TestRegistry.h"

#include <QSignalSpy>
#include <QtTest>

using namespace kivora;
using kivora::test::FakeInputSources;

class EnglishInputHelpModelTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        m_sources = std::make_unique<FakeInputSources>();
        InputSources::setShared(m_sources.get());
    }

    void cleanup()
    {
        InputSources::setShared(nullptr);
        m_sources.reset();
    }

    void hiddenWithEnglishOrUnknownSource()
    {
        m_sources->switchTo(FakeInputSources::english());
        EnglishInputHelpModel english;
        QVERIFY(!english.isVisible());
        m_sources->switchTo(std::nullopt);
        QVERIFY(!english.isVisible());
        QCOMPARE(english.framework(), QStringLiteral("ibus"));
    }

    void followsSourceChangesMadeElsewhere()
    {
        m_sources->switchTo(FakeInputSources::english());
        EnglishInputHelpModel model;
        QSignalSpy visibility(&model, &EnglishInputHelpModel::visibleChanged);
        m_sources->switchTo(FakeInputSources::pinyin());
        QVERIFY(model.isVisible());
        m_sources->switchTo(FakeInputSources::english());
        QVERIFY(!model.isVisible());
        QCOMPARE(visibility.count(), 2);
    }

    void switchingToEnglishHidesTheNotice()
    {
        m_sources->switchTo(FakeInputSources::pinyin());
        EnglishInputHelpModel model;
        QVERIFY(model.isVisible());
        model.switchToEnglish();
        QCOMPARE(m_sources->currentSource(), FakeInputSources::english());
        QVERIFY(!model.isVisible());
        QVERIFY(!model.failed());
        QVERIFY(!model.showSteps());
    }

    void failedSwitchOpensTheSteps_data()
    {
        QTest::addColumn<bool>("englishInstalled");
        QTest::addColumn<bool>("refuseSelect");
        QTest::addColumn<bool>("englishIsChinese");

        QTest::newRow("no english source") << false << false << false;
        QTest::newRow("selection refused") << true << true << false;
        QTest::newRow("english source is chinese") << true << false << true;
    }

    void failedSwitchOpensTheSteps()
    {
        QFETCH(bool, englishInstalled);
        QFETCH(bool, refuseSelect);
        QFETCH(bool, englishIsChinese);
        if (!englishInstalled)
            m_sources->installed = {FakeInputSources::pinyin()};
        if (englishIsChinese)
            m_sources->answerForLanguage = InputSource{QStringLiteral("rime"), QStringLiteral("zh")};
        m_sources->refuseSelect = refuseSelect;
        m_sources->switchTo(FakeInputSources::pinyin());
        EnglishInputHelpModel model;

        model.switchToEnglish();
        QVERIFY(model.isVisible());
        QVERIFY(model.failed());
        QVERIFY(model.showSteps());
        QCOMPARE(m_sources->currentSource(), FakeInputSources::pinyin());

        // Collapsing and reopening keeps the failure line until the notice hides.
        model.toggleSteps();
        QVERIFY(!model.showSteps());
        model.toggleSteps();
        QVERIFY(model.showSteps());
        QVERIFY(model.failed());
        m_sources->switchTo(FakeInputSources::english());
        QVERIFY(!model.isVisible());
        QVERIFY(!model.showSteps());
        QVERIFY(!model.failed());
    }

    void switchWithoutChineseSourceOnlyRefreshes()
    {
        m_sources->switchTo(FakeInputSources::english());
        EnglishInputHelpModel model;
        model.switchToEnglish();
        QCOMPARE(m_sources->selects, 0);
        QVERIFY(!model.failed());
    }

private:
    std::unique_ptr<FakeInputSources> m_sources;
};

KIVORA_REGISTER_TEST(EnglishInputHelpModelTest)
#include "EnglishInputHelpModelTest.moc"
