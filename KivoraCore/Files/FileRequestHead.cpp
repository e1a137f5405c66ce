/*
 * Turns the raw bytes of a request head into a split request line and a lookup of header values.
 * The length is checked before decoding and the decoding before splitting, so nothing is parsed
 * from refused input. Names are lowered when stored, and a lookup compares the name exactly as
 * given.
 */
#include "KivoraCore/Files/FileRequestHead.h"

#include "KivoraCore/Foundation/KivoraError.h"

#include <QStringDecoder>

namespace kivora {

namespace {

QString withoutSpacesAndTabs(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    const auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (start < end && blank(text.at(start)))
        ++start;
    while (end > start && blank(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

} // namespace

FileRequestHead FileRequestHead::parse(const QByteArray &head)
{
    const PairingFailure tooLarge(QStringLiteral("请求头过大。"));
    if (head.size() > longestHead)
        throw tooLarge;
    // Stateless makes a character cut off at the end count as an error instead of being held back
    // for a further call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(head);
    if (decoder.hasError())
        throw tooLarge;

    FileRequestHead parsed;
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    parsed.requestLine = lines.value(0).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        // The name needs at least one character, and the line something after its colon.
        const qsizetype colon = line.indexOf(QLatin1Char(':'), 1);
        // "X: 1" has its colon at 1 and stores "x" with "1"; ":1" and "X:" are skipped without
        // failing the request.
        if (colon < 0 || colon + 1 >= line.size())
            continue;
        parsed.headers.insert(line.left(colon).toLower(), withoutSpacesAndTabs(line.mid(colon + 1)));
    }
    return parsed;
}

std::optional<QString> FileRequestHead::header(const QString &lowerCaseName) const
{
    const auto found = headers.constFind(lowerCaseName);
    if (found == headers.constEnd())
        return std::nullopt;
    return *found;
}

} // namespace kivora
