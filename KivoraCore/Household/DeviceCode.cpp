/*
 * Splits a pasted device code at its first two dots and checks each part. Each refusal of a part
 * ends in failIncomplete, so the person sees one sentence whatever was wrong.
 */
#include "KivoraCore/Household/DeviceCode.h"

#include "KivoraCore/Foundation/JsonCoding.h"
#include "KivoraCore/Foundation/KivoraError.h"

namespace kivora {

namespace {

[[noreturn]] void failIncomplete()
{
    throw PairingFailure(QStringLiteral("请从电脑的「家庭配对」复制完整的本机设备码。"));
}

// Replaces the decoding error, which is worded for JSON, with that sentence.
QUuid readInstallation(const QString &text)
{
    try {
        // The hyphenated form in either case, as everywhere else a UUID is read.
        return JsonCoding<QUuid>::decode(QJsonValue(text), {});
    } catch (const DecodingError &) {
        failIncomplete();
    }
}

} // namespace

DeviceCode parseDeviceCode(const QString &text)
{
    const QString code = text.trimmed();
    const qsizetype firstDot = code.indexOf(u'.');
    // Later dots belong to the account: in "KV2.<36-character id>.a.b" the dots used are at 3 and
    // 40, and the account is "a.b".
    const qsizetype secondDot = firstDot < 0 ? -1 : code.indexOf(u'.', firstDot + 1);
    if (secondDot < 0)
        failIncomplete();
    // Compared with case, so "kv2" is refused.
    if (QStringView(code).left(firstDot) != u"KV2")
        failIncomplete();
    const QUuid installation = readInstallation(code.mid(firstDot + 1, secondDot - firstDot - 1));
    const QString account = code.mid(secondDot + 1);
    if (account.isEmpty())
        failIncomplete();
    return {installation, account};
}

} // namespace kivora
