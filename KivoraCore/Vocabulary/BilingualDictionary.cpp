#include "KivoraCore/Vocabulary/BilingualDictionary.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>

namespace kivora::BilingualDictionary {

namespace {

const QRegularExpression &dictionaryLineEnd()
{
    static const QRegularExpression pattern(QStringLiteral("\r\n|[\n\r\v\f\\x{0085}\\x{2028}\\x{2029}]"));
    return pattern;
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
    for (QStringView sense : line.mid(firstSlash).split(u'/', Qt::SkipEmptyParts)) {
        if (sense.startsWith(u"CL:"))
            continue;
        const QString text = sense.toString();
        index.chineseIndex[traditional].append(text);
        if (simplified != traditional)
            index.chineseIndex[simplified].append(text);
        const QString lower = text.toLower();
        index.englishIndex[lower].append(simplified);
        if (lower.startsWith(u"to "))
            index.englishIndex[lower.mid(3)].append(simplified);
    }
}

} // namespace

QString resourcePath()
{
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
    for (QStringView line : QStringView(text).split(dictionaryLineEnd(), Qt::SkipEmptyParts)) {
        if (!line.startsWith(u'#'))
            indexLine(line, index);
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
