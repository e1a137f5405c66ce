#include "KivoraCore/Training/TrainingSqlFunctions.h"

#include "KivoraCore/Database/Database.h"
#include "KivoraCore/Wallet/StoredBytes.h"
#include "KivoraPlatform/Crypto/Crypto.h"

namespace kivora::TrainingSqlFunctions {

QByteArray walletSignature(const std::optional<QByteArray> &signingKey, const SqlValue &value)
{
    // An empty QByteArray reaches SQLite as a zero-length blob, not as NULL.
    if (!signingKey)
        return {};
    const std::optional<QByteArray> bytes = storedBytes(value);
    return bytes ? Crypto::hmacSha256(*signingKey, *bytes) : QByteArray();
}

void install(Database &database, bool familyRequired, const std::optional<QByteArray> &signingKey)
{
    database.createFunction(QStringLiteral("familyRequired"), 0, Deterministic::Yes,
                            [familyRequired](const std::vector<SqlValue> &) { return SqlValue(familyRequired); });
    database.createFunction(QStringLiteral("walletSignature"), 1, Deterministic::Yes,
                            [signingKey](const std::vector<SqlValue> &arguments) {
                                return SqlValue(walletSignature(signingKey, arguments.at(0)));
                            });
}

} // namespace kivora::TrainingSqlFunctions
