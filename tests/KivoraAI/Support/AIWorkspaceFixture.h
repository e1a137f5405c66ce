#pragma once

#include "KivoraAI/Workspace/AIWorkspace.h"
#include "KivoraPlatform/Keychain/Keychain.h"
#include "KivoraPlatform/Keychain/MemoryKeychainBackend.h"
#include "tests/KivoraAI/Support/AIServiceTesting.h"

#include <QProcess>
#include <QTemporaryDir>

namespace kivora::test {

/// A workspace over a store in a fresh folder, opened as the program opens it (limits sealed), keys in an in-memory keychain, requests
/// through `transport`.
struct AIWorkspaceFixture {
    explicit AIWorkspaceFixture(AITransport transport)
        : m_transport(std::move(transport))
    {
        Keychain::setSharedBackendForTesting(keychain);
        reopen();
    }
    ~AIWorkspaceFixture() { Keychain::setSharedBackendForTesting(nullptr); }

    /// A new workspace on the same file, as after a restart of the program.
    void reopen()
    {
        workspace.reset();
        workspace = std::make_unique<AIWorkspace>(AILocalStore::openSealed(path()), AIService(m_transport));
    }

    QString path() const { return dir.filePath(QStringLiteral("assistant.sqlite")); }

    /// Adds `connection` with `key` (the first becomes the default) and enables use.
    AIConnection addEnabled(AIConnection connection, const QString &key, qint64 dailyLimit = 200)
    {
        workspace->saveConnection(connection, key, std::nullopt);
        workspace->setUse(true, dailyLimit);
        return workspace->settings().profiles.last();
    }

    /// The sqlite3 tool's answer on the store's file, rows on lines, columns split by "|".
    QString sql(const QString &statement) const
    {
        QProcess process;
        process.start(QStringLiteral("sqlite3"), {path(), statement});
        process.waitForFinished();
        return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    }

    QTemporaryDir dir;
    std::shared_ptr<MemoryKeychainBackend> keychain = std::make_shared<MemoryKeychainBackend>();
    std::unique_ptr<AIWorkspace> workspace;

private:
    AITransport m_transport;
};

} // namespace kivora::test
