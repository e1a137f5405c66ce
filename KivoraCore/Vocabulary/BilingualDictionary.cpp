#include "KivoraCore/Vocabulary/BilingualDictionary.h"

#include <QFile>
#include <QSet>
#include <QStringDecoder>

// The dictionary's resource is an object of its own in the KivoraCore library (rcc's big
// resources): naming its registration here links it into every program that reads it.
// Q_INIT_RESOURCE declares the registration function, so it stays outside any namespace.
static void registerBilingualDictionaryResource()
{
    Q_INIT_RESOURCE(bilingual_dictionary);
}

namespace kivora::BilingualDictionary {

namespace {

/// Whether `c` ends a line: line feed, carriage return, vertical tab, form feed, next line,
/// line separator or paragraph separator (a carriage return before a line feed ends one
/// line with the pair, and the empty piece between them is dropped like any empty line).
bool isDictionaryLineEnd(char16_t c)
{
    return c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f' || c == 0x0085 || c == 0x2028 || c == 0x2029;
}

/// The next run of non-space characters from `position`, which moves past it.
QStringView nextField(QStringView line, qsizetype &position)
{
    while (position < line.size() && line[position] == u' ')
        ++position;
    const qsizetype start = position;
    while (position < line.size() && line[position] != u' ')
        ++position;
    return line.mid(start, position - start);
}

void indexLine(QStringView line, Index &index)
{
    qsizetype position = 0;
    const QString traditional = nextField(line, position).toString();
    const QString simplified = nextField(line, position).toString();
    while (position < line.size() && line[position] == u' ')
        ++position;
    if (traditional.isEmpty() || simplified.isEmpty() || position >= line.size())
        return;
    const qsizetype firstSlash = line.indexOf(u'/', position);
    if (firstSlash < 0)
        return;
    QStringList senses;
    for (QStringView sense : line.mid(firstSlash).split(u'/', Qt::SkipEmptyParts)) {
        if (sense.startsWith(u"CL:"))
            continue;
        const QString text = sense.toString();
        senses.append(text);
        const QString lower = text.toLower();
        index.englishIndex[lower].append(simplified);
        if (lower.startsWith(u"to "))
            index.englishIndex[lower.mid(3)].append(simplified);
    }
    // A line of classifier notes only adds nothing; each headword gets the line's senses in
    // one step.
    if (senses.isEmpty())
        return;
    index.chineseIndex[traditional].append(senses);
    if (simplified != traditional)
        index.chineseIndex[simplified].append(senses);
}

} // namespace

QString resourcePath()
{
    static const bool registered = (registerBilingualDictionaryResource(), true);
    Q_UNUSED(registered);
    return QStringLiteral(":/kivora/Dictionary/cedict.txt");
}

Index loadIndex(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8(file.readAll());
    if (utf8.hasError())
        return {};
    Index index;
    // About as many keys as the shipped text has (some 200,000 headwords, 170,000 senses):
    // building then never rehashes.
    index.chineseIndex.reserve(text.size() / 40);
    index.englishIndex.reserve(text.size() / 50);
    const QStringView all(text);
    qsizetype start = 0;
    for (qsizetype position = 0; position <= all.size(); ++position) {
        if (position < all.size() && !isDictionaryLineEnd(all[position].unicode()))
            continue;
        const QStringView line = all.mid(start, position - start);
        if (!line.isEmpty() && !line.startsWith(u'#'))
            indexLine(line, index);
        start = position + 1;
    }
    return index;
}

QStringList translations(const QString &term)
{
    static const Index index = loadIndex();
    return translations(index, term);
}

QStringList translations(const Index &index, const QString &term)
{
    const QString trimmed = term.trimmed();
    auto found = index.chineseIndex.constFind(trimmed);
    if (found == index.chineseIndex.cend()) {
        found = index.englishIndex.constFind(trimmed.toLower());
        if (found == index.englishIndex.cend())
            return {};
    }
    QStringList kept;
    QSet<QString> seen;
    for (const QString &candidate : *found) {
        if (!seen.contains(candidate)) {
            seen.insert(candidate);
            kept.append(candidate);
        }
    }
    return kept;
}

} // namespace kivora::BilingualDictionary
