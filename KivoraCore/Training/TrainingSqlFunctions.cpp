#include "KivoraCore/Training/TrainingSqlFunctions.h"

#include "KivoraCore/Database/Database.h"
#include "KivoraCore/Wallet/LedgerSigner.h"
#include "KivoraPlatform/Crypto/HmacSha256Signer.h"

#include <algorithm>
#include <memory>

namespace kivora::TrainingSqlFunctions {

QByteArray walletSignature(Crypto::HmacSha256Signer *signer, SqlValue::Type type, QByteArrayView bytes)
{
    // An empty QByteArray reaches SQLite as a zero-length blob, not as NULL.
    if (!signer)
        return {};
    switch (type) {
    case SqlValue::Type::Blob:
        return signer->sign(bytes.data(), bytes.size());
    case SqlValue::Type::Text:
        // A text is signed as the UTF-8 of the string it reads as (see storedBytes), which
        // for ASCII are its own bytes.
        if (std::all_of(bytes.begin(), bytes.end(), [](char byte) { return static_cast<unsigned char>(byte) < 0x80; }))
            return signer->sign(bytes.data(), bytes.size());
        return signer->sign(QString::fromUtf8(bytes).toUtf8());
    default:
        return {};
    }
}

void install(Database &database, bool familyRequired, const std::optional<QByteArray> &signingKey,
             const std::optional<LedgerBinding> &binding)
{
    const SqlValue owner = binding ? SqlValue(binding->owner) : SqlValue();
    const bool recorded = binding && binding->recorded;
    database.createFunction(QStringLiteral("ledgerOwner"), 0, Deterministic::Yes,
                            [owner](const std::vector<SqlValue> &) { return owner; });
    database.createFunction(QStringLiteral("ledgerRecorded"), 0, Deterministic::Yes,
                            [recorded](const std::vector<SqlValue> &) { return SqlValue(recorded); });
    database.createFunction(QStringLiteral("familyRequired"), 0, Deterministic::Yes,
                            [familyRequired](const std::vector<SqlValue> &) { return SqlValue(familyRequired); });
    // The connection's statements run one at a time, so they can share one signer.
    std::shared_ptr<Crypto::HmacSha256Signer> signer;
    if (signingKey)
        signer = std::make_shared<Crypto::HmacSha256Signer>(*signingKey);
    database.attached<LedgerSigner>().signer = signer;
    database.createBytesFunction(
        QStringLiteral("walletSignature"), Deterministic::Yes,
        [signer](SqlValue::Type type, QByteArrayView bytes) { return walletSignature(signer.get(), type, bytes); },
        CalledFromSchema::Refused);
}

} // namespace kivora::TrainingSqlFunctions
