#pragma once

#include <QByteArray>
#include <QString>
#include <QUuid>

#include <optional>

namespace kivora {

/// What the new computer asks the old one, one request per connection. Fields are fixed at
/// construction; every request gets a fresh random `nonce`, which names the associated
/// data of its reply, and a `sequence` that grows with every request this program makes,
/// so the old computer can refuse a recorded request played to it again.
class MigrationRequest {
public:
    enum class Action { inspect, block, pause, reserve, withdraw, release, finished };

    MigrationRequest(Action action, const QUuid &client, const std::optional<QUuid> &snapshot, qint64 index,
                     qint64 offset, std::optional<qint64> receivedBytes, std::optional<qint64> completedFiles,
                     const std::optional<QUuid> &transferAttempt);

    Action action() const { return m_action; }
    const QUuid &client() const { return m_client; }
    const std::optional<QUuid> &snapshot() const { return m_snapshot; }
    qint64 index() const { return m_index; }
    qint64 offset() const { return m_offset; }
    std::optional<qint64> receivedBytes() const { return m_receivedBytes; }
    std::optional<qint64> completedFiles() const { return m_completedFiles; }
    const std::optional<QUuid> &transferAttempt() const { return m_transferAttempt; }
    const QUuid &nonce() const { return m_nonce; }
    qint64 sequence() const { return m_sequence; }

    /// The highest sequence this process has given a request (0 before the first).
    static qint64 lastSequence();
    /// Makes every later request's sequence higher than `sequence` (one kept by an earlier
    /// run of the program).
    static void continueAfter(qint64 sequence);

    static QString actionText(Action action);
    static std::optional<Action> actionFromText(const QString &text);

    /// The binary property list of the request.
    QByteArray encoded() const;
    /// Reads a property list of any format; throws `DecodingError`.
    static MigrationRequest decode(const QByteArray &bytes);

private:
    MigrationRequest() = default;

    Action m_action = Action::inspect;
    QUuid m_client;
    std::optional<QUuid> m_snapshot;
    qint64 m_index = 0;
    qint64 m_offset = 0;
    std::optional<qint64> m_receivedBytes;
    std::optional<qint64> m_completedFiles;
    std::optional<QUuid> m_transferAttempt;
    QUuid m_nonce;
    qint64 m_sequence = 0;
};

} // namespace kivora
