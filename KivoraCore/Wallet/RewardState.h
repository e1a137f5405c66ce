#pragma once

#include "KivoraCore/Database/Database.h"
#include "KivoraCore/Foundation/JsonCoding.h"
#include "KivoraCore/Foundation/JsonSerialization.h"
#include "KivoraCore/Wallet/AppliedRewards.h"
#include "KivoraCore/Wallet/GameRewardResult.h"
#include "KivoraCore/Wallet/LearningRewardEdit.h"
#include "KivoraCore/Wallet/RewardCatalog.h"

#include <QByteArray>
#include <QLatin1String>
#include <QString>

#include <optional>

/// The key/value table rewardState of a training database: one JSON value under each text
/// key, written with the default coder (scalars as bare fragments: true, 12, "text").
///
/// Every operation runs inside the caller's transaction on `database` and opens none of its
/// own. Readers give nothing for a missing key and throw DecodingError for a stored value
/// that does not decode as the expected type (it is never taken as missing). Writers
/// replace the key's row and throw encoding and database errors.
namespace kivora::RewardState {

namespace Key {
inline constexpr QLatin1String policy{"policy"};
inline constexpr QLatin1String catalog{"catalog"};
inline constexpr QLatin1String learningEdit{"learningEdit"};
inline constexpr QLatin1String restoredCatalogBase{"restoredCatalogBase"};
inline constexpr QLatin1String localWalletDamaged{"localWalletDamaged"};
inline constexpr QLatin1String wish{"wish"};
inline constexpr QLatin1String clock{"clock"};
/// The family day on which learning awards are frozen after a clock anomaly.
inline constexpr QLatin1String clockFrozen{"clockFrozen"};
inline constexpr QLatin1String letterRainBestPrefix{"letterRain.best."};
inline constexpr QLatin1String letterRainResultPrefix{"letterRain.result."};
} // namespace Key

/// The stored JSON bytes of `key`, or nothing: a blob as it is, a text (as the sqlite3 tool
/// stores it) as its UTF-8 bytes. A value of any other kind throws DecodingError.
std::optional<QByteArray> readData(const QString &key, Database &database);
/// Stores the JSON bytes under `key`, replacing any earlier value. A key of the parent's
/// rule state is sealed anew with it (RuleSeal::change).
void writeData(const QByteArray &json, const QString &key, Database &database);
/// Removes `key`; a key of the rule state is sealed anew as well.
void remove(const QString &key, Database &database);

template <class T>
std::optional<T> read(const QString &key, Database &database)
{
    const std::optional<QByteArray> data = readData(key, database);
    if (!data)
        return std::nullopt;
    return Json::decode<T>(Json::parse(*data));
}

template <class T>
void write(const T &value, const QString &key, Database &database)
{
    writeData(Json::serialize(Json::encode(value)), key, database);
}

// Values that pay when the child goes on with them (a saved puzzle) are sealed with the
// ledger key (RecordSeal): only the program writes a value its seal vouches for.

/// Stores the JSON bytes under `key` with their seal.
void writeSealedData(const QByteArray &json, const QString &key, Database &database);
/// The stored JSON bytes of `key`, or nothing; throws DecodingError for a value whose seal
/// does not vouch for it, as readData does for one that is not JSON.
std::optional<QByteArray> readSealedData(const QString &key, Database &database);

template <class T>
std::optional<T> readSealed(const QString &key, Database &database)
{
    const std::optional<QByteArray> data = readSealedData(key, database);
    if (!data)
        return std::nullopt;
    return Json::decode<T>(Json::parse(*data));
}

template <class T>
void writeSealed(const T &value, const QString &key, Database &database)
{
    writeSealedData(Json::serialize(Json::encode(value)), key, database);
}

std::optional<AppliedRewards> readAppliedRewards(const QString &key, Database &database);
std::optional<RewardCatalog> readRewardCatalog(const QString &key, Database &database);
std::optional<LearningRewardEdit> readLearningRewardEdit(const QString &key, Database &database);
/// The stored Boolean of a flag such as "localWalletDamaged"; callers act only on true.
std::optional<bool> contains(const QString &key, Database &database);
std::optional<QString> readString(const QString &key, Database &database);
std::optional<qint64> readInt(const QString &key, Database &database);
std::optional<GameRewardResult> readLetterRainBest(const QString &key, Database &database);

void writeString(const QString &value, const QString &key, Database &database);
void writeLetterRainBest(qint64 value, const QString &key, Database &database);
void writeLetterRainResult(const GameRewardResult &value, const QString &key, Database &database);
void markLocalWalletDamaged(bool flag, const QString &key, Database &database);
void writeCatalog(const RewardCatalog &value, const QString &key, Database &database);
void writeLearningEdit(const LearningRewardEdit &value, const QString &key, Database &database);

/// Whether "localWalletDamaged" holds true.
bool isLocalWalletDamaged(Database &database);

} // namespace kivora::RewardState
