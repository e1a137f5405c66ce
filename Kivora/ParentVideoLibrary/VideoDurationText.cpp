/*
 * Reads a typed duration as seconds. An empty text is no value, and a text that is not one
 * complete number throws.
 */
#include "Kivora/ParentVideoLibrary/VideoDurationText.h"

#include "KivoraCore/Foundation/KivoraError.h"

#include <QByteArray>

#include <clocale>
#include <cstdlib>
#include <locale.h>

namespace kivora {

namespace {

locale_t cLocale()
{
    // Made on the first call and kept for the rest of the run, so later calls share it.
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return locale;
}

// The text must not be empty, since front() needs a character; the caller has returned by then.
bool startsWithSpace(const QByteArray &text)
{
    switch (text.front()) {
    case ' ':
    case '\t':
    case '\n':
    case '\v':
    case '\f':
    case '\r':
    case '\0':
        return true;
    default:
        return false;
    }
}

} // namespace

std::optional<double> parseVideoSeconds(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    const QByteArray bytes = text.toUtf8();
    // The program's own locale may use a comma for the decimal mark: the field never does.
    char *end = nullptr;
    const double value = strtod_l(bytes.constData(), &end, cLocale());
    // strtod_l skips leading white space, so " 12" needs its own test; "12s" stops at the "s",
    // short of the end.
    if (startsWithSpace(bytes) || end == bytes.constData() || end != bytes.constData() + bytes.size())
        throw PairingFailure(QStringLiteral("请用秒数填写时长。"));
    return value;
}

} // namespace kivora
