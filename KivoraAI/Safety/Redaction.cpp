/*
 * Runs a text through four patterns in turn and puts one fixed marker in place of each match; the
 * nickname is swapped for a placeholder before that.
 */
#include "KivoraAI/Safety/Redaction.h"

#include <QRegularExpression>

#include <array>

namespace kivora::Redaction {

namespace {

// \d, \s and \S stand for every Unicode digit and space, as in ICU's syntax.
QRegularExpression redactionPattern(const QString &pattern)
{
    return QRegularExpression(pattern, QRegularExpression::UseUnicodePropertiesOption);
}

} // namespace

QString redacted(const QString &text)
{
    // Compiled once, at the first call. The number pattern needs at least eight characters:
    // "1234567" stays, "12345678" is replaced.
    static const std::array<QRegularExpression, 4> patterns{
        redactionPattern(QStringLiteral(R"((?i)[A-Z0-9._%+-]+@[A-Z0-9.-]+\.[A-Z]{2,})")),
        redactionPattern(QStringLiteral(R"((?i)(https?://|www\.)\S+)")),
        redactionPattern(QStringLiteral(R"([+\d][\d ()-]{6,}\d)")),
        redactionPattern(QStringLiteral(u"[^，。！？\\s]{1,18}(?:路|街|巷|小区|大厦)\\s*\\d+(?:号|栋|室)?")),
    };
    const QString hidden = QString::fromUtf16(hiddenText);
    QString result = text;
    for (const QRegularExpression &pattern : patterns)
        result.replace(pattern, hidden);
    return result;
}

QString withoutPersonalDetails(const QString &text, const QString &nickname)
{
    QString result = text;
    // Replacing an empty string would insert the placeholder between all characters.
    if (!nickname.isEmpty())
        result.replace(nickname, QString::fromUtf16(placeholderName));
    return redacted(result);
}

} // namespace kivora::Redaction
