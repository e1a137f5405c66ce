#pragma once

#include "KivoraAI/Records/ProviderFormat.h"
#include "KivoraCore/Foundation/UuidText.h"

#include <QJsonValue>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <optional>

namespace kivora {

/// One AI service a parent configured: its wire format, base address, model, monthly budget
/// with two prices per million tokens, and the keychain item that holds its key (if any).
/// A plain value; every operation here is pure.
struct AIConnection {
    QUuid id = QUuid::createUuid();
    QString name;
    ProviderFormat format = ProviderFormat::chat;
    /// As the parent typed it, surrounding white space included.
    QString address;
    QString model;
    /// Per calendar month, in the currency of the prices; 0 means no limit.
    double budget = 0;
    double inputRate = 0;
    double outputRate = 0;
    std::optional<QUuid> credential;

    /// A new connection started from `preset`, named after it.
    static AIConnection fromPreset(ProviderPreset preset);

    /// The normalised https base address (path without trailing "/" and without the
    /// format's endpoint suffix), or nothing when the address is not acceptable.
    std::optional<QUrl> baseURL() const;
    /// The base address with "chat/completions" or "messages" appended.
    std::optional<QUrl> endpoint() const;
    /// A chat connection on the official DeepSeek host, port 443, base path "", "/" or "/v1".
    bool isOfficialDeepSeek() const;
    /// "<ID>|<endpoint>|<format>": the service this connection reaches.
    QString routeKey() const;
    /// Throws PairingFailure with one of the two sentences of a bad connection.
    void validate() const;

    static AIConnection fromJson(const QJsonValue &value);
    QJsonValue toJson() const;

    bool operator==(const AIConnection &) const = default;
};

} // namespace kivora
