#pragma once

#include "KivoraAI/Service/AISession.h"
#include "tests/KivoraAI/Support/AIServiceStub.h"
#include "tests/KivoraAI/Support/AIWorkspaceFixture.h"

#include <QNetworkAccessManager>
#include <QTest>

#include <memory>

namespace kivora::test {

inline const QUuid assistantChild = QUuid::fromString(QStringLiteral("11111111-2222-3333-4444-555555555555"));

/// The loopback AI service with a workspace that reaches it through the live HTTP session:
/// one chat connection ("stub", model "stub-model") made the default and enabled.
struct AssistantTestBench {
    AssistantTestBench()
    {
        QString error;
        started = stub.startTrusted(&error);
        if (!started)
            qWarning("%s", qPrintable(error));
        answerWith(QStringLiteral("先读题，再想一想。"));
        fixture = std::make_unique<AIWorkspaceFixture>(AISession::transport(manager));
    }

    /// A question still on its way ends (its connection closed with the stand-in) while
    /// the workspace it reports to still exists.
    ~AssistantTestBench()
    {
        ownedStub.reset();
        QTest::qWait(300);
        fixture.reset();
    }

    AIWorkspace &workspace() { return *fixture->workspace; }

    AIConnection addStub(qint64 dailyLimit = 200, double budget = 0, const QString &name = QStringLiteral("stub"))
    {
        AIConnection connection = testConnection(stub.address(QStringLiteral("/v1")), ProviderFormat::chat);
        connection.name = name;
        connection.budget = budget;
        // A budget needs prices to charge against it.
        connection.inputRate = budget > 0 ? 1 : 0;
        connection.outputRate = budget > 0 ? 2 : 0;
        return fixture->addEnabled(connection, QStringLiteral("sk-parent"), dailyLimit);
    }

    void answerWith(const QString &text)
    {
        stub.answer = [text](const AIStubRequest &) {
            return AIStubAnswer{200, AIServiceStub::chatReply(text), {}, {}};
        };
    }

    void answerNever()
    {
        stub.answer = [](const AIStubRequest &) { return AIStubAnswer{200, {}, {}, AIStubAnswer::Delivery::never}; };
    }

    std::unique_ptr<AIServiceStub> ownedStub = std::make_unique<AIServiceStub>();
    AIServiceStub &stub = *ownedStub;
    bool started = false;
    std::shared_ptr<QNetworkAccessManager> manager = AISession::makeManager();
    std::unique_ptr<AIWorkspaceFixture> fixture;
};

} // namespace kivora::test
