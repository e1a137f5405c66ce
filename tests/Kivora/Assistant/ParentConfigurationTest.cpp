/*
 * Calls the page model directly and compares the texts, flags and row counts it exposes. Before
 * every test slot init() sets up a new bench and brief source; the slots about the page then store
 * the connections they need and build it with makePage(). Requests go to the bench's stub, so a
 * test sets the stub's answer before the call that needs it and waits with the QTRY macros for the
 * result. The two balance tests do without the page and use a recording transport with a workspace
 * of their own.
 */
#include "Kivora/Assistant/AIConnectionEditor.h"
#include "Kivora/Assistant/BalanceLabel.h"
#include "Kivora/Assistant/ParentConfiguration.h"
#include "KivoraAI/Workspace/AIWorkspace.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Training/StudyBrief.h"
#include "tests/Kivora/Assistant/AssistantTestBench.h"
#include "tests/support/TestRegistry.h"

#include <QSignalSpy>

using namespace kivora;
using namespace kivora::test;

namespace {

ChildProfile reportChild(const QUuid &id, const QString &name)
{
    ChildProfile child = ChildProfile::make(id, name);
    child.available = true;
    return child;
}

const QUuid secondChild = QUuid::fromString(QStringLiteral("99999999-2222-3333-4444-555555555555"));

// Ignores the child and reports 4 active days and 3600 seconds, one hour, of learning. The
// signature is that of m_brief, which init() points here.
StudyBrief weekBrief(const ChildProfile &)
{
    StudyBrief brief;
    brief.activeDays = 4;
    brief.learningSeconds = 3600;
    return brief;
}

} // namespace

// The parents' AI settings page, its connection editor and the balance label, over a real
// store and the loopback AI service.
class ParentConfigurationTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this before each test function and each data row, so every row starts with a
    // new bench. m_brief is set again because aFailingBriefSendsNothing() replaces it.
    void init()
    {
        m_bench = std::make_unique<AssistantTestBench>();
        QVERIFY(m_bench->started);
        m_brief = weekBrief;
    }

    void cleanup()
    {
        // The page holds a plain pointer to the bench's workspace, so it has to go before the
        // bench.
        m_page.reset();
        m_bench.reset();
    }

    void withoutADefaultTheUseSectionIsEmpty()
    {
        makePage();
        QVERIFY(!m_page->hasDefault());
        QCOMPARE(m_page->notice(), QString());
        QCOMPARE(m_page->usageLine(), QString());
        QVERIFY(m_page->connectionRows().isEmpty());
    }

    void theUseSectionNamesTheServiceAndCountsTheMonth()
    {
        // The second argument is the budget: 5 gives the budget line a text, 0 in
        // aBudgetOfZeroShowsNoBudgetRow() leaves it empty.
        m_bench->addStub(200, 5);
        makePage();
        QCOMPARE(m_page->notice(), QStringLiteral("孩子发送的问题、所选图片及本次对话的上下文会发送至 stub（127.0.0.1）。"
                                                  "生成周报会向同一服务发送学习统计。费用由该服务账户承担。"));
        QCOMPARE(m_page->usageLine(), QStringLiteral("0 次 · 输入 0 / 输出 0 tokens"));
        QVERIFY(!m_page->budgetLine().isEmpty());
        QSignalSpy usage(m_page.get(), &ParentConfiguration::usageChanged);
        // askOnce() returns the failure text, so a failed send shows its reason in the test output
        // instead of a bare false.
        QCOMPARE(QString(), askOnce());
        QVERIFY(!usage.isEmpty());
        QCOMPARE(m_page->usageLine(), QStringLiteral("1 次 · 输入 10 / 输出 20 tokens"));
    }

    void aBudgetOfZeroShowsNoBudgetRow()
    {
        m_bench->addStub(200, 0);
        makePage();
        QVERIFY(!m_page->usageLine().isEmpty());
        QCOMPARE(m_page->budgetLine(), QString());
    }

    void theDailyLimitStaysWithinItsRange()
    {
        m_bench->addStub(5);
        makePage();
        m_page->setDailyLimit(1);
        QCOMPARE(m_page->dailyLimit(), 1);
        QCOMPARE(m_page->problem(), QString());
        m_page->setDailyLimit(1001);
        QCOMPARE(m_page->dailyLimit(), 1);
        QCOMPARE(m_page->problem(), QStringLiteral("请先添加默认配置。"));
        // A change that succeeds clears the problem left by the refused limit.
        m_page->setUse(false);
        QVERIFY(!m_page->enabled());
        QCOMPARE(m_page->problem(), QString());
    }

    void theRemovalMessageSaysWhatFollows_data()
    {
        // "removed" is a row index, and the first connection added is the default. Index 1 of two
        // leaves the default alone, index 0 of two passes it to the connection named "second", and
        // index 0 of one leaves no default and turns the use off.
        QTest::addColumn<int>("connections");
        QTest::addColumn<int>("removed");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("enabledAfter");
        QTest::newRow("not the default") << 2 << 1 << QStringLiteral("已有对话仍可在孩子的本机历史中查看。") << true;
        QTest::newRow("the default of two") << 2 << 0 << QStringLiteral("删除后，本机默认使用「second」。已有对话仍可查看。")
                                            << true;
        QTest::newRow("the last one") << 1 << 0 << QStringLiteral("删除最后一项配置将关闭本机 AI。已有对话仍可查看。")
                                      << false;
    }

    void theRemovalMessageSaysWhatFollows()
    {
        QFETCH(int, connections);
        QFETCH(int, removed);
        QFETCH(QString, message);
        QFETCH(bool, enabledAfter);
        m_bench->addStub();
        if (connections > 1)
            m_bench->addStub(200, 0, QStringLiteral("second"));
        makePage();
        // Asking opens the question and composes its message; the connection goes with
        // removeConnection(). The message is therefore read in between, while the connection still
        // exists.
        m_page->askToRemove(removed);
        QVERIFY(m_page->isDeleting());
        QCOMPARE(m_page->deletionMessage(), message);
        m_page->removeConnection();
        QVERIFY(!m_page->isDeleting());
        QCOMPARE(m_page->connectionRows().size(), connections - 1);
        QCOMPARE(m_page->enabled(), enabledAfter);
        QCOMPARE(m_page->hasDefault(), connections > 1);
    }

    void dismissingTheRemovalRemovesNothing()
    {
        m_bench->addStub();
        makePage();
        m_page->askToRemove(0);
        m_page->setDeleting(false);
        QVERIFY(!m_page->isDeleting());
        QCOMPARE(m_page->connectionRows().size(), 1);
    }

    void theDefaultRowCarriesTheBadge()
    {
        m_bench->addStub();
        m_bench->addStub(200, 0, QStringLiteral("second"));
        makePage();
        QVERIFY(m_page->connectionRows().at(0).toMap().value(QStringLiteral("isDefault")).toBool());
        QVERIFY(!m_page->connectionRows().at(1).toMap().value(QStringLiteral("isDefault")).toBool());
        m_page->makeDefault(1);
        QVERIFY(m_page->connectionRows().at(1).toMap().value(QStringLiteral("isDefault")).toBool());
        QCOMPARE(m_page->problem(), QString());
    }

    void aWeeklyReportIsGeneratedAndKept()
    {
        m_bench->addStub();
        m_bench->answerWith(QStringLiteral("本周学习很认真，建议每天读十分钟。"));
        makePage();
        QCOMPARE(m_page->selectedChildIndex(), 0);
        QVERIFY(!m_page->hasReport());
        m_page->generateReport();
        // generateReport() returns with the request under way; the answer arrives through the
        // event loop that QTRY_VERIFY runs.
        QVERIFY(m_page->generating());
        QTRY_VERIFY(!m_page->generating());
        QCOMPARE(m_page->problem(), QString());
        QCOMPARE(m_page->reportText(), QStringLiteral("本周学习很认真，建议每天读十分钟。"));
        QVERIFY(!m_page->reportDate().isEmpty());
        // A new page over the same workspace has no memory of the first one, so the text it shows
        // was read back from what was stored.
        makePage();
        QCOMPARE(m_page->reportText(), QStringLiteral("本周学习很认真，建议每天读十分钟。"));
        // The other child has no report of its own.
        m_page->selectChildAt(1);
        QVERIFY(!m_page->hasReport());
    }

    void aFailingBriefSendsNothing()
    {
        m_bench->addStub();
        // The page's callback looks m_brief up at the moment of the call, so the replacement holds
        // for whatever the page asks from here on.
        m_brief = [](const ChildProfile &) -> StudyBrief { throw PairingFailure(QStringLiteral("无法打开孩子档案。")); };
        makePage();
        m_page->generateReport();
        // Checked without waiting: the brief is fetched inside the call, so its failure ends the
        // generation before anything is sent.
        QVERIFY(!m_page->generating());
        QCOMPARE(m_page->problem(), QStringLiteral("无法打开孩子档案。"));
        QVERIFY(m_bench->stub.requests().isEmpty());
    }

    void changingTheServiceStopsTheGeneration()
    {
        m_bench->addStub();
        m_bench->addStub(200, 0, QStringLiteral("second"));
        makePage();
        m_bench->answerNever();
        m_page->generateReport();
        // Waits until the request has reached the stub; otherwise the switch might come before
        // there was anything to stop.
        QTRY_COMPARE(m_bench->stub.requests().size(), 1);
        m_page->makeDefault(1);
        QVERIFY(!m_page->generating());
        QVERIFY(!m_page->hasReport());
        QCOMPARE(m_page->problem(), QString());
    }

    void aRemovedChildMovesTheSelectionToTheFirst()
    {
        m_bench->addStub();
        makePage();
        m_page->selectChildAt(1);
        // The selected second child is missing from the new list, so the index falls from 1 to 0.
        // With an empty list there is nothing to select and it becomes -1.
        m_page->setChildren({reportChild(assistantChild, QStringLiteral("乐乐"))});
        QCOMPARE(m_page->selectedChildIndex(), 0);
        m_page->setChildren({});
        QCOMPARE(m_page->selectedChildIndex(), -1);
    }

    void aNewConnectionFromAPresetIsOnlyStoredBySaving()
    {
        makePage();
        m_page->add(1);
        AIConnectionEditor *editor = m_page->editor();
        QVERIFY(editor);
        QCOMPARE(editor->title(), QStringLiteral("添加 API 配置"));
        QCOMPARE(editor->name(), QStringLiteral("DeepSeek"));
        QVERIFY(!editor->keepsSavedKey());
        // The preset alone is enough to load models but not to test.
        // aRefusedKeyShowsTheServiceText() can test once name, address and model are set, even
        // without a key.
        QVERIFY(editor->canLoadModels());
        QVERIFY(!editor->canTest());
        editor->cancel();
        QVERIFY(!m_page->editor());
        QVERIFY(m_page->connectionRows().isEmpty());
    }

    void theEditorReadsModelsTestsAndSaves()
    {
        makePage();
        m_page->add(3);
        AIConnectionEditor *editor = m_page->editor();
        editor->setName(QStringLiteral("家里的服务"));
        editor->setAddress(m_bench->stub.address(QStringLiteral("/v1")));
        // Spaces and the line break around the key are stripped: the request below carries exactly
        // "Bearer sk-typed".
        editor->setKey(QStringLiteral("  sk-typed \n"));
        m_bench->stub.answer = [](const AIStubRequest &request) {
            if (request.method == "GET")
                return AIStubAnswer{200, R"({"data":[{"id":"b-model"},{"id":"a-model"},{"id":"c-model"}]})", {}, {}};
            return AIStubAnswer{200, AIServiceStub::chatReply(QStringLiteral("OK")), {}, {}};
        };
        editor->loadModels();
        QTRY_VERIFY(!editor->running());
        QCOMPARE(editor->problem(), QString());
        QCOMPARE(editor->status(), QStringLiteral("已读取 3 个模型。"));
        // The service lists b, a, c and no model was set here. The editor picks a-model, the first
        // in alphabetical order and not the first received.
        QCOMPARE(editor->model(), QStringLiteral("a-model"));
        QCOMPARE(m_bench->stub.requests().last().headers.value("authorization"), QByteArray("Bearer sk-typed"));
        editor->testConnection();
        QTRY_VERIFY(!editor->running());
        QCOMPARE(editor->status(), QStringLiteral("连接成功"));
        // Still empty, as the connection is not stored and there is no default. After save() the
        // line starts at zero, so neither the model list nor the test call was counted.
        QCOMPARE(m_page->usageLine(), QString());
        editor->save();
        QVERIFY(!m_page->editor());
        QCOMPARE(m_page->connectionRows().size(), 1);
        QCOMPARE(m_page->usageLine(), QStringLiteral("0 次 · 输入 0 / 输出 0 tokens"));
    }

    void aRefusedKeyShowsTheServiceText()
    {
        makePage();
        m_page->add(3);
        AIConnectionEditor *editor = m_page->editor();
        editor->setName(QStringLiteral("stub"));
        editor->setAddress(m_bench->stub.address(QStringLiteral("/v1")));
        editor->setModel(QStringLiteral("m"));
        m_bench->stub.answer = [](const AIStubRequest &) { return AIStubAnswer{401, "{}", {}, {}}; };
        editor->testConnection();
        QTRY_VERIFY(!editor->running());
        QVERIFY(!editor->problem().isEmpty());
        QCOMPARE(editor->status(), QString());
    }

    void aSavedKeyStaysWithItsEndpoint()
    {
        m_bench->addStub();
        makePage();
        m_page->edit(0);
        AIConnectionEditor *editor = m_page->editor();
        QCOMPARE(editor->title(), QStringLiteral("编辑 API 配置"));
        QVERIFY(editor->keepsSavedKey());
        editor->testConnection();
        QTRY_VERIFY(!editor->running());
        QCOMPARE(editor->status(), QStringLiteral("连接成功"));
        QCOMPARE(m_bench->stub.requests().last().headers.value("authorization"), QByteArray("Bearer sk-parent"));
        // Just the path changes, from /v1 to /v2 on the same host and port, and that already
        // counts as another endpoint: the saved key is given up and the success text, which was
        // about the old address, is cleared.
        editor->setAddress(m_bench->stub.address(QStringLiteral("/v2")));
        QVERIFY(!editor->keepsSavedKey());
        QCOMPARE(editor->status(), QString());
        // Back to the old address, the saved key stays out of use.
        editor->setAddress(m_bench->stub.address(QStringLiteral("/v1")));
        QVERIFY(!editor->keepsSavedKey());
        editor->setAddress(m_bench->stub.address(QStringLiteral("/v2")));
        editor->save();
        QCOMPARE(editor->problem(), QStringLiteral("服务地址已变更，请为新地址重新填写 API Key。"));
        QVERIFY(m_page->editor());
    }

    // The parent types in the order given; "address" types the whole address one
    // character at a time, as the field reports it.
    void anAddressTypedAfterTheKeySaysTheKeyWasDropped_data()
    {
        // "dropped" is the notice and "key" the text left in the field. The notice appears when an
        // address change discards a typed key, and typing a key again takes it back. In the last
        // two rows no key precedes the address, so there is nothing to discard.
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<bool>("dropped");
        QTest::addColumn<QString>("key");
        QTest::newRow("key, then address") << QStringList{"key", "address"} << true << QString();
        QTest::newRow("key, address, key again") << QStringList{"key", "address", "key"} << false << "sk-typed";
        QTest::newRow("address only") << QStringList{"address"} << false << QString();
        QTest::newRow("address, then key") << QStringList{"address", "key"} << false << "sk-typed";
    }

    void anAddressTypedAfterTheKeySaysTheKeyWasDropped()
    {
        QFETCH(QStringList, steps);
        makePage();
        m_page->add(3);
        AIConnectionEditor *editor = m_page->editor();
        const QString address = m_bench->stub.address(QStringLiteral("/v1"));
        for (const QString &step : steps) {
            if (step == QLatin1String("key"))
                editor->setKey(QStringLiteral("sk-typed"));
            // The step is part of the loop condition, so a key step skips the loop. An address
            // step sends left(1), left(2) and so on, each a different address: the key is dropped
            // at the first, and the notice has to survive the rest.
            for (qsizetype length = 1; step == QLatin1String("address") && length <= address.size(); ++length)
                editor->setAddress(address.left(length));
        }
        // QTEST takes the expected value from the named data column, which is why neither is
        // fetched above.
        QTEST(editor->keyDropped(), "dropped");
        QTEST(editor->key(), "key");
    }

    void typingAKeyCancelsTheRunningTest()
    {
        m_bench->addStub();
        makePage();
        m_page->edit(0);
        AIConnectionEditor *editor = m_page->editor();
        editor->replaceSavedKey();
        m_bench->answerNever();
        editor->testConnection();
        QVERIFY(editor->running());
        editor->setKey(QStringLiteral("sk-new"));
        QVERIFY(!editor->running());
        // An abandoned test leaves no text behind, as its outcome would be about the previous key.
        QCOMPARE(editor->problem(), QString());
        QCOMPARE(editor->status(), QString());
    }

    void theBalanceOfAnOfficialKey()
    {
        // The answer is reached through a pointer, so replies assigned after the transport was
        // handed to the fixture still take effect.
        RecordingTransport transport;
        *transport.answer = AIHttpAnswer{200, R"({"balance_infos":[{"currency":"CNY","total_balance":"12.50"}]})"};
        AIWorkspaceFixture fixture(transport.transport());
        AIConnection official = AIConnection::fromPreset(ProviderPreset::deepSeek);
        official.model = QStringLiteral("deepseek-chat");
        fixture.workspace->saveConnection(official, QStringLiteral("sk-official"), std::nullopt);
        BalanceLabel label(fixture.workspace.get());
        label.setConnectionIndex(0);
        QTRY_COMPARE(label.balance(), QStringLiteral("CNY 12.50"));
        QCOMPARE(transport.requests->last().url.path(), QStringLiteral("/user/balance"));
        *transport.answer = AIHttpAnswer{200, R"({"balance_infos":[]})"};
        label.refresh();
        // Read straight after refresh(): the old CNY 12.50 is gone before the new answer arrives,
        // so it cannot stand beside a failure.
        QCOMPARE(label.balance(), QString());
        QTRY_COMPARE(label.failure(), QStringLiteral("暂时无法读取余额。"));
        *transport.answer = AIHttpAnswer{200, R"({"balance_infos":[{"currency":"USD","total_balance":"1.00"}]})"};
        label.refresh();
        QTRY_COMPARE(label.balance(), QStringLiteral("USD 1.00"));
        QCOMPARE(label.failure(), QString());
    }

    void noSavedKeyNoQuery()
    {
        RecordingTransport transport;
        AIWorkspaceFixture fixture(transport.transport());
        AIConnection official = AIConnection::fromPreset(ProviderPreset::deepSeek);
        official.model = QStringLiteral("deepseek-chat");
        fixture.workspace->saveConnection(official, std::nullopt, std::nullopt);
        BalanceLabel label(fixture.workspace.get());
        label.setConnectionIndex(0);
        label.refresh();
        // There is no signal to wait for when nothing happens, so 50 ms of event loop give a query
        // the time to show up.
        QTest::qWait(50);
        QVERIFY(transport.requests->isEmpty());
        QCOMPARE(label.balance(), QString());
        QCOMPARE(label.failure(), QString());
    }

private:
    void makePage()
    {
        // Destroys the old page before the new one is built. Assignment alone would construct the
        // new page first and leave two pages on one workspace for a moment.
        m_page.reset();
        m_page = std::make_unique<ParentConfiguration>(
            &m_bench->workspace(),
            QList<ChildProfile>{reportChild(assistantChild, QStringLiteral("乐乐")),
                                reportChild(secondChild, QStringLiteral("安安"))},
            [this](const ChildProfile &child) { return m_brief(child); });
    }

    // Sends one question as the first child and blocks until it is done. A standard exception
    // becomes the returned text; empty means success.
    QString askOnce()
    {
        try {
            awaited(m_bench->workspace().send(assistantChild, QStringLiteral("乐乐"), 3, std::nullopt,
                                              QStringLiteral("问题"), {}, [] { return true; }));
        } catch (const std::exception &failure) {
            return QString::fromUtf8(failure.what());
        }
        return QString();
    }

    // Declared before m_page: members are destroyed in reverse order, so the page goes first here
    // too.
    std::unique_ptr<AssistantTestBench> m_bench;
    std::unique_ptr<ParentConfiguration> m_page;
    std::function<StudyBrief(const ChildProfile &)> m_brief;
};

// The .moc file is included below because a Q_OBJECT class defined in a source file needs its
// generated code in that same file.
KIVORA_REGISTER_TEST(ParentConfigurationTest)
#include "ParentConfigurationTest.moc"
