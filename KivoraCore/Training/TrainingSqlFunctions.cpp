#include "KivoraCore/Training/TrainingSqlFunctions.h"

#include "KivoraCore/Database/Database.h"
#include "KivoraCore/Wallet/StoredBytes.h"
#include "KivoraPlatform/Crypto/HmacSha256Signer.h"

#include <memory>

namespace kivora::TrainingSqlFunctions {

QByteArray walletSignature(Crypto::HmacSha256Signer *signer, const SqlValue &value)
{
    // An empty QByteArray reaches SQLite as a zero-length blob, not as NULL.
    if (!signer)
        return {};
    const std::optional<QByteArray> bytes = storedBytes(value);
    return bytes ? signer->sign(*bytes) : QByteArray();
}

void install(Database &database, bool familyRequired, const std::optional<QByteArray> &signingKey)
{
    database.createFunction(QStringLiteral("familyRequired"), 0, Deterministic::Yes,
                            [familyRequired](const std::vector<SqlValue> &) { return SqlValue(familyRequired); });
    // The connection's statements run one at a time, so they can share one signer.
    std::shared_ptr<Crypto::HmacSha256Signer> signer;
    if (signingKey)
        signer = std::make_shared<Crypto::HmacSha256Signer>(*signingKey);
    database.createFunction(QStringLiteral("walletSignature"), 1, Deterministic::Yes,
                            [signer](const std::vector<SqlValue> &arguments) {
                                return SqlValue(walletSignature(signer.get(), arguments.at(0)));
                            });
}

} // namespace kivora::TrainingSqlFunctions
