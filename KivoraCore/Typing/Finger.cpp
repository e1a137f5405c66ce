/*
 * Answers questions about the ten fingers from one constant table whose row order is the finger's
 * raw value. Lookups by finger index straight into it, while the search by key splits each row's
 * key string and compares the pieces, so table rows and enum cases have to change together.
 */
#include "KivoraCore/Typing/Finger.h"

#include "KivoraCore/Typing/TypingKeys.h"

namespace kivora {

namespace {

struct FingerData {
    const char16_t *name;
    const char16_t *homeKey;
    const char16_t *keys; // one character per key
};

// Indexed by raw value. The space belongs to the right thumb alone.
constexpr std::array<FingerData, Finger::caseCount> fingerTable{{
    {u"左手小指", u"a", u"qaz"},
    {u"左手无名指", u"s", u"wsx"},
    {u"左手中指", u"d", u"edc"},
    {u"左手食指", u"f", u"rfvtgb"},
    {u"左手拇指", u" ", u""},
    {u"右手拇指", u" ", u" "},
    {u"右手食指", u"j", u"yhnujm"},
    {u"右手中指", u"k", u"ik"},
    {u"右手无名指", u"l", u"ol"},
    {u"右手小指", u";", u"p;"},
}};

const FingerData &dataOf(Finger finger)
{
    return fingerTable[static_cast<std::size_t>(finger.rawValue())];
}

} // namespace

std::optional<Finger> Finger::fromRawValue(int rawValue)
{
    if (rawValue < 0 || rawValue >= caseCount)
        return std::nullopt;
    return Finger(static_cast<Case>(rawValue));
}

std::optional<Finger> Finger::forKey(const QString &key)
{
    // The first match wins, so a key listed in two rows would go to the lower raw value. For "r",
    // fingers 0 to 2 give no match and finger 3 matches on its first key.
    for (const Finger finger : allCases()) {
        for (const QString &candidate : finger.keys()) {
            if (TypingKeys::same(candidate, key))
                return finger;
        }
    }
    return std::nullopt;
}

QString Finger::name() const
{
    return QString::fromUtf16(dataOf(*this).name);
}

QString Finger::homeKey() const
{
    return QString::fromUtf16(dataOf(*this).homeKey);
}

QStringList Finger::keys() const
{
    return TypingKeys::split(QString::fromUtf16(dataOf(*this).keys));
}

} // namespace kivora
