/*
 * Works out where a connection's requests go from the address a parent typed, and checks,
 * identifies and stores the connection. baseURL() is the one place that parses the address:
 * endpoint(), isOfficialDeepSeek() and validate() build on its result and routeKey() on
 * endpoint(), so a change in what it accepts reaches them all. Nothing is cached; each call parses
 * the address again. fromJson() does not call validate(), so a loaded connection may still have an
 * unusable address or unusable prices.
 */
#include "KivoraAI/Records/AIConnection.h"

#include "KivoraCore/Foundation/Json.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Foundation/UuidText.h"

#include <cmath>

namespace kivora {

namespace {

// Without a leading slash; the callers put one in front.
QString connectionEndpointComponent(ProviderFormat format)
{
    return format == ProviderFormat::chat ? QStringLiteral("chat/completions") : QStringLiteral("messages");
}

QString presetAddress(ProviderPreset preset)
{
    switch (preset) {
    case ProviderPreset::openAI:
        return QStringLiteral("https://") + QLatin1String(OfficialHost::openAI) + QStringLiteral("/v1");
    case ProviderPreset::deepSeek:
        return QStringLiteral("https://") + QLatin1String(OfficialHost::deepSeek);
    case ProviderPreset::anthropic:
        return QStringLiteral("https://") + QLatin1String(OfficialHost::anthropic) + QStringLiteral("/v1");
    case ProviderPreset::custom:
        // A custom connection starts with an empty address, which baseURL() refuses until one is
        // filled in.
        break;
    }
    return {};
}

// Every leading and trailing "/" removed, one put in front.
QString connectionPathWithOneSlash(const QString &path)
{
    qsizetype start = 0;
    qsizetype end = path.size();
    // "//v1/" leaves start at 2 and end at 4, giving "/v1". A path of slashes alone empties the
    // range and becomes "/".
    while (start < end && path[start] == u'/')
        ++start;
    while (end > start && path[end - 1] == u'/')
        --end;
    return u'/' + path.mid(start, end - start);
}

bool isPrice(double value)
{
    // NaN and the infinities fail isfinite(); zero passes, as it stands for "no limit" or an unset
    // price.
    return std::isfinite(value) && value >= 0;
}

} // namespace

QString rawValue(ProviderFormat format)
{
    // Read through the JSON encoding, so jsonRawValues() stays the one table of these names.
    // Changing an entry there also changes routeKey().
    return Json::encode(format).toString();
}

QString rawValue(ProviderPreset preset)
{
    switch (preset) {
    case ProviderPreset::openAI:
        return QStringLiteral("OpenAI");
    case ProviderPreset::deepSeek:
        return QStringLiteral("DeepSeek");
    case ProviderPreset::anthropic:
        return QStringLiteral("Anthropic");
    case ProviderPreset::custom:
        break;
    }
    return QStringLiteral("自定义");
}

AIConnection AIConnection::fromPreset(ProviderPreset preset)
{
    AIConnection connection;
    connection.name = rawValue(preset);
    // The model stays empty here, so validate() throws until one has been set.
    connection.format = preset == ProviderPreset::anthropic ? ProviderFormat::messages : ProviderFormat::chat;
    connection.address = presetAddress(preset);
    return connection;
}

std::optional<QUrl> AIConnection::baseURL() const
{
    QUrl url(address.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || url.scheme().toLower() != QLatin1String("https"))
        return std::nullopt;
    // An empty user, query or fragment ("https://host/v1?") is present all the same.
    if (!url.userName().isNull() || !url.password().isNull() || url.hasQuery() || url.hasFragment())
        return std::nullopt;
    // The encoded form keeps an escaped slash (%2F) distinct from a real separator while slashes
    // are trimmed.
    QString path = connectionPathWithOneSlash(url.path(QUrl::FullyEncoded));
    const QString suffix = u'/' + connectionEndpointComponent(format);
    // A full endpoint pasted as the address works too: "/v1/chat/completions" becomes "/v1", and
    // endpoint() appends the suffix again. Only the suffix of the current format is removed.
    if (path.endsWith(suffix))
        path.chop(suffix.size());
    // Otherwise endpoint() would produce "//messages" for a bare host.
    if (path == QLatin1String("/"))
        path.clear();
    url.setPath(path, QUrl::TolerantMode);
    return url;
}

std::optional<QUrl> AIConnection::endpoint() const
{
    std::optional<QUrl> url = baseURL();
    // The path is already encoded; tolerant mode reads its percent escapes as such instead of
    // encoding the "%" again.
    if (url)
        url->setPath(url->path(QUrl::FullyEncoded) + u'/' + connectionEndpointComponent(format), QUrl::TolerantMode);
    return url;
}

bool AIConnection::isOfficialDeepSeek() const
{
    const std::optional<QUrl> url = baseURL();
    if (!url || format != ProviderFormat::chat)
        return false;
    const QString path = url->path(QUrl::FullyEncoded);
    // port() is -1 when the address names none, which for https means 443.
    return url->host().toLower() == QLatin1String(OfficialHost::deepSeek) && (url->port() == -1 || url->port() == 443)
           && (path.isEmpty() || path == QLatin1String("/") || path == QLatin1String("/v1"));
}

QString AIConnection::routeKey() const
{
    const std::optional<QUrl> url = endpoint();
    // An unusable address leaves the middle part empty, so a key still results. Name, model and
    // prices do not enter it.
    return uuidText(id) + u'|' + (url ? url->toString(QUrl::FullyEncoded) : QString()) + u'|' + rawValue(format);
}

void AIConnection::validate() const
{
    static const QString incomplete = QStringLiteral("请填写配置名称、HTTPS 接口地址和模型。");
    static const QString badPrices = QStringLiteral("设置月预算时，请填写正数的输入和输出单价。");
    if (name.trimmed().isEmpty() || !baseURL() || model.trimmed().isEmpty())
        throw PairingFailure(incomplete);
    if (!isPrice(budget) || !isPrice(inputRate) || !isPrice(outputRate))
        throw PairingFailure(badPrices);
    // A budget of 20 with an input price of 0 fails here, while a budget of 0 accepts prices of 0.
    if (budget != 0 && (inputRate <= 0 || outputRate <= 0))
        throw PairingFailure(badPrices);
}

AIConnection AIConnection::fromJson(const QJsonValue &value)
{
    const Json::ObjectReader json(value);
    AIConnection connection;
    // Replaces the random id the new object was given, so the route key survives storing and
    // loading.
    connection.id = json.required<QUuid>("id");
    connection.name = json.required<QString>("name");
    connection.format = json.required<ProviderFormat>("format");
    connection.address = json.required<QString>("address");
    connection.model = json.required<QString>("model");
    connection.budget = json.required<double>("budget");
    connection.inputRate = json.required<double>("inputRate");
    connection.outputRate = json.required<double>("outputRate");
    connection.credential = json.optional<QUuid>("credential");
    return connection;
}

QJsonValue AIConnection::toJson() const
{
    // The keys must match those fromJson() reads.
    return Json::ObjectWriter()
        .set("id", id)
        .set("name", name)
        .set("format", format)
        .set("address", address)
        .set("model", model)
        .set("budget", budget)
        .set("inputRate", inputRate)
        .set("outputRate", outputRate)
        .setOptional("credential", credential)
        .object();
}

} // namespace kivora
