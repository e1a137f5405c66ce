#include "KivoraCore/Wallet/LedgerCheckpoint.h"

#include "KivoraCore/Database/Database.h"
#include "KivoraCore/Foundation/JsonError.h"
#include "KivoraCore/Wallet/RewardState.h"
#include "KivoraCore/Wallet/WalletSchema.h"
#include "KivoraPlatform/Crypto/Crypto.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtEndian>

#include <cstring>

namespace kivora::LedgerCheckpoint {

namespace {

constexpr qsizetype checkpointHashBlock = 64 * 1024;

struct StoredCheckpoint {
    qint64 rowid = 0;
    LedgerSeal::Digest digest;
    QByteArray content;
    QByteArray signature;
};

/// What the signature covers: the owner (length first), the last row, the digest and the
/// content hash. Its text starts with what no row's JSON data and no other code's input
/// starts with.
QByteArray checkpointForm(qint64 rowid, const LedgerSeal::Digest &digest, const QByteArray &content,
                      const std::optional<QString> &owner)
{
    QByteArray form = QByteArrayLiteral("rewardEvent.checkpoint:");
    if (owner) {
        const QByteArray name = owner->toUtf8();
        form = QByteArrayLiteral("rewardEvent.checkpoint@") + QByteArray::number(name.size()) + ':' + name + ':';
    }
    return form + QByteArray::number(rowid) + ':' + QByteArray::number(digest.count) + ':' + digest.codes + content;
}

std::optional<StoredCheckpoint> parsedCheckpoint(const QByteArray &json)
{
    const QJsonObject object = QJsonDocument::fromJson(json).object();
    const QJsonValue rowid = object.value(QStringLiteral("rowid"));
    const QJsonValue count = object.value(QStringLiteral("count"));
    const QJsonValue codes = object.value(QStringLiteral("digest"));
    const QJsonValue content = object.value(QStringLiteral("content"));
    const QJsonValue signature = object.value(QStringLiteral("signature"));
    if (!rowid.isString() || !count.isDouble() || !codes.isString() || !content.isString() || !signature.isString())
        return std::nullopt;
    bool isNumber = false;
    StoredCheckpoint checkpoint{rowid.toString().toLongLong(&isNumber),
                                {count.toInteger(), QByteArray::fromBase64(codes.toString().toLatin1())},
                                QByteArray::fromBase64(content.toString().toLatin1()),
                                QByteArray::fromBase64(signature.toString().toLatin1())};
    if (!isNumber || checkpoint.digest.count <= 0 || checkpoint.digest.codes.size() != LedgerSeal::Digest().codes.size()
        || checkpoint.content.size() != Crypto::sha256Length)
        return std::nullopt;
    return checkpoint;
}

/// The stored checkpoint when its signature holds for this ledger's owner and key.
std::optional<StoredCheckpoint> verifiedCheckpoint(Database &database)
{
    std::optional<QByteArray> json;
    try {
        json = RewardState::readData(stateKey, database);
    } catch (const DecodingError &) {
        return std::nullopt; // a value of the wrong kind vouches for nothing
    }
    const std::optional<StoredCheckpoint> checkpoint = json ? parsedCheckpoint(*json) : std::nullopt;
    if (!checkpoint)
        return std::nullopt;
    const std::optional<QString> owner = WalletSchema::ledgerOwner(database);
    const QByteArray expected = database.fetchScalar<QByteArray>(
        QStringLiteral("SELECT walletSignature(?)"),
        {checkpointForm(checkpoint->rowid, checkpoint->digest, checkpoint->content, owner)});
    if (expected.isEmpty() || !Crypto::constantTimeEquals(expected, checkpoint->signature))
        return std::nullopt;
    return checkpoint;
}

void appendCheckpointNumber(std::string &out, quint64 number)
{
    char bytes[8];
    qToLittleEndian(number, bytes);
    out.append(bytes, sizeof bytes);
}

/// One column's value with its kind first and, for text and bytes, its length.
void appendCheckpointValue(std::string &out, const RowView::Cell &cell)
{
    using Type = SqlValue::Type;
    out.push_back(char(cell.type));
    switch (cell.type) {
    case Type::Null:
        break;
    case Type::Integer:
        appendCheckpointNumber(out, quint64(cell.integer));
        break;
    case Type::Real: {
        quint64 bits = 0;
        std::memcpy(&bits, &cell.real, sizeof bits);
        appendCheckpointNumber(out, bits);
        break;
    }
    case Type::Text:
    case Type::Blob:
        appendCheckpointNumber(out, quint64(cell.bytes.size()));
        out.append(cell.bytes.data(), cell.bytes.size());
        break;
    }
}

} // namespace

Scan::Scan() : m_content(std::make_unique<Crypto::Sha256Hasher>())
{
    m_pending.reserve(checkpointHashBlock + 1024);
}
Scan::~Scan() = default;
Scan::Scan(Scan &&) noexcept = default;
Scan &Scan::operator=(Scan &&) noexcept = default;

void Scan::add(std::span<const RowView::Cell, 5> row)
{
    m_last = row[0].integer;
    appendCheckpointNumber(m_pending, quint64(*m_last));
    for (const RowView::Cell &value : row.subspan<1>())
        appendCheckpointValue(m_pending, value);
    if (qsizetype(m_pending.size()) >= checkpointHashBlock)
        flush();
}

void Scan::flush()
{
    m_content->addData(m_pending.data(), qsizetype(m_pending.size()));
    m_pending.clear();
}

void Scan::store(const LedgerSeal::Digest &wholeDigest, Database &database)
{
    if (!m_last || m_last == m_start)
        return;
    flush();
    const QByteArray content = m_content->digestSoFar();
    const std::optional<QString> owner = WalletSchema::ledgerOwner(database);
    const QByteArray signature = database.fetchScalar<QByteArray>(
        QStringLiteral("SELECT walletSignature(?)"), {checkpointForm(*m_last, wholeDigest, content, owner)});
    if (signature.isEmpty())
        return; // no ledger key: nothing is vouched for
    // The last row as text: a JSON number would not keep every 64-bit rowid.
    const QJsonObject object{{QStringLiteral("rowid"), QString::number(*m_last)},
                             {QStringLiteral("count"), wholeDigest.count},
                             {QStringLiteral("digest"), QString::fromLatin1(wholeDigest.codes.toBase64())},
                             {QStringLiteral("content"), QString::fromLatin1(content.toBase64())},
                             {QStringLiteral("signature"), QString::fromLatin1(signature.toBase64())}};
    RewardState::writeData(QJsonDocument(object).toJson(QJsonDocument::Compact), stateKey, database);
}

Scan resume(Database &database)
{
    const std::optional<StoredCheckpoint> checkpoint = verifiedCheckpoint(database);
    if (!checkpoint)
        return {};
    Scan scan;
    qint64 rows = 0;
    bool inOrder = true;
    // The covered rows are read through an aggregate: their values are only hashed, and
    // the rows come in rowid order from the table's own b-tree, which is checked.
    database.visitRows(QStringLiteral("rowid, id, day, data, signature"), QStringLiteral("rewardEvent WHERE rowid<=?"),
                       {checkpoint->rowid}, [&](std::span<const RowView::Cell> row) {
                           const RowView::Cell &rowid = row[0];
                           if (rowid.type != SqlValue::Type::Integer || (scan.m_last && rowid.integer <= *scan.m_last))
                               inOrder = false;
                           scan.add(row.first<5>());
                           ++rows;
                       });
    scan.flush();
    if (!inOrder || rows != checkpoint->digest.count || scan.m_last != checkpoint->rowid
        || !Crypto::constantTimeEquals(scan.m_content->digestSoFar(), checkpoint->content))
        return {};
    scan.m_start = checkpoint->rowid;
    scan.m_digest = checkpoint->digest;
    return scan;
}

} // namespace kivora::LedgerCheckpoint
