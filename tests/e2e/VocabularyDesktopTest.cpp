#include "tests/e2e/KivoraProcess.h"
#include "tests/e2e/LearningDesktop.h"
#include "tests/support/DesktopSession.h"
#include "tests/support/ScreenReader.h"
#include "tests/support/TestRegistry.h"
#include "tests/support/XKeyInjector.h"
#include "tests/support/XWindowProbe.h"

#include "KivoraCore/Database/Database.h"
#include "KivoraCore/Foundation/JsonCoding.h"
#include "KivoraCore/Profiles/ChildProfiles.h"
#include "KivoraCore/Profiles/DeviceSecret.h"
#include "KivoraCore/Training/TrainingStore.h"
#include "KivoraCore/Vocabulary/VocabularyCatalog.h"
#include "KivoraCore/Vocabulary/VocabularyQuestion.h"
#include "KivoraCore/Wallet/WalletEvent.h"
#include "KivoraPlatform/Paths/AppPaths.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTest>

#include <algorithm>

using namespace kivora;
using namespace kivora::test;

namespace {

const QString vocabularyChild = QStringLiteral("小雨");
const QString vocabularyParentPIN = QStringLiteral("1357");
// Grade 4's rounds ask for spelled words and missing letters beside the choices.
constexpr int vocabularyGrade = 4;

/// The questions of the child's latest round, read from the training database the program
/// keeps open (a plain read beside it).
QList<VocabularyQuestion> latestQuestions(const QUuid &child)
{
    const QStringList files = QDir(AppPaths::dataRoot())
                                  .entryList({QStringLiteral("*.sqlite")}, QDir::Files)
                                  .filter(child.toString(QUuid::WithoutBraces), Qt::CaseInsensitive);
    if (files.size() != 1)
        return {};
    Database database(QDir(AppPaths::dataRoot()).filePath(files.first()));
    const std::optional<Row> row =
        database.fetchOne(QStringLiteral("SELECT questions FROM vocabularyRound ORDER BY sequence DESC LIMIT 1"));
    if (!row)
        return {};
    QList<VocabularyQuestion> questions;
    for (const QJsonValue &question : QJsonDocument::fromJson(row->text(0).toUtf8()).array())
        questions << VocabularyQuestion::fromJson(question);
    return questions;
}

} // namespace

/// A signed-in child of grade 4 does the day's round of vocabulary in the real program:
/// studies every card with clicks, answers the first question wrongly and the others
/// rightly, by clicking a meaning or typing the word with real keys and Return; the
/// batch's ticket lands in the signed ledger and the words reach their first stage. Then
/// the child looks up "apple" and "苹果" in the dictionary. Each page is photographed in
/// each theme.
class VocabularyDesktopTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(m_display.isConnected(), "no X display: run this test under xvfb-run");
        QVERIFY(m_input.isConnected());
    }

    void childDoesTheRoundAndUsesTheDictionary()
    {
        DesktopSession desktop;
        QVERIFY2(desktop.isReady(), qPrintable(desktop.failure()));
        desktop.enter();
        m_child = LearningDesktop::setUpComputer(vocabularyParentPIN, vocabularyChild);
        ChildProfiles(AppPaths::dataRoot(), std::nullopt, DeviceSecret::walletKey(), false).setGrade(vocabularyGrade, m_child);
        ScreenReader reader(desktop.variables().value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")));
        QVERIFY(reader.isConnected());
        m_reader = &reader;
        LearningDesktop window(reader, m_input, m_display);

        KivoraProcess kivora(QStringList{});
        QVERIFY(kivora.startOnDesktop(desktop));
        window.findWindow(kivora);
        if (QTest::currentTestFailed())
            return;
        m_display.resize(window.window(), QSize(1100, 800));
        QTRY_COMPARE_WITH_TIMEOUT(m_display.size(window.window()), QSize(1100, 800), 5000);

        for (const auto &step : {&VocabularyDesktopTest::studyTheCards, &VocabularyDesktopTest::answerTheQuestions,
                                 &VocabularyDesktopTest::lookUpInTheDictionary}) {
            if (QTest::currentTestFailed())
                break;
            (this->*step)(window);
        }
        if (QTest::currentTestFailed()) {
            qWarning().noquote() << "the program's errors:" << kivora.errorOutput();
            return;
        }
        window.quitWithPIN(kivora, vocabularyParentPIN);
        if (QTest::currentTestFailed())
            return;

        // The batch stands once in the intact ledger; the right answers gave the words their
        // first stage, the wrong one none.
        ChildProfiles profiles(AppPaths::dataRoot(), std::nullopt, DeviceSecret::walletKey(), false);
        const std::shared_ptr<TrainingStore> store = profiles.store(m_child);
        QVERIFY(store->isLocalWalletIntact());
        const QList<WalletEvent> events = store->walletEvents(std::nullopt).result();
        const auto batch = std::find_if(events.cbegin(), events.cend(), [](const WalletEvent &event) {
            return event.id == QStringLiteral("vocabulary:batch:1");
        });
        QVERIFY(batch != events.cend());
        QCOMPARE(batch->kind, WalletEvent::Kind::vocabulary);
        QCOMPARE(batch->stars, 1);
        const VocabularyHistory history = store->readVocabularyHistory();
        QCOMPARE(history.attempts.size(), m_questions);
        QCOMPARE(history.attempts.first().correct, false);
        QCOMPARE(history.attempts.first().stage, std::nullopt);
        for (qsizetype index = 1; index < history.attempts.size(); ++index) {
            QVERIFY(history.attempts.at(index).correct);
            QCOMPARE(history.attempts.at(index).stage, 1);
        }
        QCOMPARE(store->vocabularyOverview(vocabularyGrade, Date::now()).learned, m_questions - 1);
    }

private:
    void studyTheCards(LearningDesktop &window)
    {
        window.clickButton(QStringLiteral("背单词"));
        window.waitFor(QStringLiteral("开始今日练习"));
        window.photographInEachTheme(QStringLiteral("vocabulary-home"));
        window.clickButton(QStringLiteral("开始今日练习"));
        window.waitFor(QStringLiteral("下一张词卡"));
        window.photographInEachTheme(QStringLiteral("vocabulary-study"));
        const qsizetype cards = latestQuestions(m_child).size();
        QVERIFY(cards >= 6);
        for (qsizetype card = 1; card <= cards && !QTest::currentTestFailed(); ++card) {
            window.waitFor(QStringLiteral("先认一认 · %1 / %2").arg(card).arg(cards));
            window.clickButton(card < cards ? QStringLiteral("下一张词卡") : QStringLiteral("开始检测"));
        }
        window.waitFor(QStringLiteral("看提示（本词本次不计奖）"));
    }

    void answerTheQuestions(LearningDesktop &window)
    {
        const QList<VocabularyQuestion> questions = latestQuestions(m_child);
        QVERIFY(questions.size() >= 6);
        m_questions = questions.size();
        const std::shared_ptr<const VocabularyCatalog> held = VocabularyCatalog::shared();
        const VocabularyCatalog &catalog = *held;
        for (qsizetype index = 0; index < questions.size(); ++index) {
            const VocabularyQuestion &question = questions.at(index);
            window.waitFor(QStringLiteral("词汇检测 · %1 / %2").arg(index + 1).arg(questions.size()));
            if (QTest::currentTestFailed())
                return;
            if (index == 1)
                window.photographInEachTheme(QStringLiteral("vocabulary-question"));
            const QString right = question.answer(catalog.words.value(question.wordID));
            qInfo().noquote() << "question" << index + 1 << question.wordID << Json::encode(question.kind).toString() << right;
            if (!question.choices.isEmpty()) {
                const QString wrong = question.choices.first() == right ? question.choices.last() : question.choices.first();
                window.clickButton(index == 0 ? wrong : right);
            } else {
                // The field takes the keyboard focus when it is shown; after the theme
                // buttons took it for the photographs, a click gives it back.
                focusField(question.kind == VocabularyQuestion::Kind::letters ? QStringLiteral("填写字母")
                                                                               : QStringLiteral("填写单词"));
                QVERIFY(m_input.typeText(index == 0 ? QStringLiteral("zzq") : right));
                m_input.tap(XKeyInjector::Return);
            }
            const QString next = index + 1 < questions.size() ? QStringLiteral("下一题") : QStringLiteral("查看本轮成绩");
            window.waitFor(index == 0 ? QStringLiteral("再看一眼，下次就更熟悉了") : QStringLiteral("答对了，记得真牢！"));
            if (index == 0)
                window.photographInEachTheme(QStringLiteral("vocabulary-feedback"));
            window.clickButton(next);
        }
        window.waitFor(QStringLiteral("本轮完成"));
        window.photographInEachTheme(QStringLiteral("vocabulary-summary"));
        window.clickButton(QStringLiteral("完成"));
        window.waitFor(QStringLiteral("我的单词"));
        window.clickButton(QStringLiteral("我的单词"));
        window.waitFor(QStringLiteral("范围"));
        window.photographInEachTheme(QStringLiteral("vocabulary-shelf"));
    }

    void lookUpInTheDictionary(LearningDesktop &window)
    {
        window.clickButton(QStringLiteral("字典"));
        window.waitFor(QStringLiteral("输入中文或英文词语"));
        QTest::qWait(300);
        QVERIFY(m_input.typeText(QStringLiteral("apple")));
        m_input.tap(XKeyInjector::Return);
        // Not Chinese: the card's title is the word's meaning.
        window.waitFor(QStringLiteral("苹果"));
        window.waitFor(QStringLiteral("I have an apple."));
        window.photographInEachTheme(QStringLiteral("vocabulary-dictionary-apple"));

        // The theme buttons took the keyboard for the photographs: the field gets it back.
        focusField(QStringLiteral("输入中文或英文词语"));
        m_input.chord(XKeyInjector::ControlL, XKeyInjector::A);
        m_input.tap(XKeyInjector::BackSpace);
        QVERIFY(m_input.typeText(QStringLiteral("苹果")));
        window.clickButton(QStringLiteral("查询"));
        // Chinese: the term is the heading, the word's title its spelling with a read-aloud
        // button.
        QVERIFY2(LearningDesktop::waitUntil(
                     [&] { return m_reader->find(LearningDesktop::application, QStringLiteral("heading"),
                                                 QStringLiteral("苹果")).has_value(); },
                     30000),
                 qPrintable(window.describe()));
        window.waitFor(QStringLiteral("apple"));
        window.waitFor(QStringLiteral("听发音，apple"));
        window.photographInEachTheme(QStringLiteral("vocabulary-dictionary-pingguo"));
    }

    /// Waits for the field called `name` to have the keyboard focus, clicking it when it has
    /// not taken it by itself.
    void focusField(const QString &name)
    {
        constexpr int focusedState = 12;
        std::optional<ScreenReader::Control> field;
        const auto look = [&] {
            field.reset();
            for (const ScreenReader::Control &control : m_reader->controls(LearningDesktop::application)) {
                if (!field && control.name == name)
                    field = control;
            }
            return field.has_value() && field->has(ScreenReader::State(focusedState));
        };
        if (LearningDesktop::waitUntil(look, 3000))
            return;
        QVERIFY2(field.has_value(), qPrintable(name));
        m_input.click(field->place.center(), 1);
        QVERIFY2(LearningDesktop::waitUntil(look, 5000), qPrintable(name + QStringLiteral(" never took the focus")));
    }

    QUuid m_child;
    qsizetype m_questions = 0;
    ScreenReader *m_reader = nullptr;
    XWindowProbe m_display;
    XKeyInjector m_input;
};

KIVORA_REGISTER_TEST(VocabularyDesktopTest)
#include "VocabularyDesktopTest.moc"
