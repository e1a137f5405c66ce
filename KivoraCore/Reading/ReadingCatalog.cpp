#include "KivoraCore/Reading/ReadingCatalog.h"

#include "KivoraCore/Foundation/JsonCoding.h"
#include "KivoraCore/Foundation/JsonSerialization.h"
#include "KivoraCore/Foundation/KivoraError.h"

#include <QFile>

#include <exception>
#include <variant>

namespace kivora::ReadingCatalog {

namespace {

using CatalogOutcome = std::variant<QList<ReadingWork>, std::exception_ptr>;

const CatalogOutcome &processCatalog()
{
    // A function-local static: exactly one load runs, concurrent first readers wait for it.
    static const CatalogOutcome outcome = []() -> CatalogOutcome {
        try {
            return load(resourcePath());
        } catch (...) {
            return std::current_exception();
        }
    }();
    return outcome;
}

} // namespace

QString resourcePath()
{
    return QStringLiteral(":/kivora/reading/works.json");
}

const QList<ReadingWork> &works()
{
    const CatalogOutcome &outcome = processCatalog();
    if (const auto *failure = std::get_if<std::exception_ptr>(&outcome))
        std::rethrow_exception(*failure);
    return std::get<QList<ReadingWork>>(outcome);
}

QList<ReadingWork> worksOrNone()
{
    const CatalogOutcome &outcome = processCatalog();
    const auto *loaded = std::get_if<QList<ReadingWork>>(&outcome);
    return loaded ? *loaded : QList<ReadingWork>();
}

QList<ReadingWork> load(const QString &path)
{
    QFile file(path);
    if (!file.exists())
        throw PairingFailure(QStringLiteral("找不到已审核阅读内容包。"));
    if (!file.open(QIODevice::ReadOnly))
        throw KivoraError(file.errorString());
    const QList<ReadingWork> decoded = Json::decode<QList<ReadingWork>>(Json::parse(file.readAll()));
    if (validate(decoded).size() < decoded.size())
        throw PairingFailure(QStringLiteral("正式内容包缺少审核记录。"));
    return decoded;
}

} // namespace kivora::ReadingCatalog
