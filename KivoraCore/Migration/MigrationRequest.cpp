/*
 * Builds, numbers and serializes the requests of a migration. Constructing a request draws a
 * random nonce and takes the next number from one process-wide counter, while decoding restores
 * both from the bytes and leaves the counter alone. A program that starts again must call
 * continueAfter() with its stored number before it makes new requests, or numbering begins at 1
 * again. One table maps actions to their wire names in both directions.
 */
#include "KivoraCore/Migration/MigrationRequest.h"

#include "KivoraCore/Foundation/JsonError.h"
#include "KivoraCore/Foundation/UuidText.h"
#include "KivoraCore/Migration/PropertyList.h"


#include <array>
#include <atomic>
#include <utility>

namespace kivora {

namespace {

// These names are part of the wire format, so renaming one breaks exchanges with a peer that has
// the old name. A new action needs a row here: without it actionText() returns an empty text,
// which decode() rejects.
constexpr std::array<std::pair<MigrationRequest::Action, const char *>, 7> requestActionNames{{
    {MigrationRequest::Action::inspect, "inspect"},
    {MigrationRequest::Action::block, "block"},
    {MigrationRequest::Action::pause, "pause"},
    {MigrationRequest::Action::reserve, "reserve"},
    {MigrationRequest::Action::withdraw, "withdraw"},
    {MigrationRequest::Action::release, "release"},
    {MigrationRequest::Action::finished, "finished"},
}};

/// A counter, never the clock: a clock set back must not number a request below one sent
/// before. A relaunched program continues above the number its job keeps
/// (`MigrationRequest::continueAfter`).
std::atomic<qint64> &lastRequestSequence()
{
    static std::atomic<qint64> last{0};
    return last;
}

qint64 nextRequestSequence()
{
    // The atomic increment returns the new value, so the first request gets 1 and no two calls get
    // the same number.
    return ++lastRequestSequence();
}

void insertOptional(QVariantMap &map, const char *key, const std::optional<qint64> &value)
{
    // An absent value writes no key at all, so the reader can tell it from zero.
    if (value)
        map.insert(QLatin1String(key), *value);
}

void insertOptional(QVariantMap &map, const char *key, const std::optional<QUuid> &value)
{
    if (value)
        map.insert(QLatin1String(key), uuidText(*value));
}

} // namespace

// The nonce and sequence are drawn here, once. A copy of a request carries the same pair, so a
// repeated attempt that should count as new needs a newly constructed request.
MigrationRequest::MigrationRequest(Action action, const QUuid &client, const std::optional<QUuid> &snapshot,
                                   qint64 index, qint64 offset, std::optional<qint64> receivedBytes,
                                   std::optional<qint64> completedFiles, const std::optional<QUuid> &transferAttempt)
    : m_action(action)
    , m_client(client)
    , m_snapshot(snapshot)
    , m_index(index)
    , m_offset(offset)
    , m_receivedBytes(receivedBytes)
    , m_completedFiles(completedFiles)
    , m_transferAttempt(transferAttempt)
    , m_nonce(QUuid::createUuid())
    , m_sequence(nextRequestSequence())
{
}

qint64 MigrationRequest::lastSequence()
{
    return lastRequestSequence().load();
}

// Only ever raises the counter: at 12, continueAfter(40) makes the next request 41, while
// continueAfter(5) changes nothing.
void MigrationRequest::continueAfter(qint64 sequence)
{
    std::atomic<qint64> &last = lastRequestSequence();
    qint64 previous = last.load();
    // A failed exchange reloads `previous` with the current value, so the loop ends either with
    // the number stored or once another thread has moved the counter at least that far.
    while (previous < sequence && !last.compare_exchange_weak(previous, sequence)) {
    }
}

QString MigrationRequest::actionText(Action action)
{
    for (const auto &[value, name] : requestActionNames) {
        if (value == action)
            return QLatin1String(name);
    }
    return {};
}

std::optional<MigrationRequest::Action> MigrationRequest::actionFromText(const QString &text)
{
    // The match is exact and case-sensitive, and an unknown text gives nullopt rather than a
    // default action.
    for (const auto &[value, name] : requestActionNames) {
        if (text == QLatin1String(name))
            return value;
    }
    return std::nullopt;
}

QByteArray MigrationRequest::encoded() const
{
    QVariantMap map;
    map.insert(QStringLiteral("action"), actionText(m_action));
    map.insert(QStringLiteral("client"), uuidText(m_client));
    insertOptional(map, "snapshot", m_snapshot);
    map.insert(QStringLiteral("index"), m_index);
    map.insert(QStringLiteral("offset"), m_offset);
    insertOptional(map, "receivedBytes", m_receivedBytes);
    insertOptional(map, "completedFiles", m_completedFiles);
    insertOptional(map, "transferAttempt", m_transferAttempt);
    map.insert(QStringLiteral("nonce"), uuidText(m_nonce));
    map.insert(QStringLiteral("sequence"), m_sequence);
    return PropertyList::encodeBinary(map);
}

MigrationRequest MigrationRequest::decode(const QByteArray &bytes)
{
    using namespace PropertyList;
    const QVariantMap map = decodeDictionary(bytes);
    // The private default constructor takes no number from the counter, so reading a peer's
    // requests does not disturb this program's own numbering.
    MigrationRequest request;
    const QString action = requiredText(map, QStringLiteral("action"));
    const std::optional<Action> known = actionFromText(action);
    // Without this test an unknown action would have no value to assign; it is refused before the
    // other fields are read.
    if (!known)
        throw DecodingError(QStringLiteral("action"), QStringLiteral("Cannot initialize Action from invalid String value ") + action);
    request.m_action = *known;
    request.m_client = requiredUuid(map, QStringLiteral("client"));
    request.m_snapshot = optionalUuid(map, QStringLiteral("snapshot"));
    request.m_index = requiredInteger(map, QStringLiteral("index"));
    request.m_offset = requiredInteger(map, QStringLiteral("offset"));
    request.m_receivedBytes = optionalInteger(map, QStringLiteral("receivedBytes"));
    request.m_completedFiles = optionalInteger(map, QStringLiteral("completedFiles"));
    request.m_transferAttempt = optionalUuid(map, QStringLiteral("transferAttempt"));
    request.m_nonce = requiredUuid(map, QStringLiteral("nonce"));
    request.m_sequence = requiredInteger(map, QStringLiteral("sequence"));
    return request;
}

} // namespace kivora
