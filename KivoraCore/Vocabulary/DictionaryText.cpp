#include "KivoraCore/Vocabulary/DictionaryText.h"

#include <QFile>
#include <QStringDecoder>

namespace kivora {

namespace {

/// Whether `c` ends a line: line feed, carriage return, vertical tab, form feed, next line,
/// line separator or paragraph separator (a carriage return before a line feed ends one
/// line with the pair, and the empty piece between them is dropped like any empty line).
bool isDictionaryLineEnd(char16_t c)
{
    return c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f' || c == 0x0085 || c == 0x2028 || c == 0x2029;
}

/// The next run of non-space characters from `position`, which moves past it.
QStringView nextDictionaryField(QStringView line, qsizetype &position)
{
    while (position < line.size() && line[position] == u' ')
        ++position;
    const qsizetype start = position;
    while (position < line.size() && line[position] != u' ')
        ++position;
    return line.mid(start, position - start);
}

/// Appends `value` to `key`'s list unless the list has it already.
void appendOnce(QHash<QString, QStringList> &map, const QString &key, const QString &value)
{
    QStringList &values = map[key];
    if (!values.contains(value))
        values.append(value);
}

void readDictionaryLine(QStringView line, DictionaryText &text)
{
    qsizetype position = 0;
    const QString traditional = nextDictionaryField(line, position).toString();
    const QString simplified = nextDictionaryField(line, position).toString();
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
        const QString senseText = sense.toString();
        appendOnce(text.chineseIndex, traditional, senseText);
        if (simplified != traditional)
            appendOnce(text.chineseIndex, simplified, senseText);
        const QString lower = senseText.toLower();
        appendOnce(text.englishIndex, lower, simplified);
        if (lower.startsWith(u"to "))
            appendOnce(text.englishIndex, lower.mid(3), simplified);
    }
}

} // namespace

DictionaryText DictionaryText::read(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString all = utf8(file.readAll());
    if (utf8.hasError())
        return {};
    DictionaryText text;
    // About as many keys as the shipped text has (some 200,000 headwords, 170,000 senses):
    // reading then never rehashes.
    text.chineseIndex.reserve(all.size() / 40);
    text.englishIndex.reserve(all.size() / 50);
    const QStringView view(all);
    qsizetype start = 0;
    for (qsizetype position = 0; position <= view.size(); ++position) {
        if (position < view.size() && !isDictionaryLineEnd(view[position].unicode()))
            continue;
        const QStringView line = view.mid(start, position - start);
        if (!line.isEmpty() && !line.startsWith(u'#'))
            readDictionaryLine(line, text);
        start = position + 1;
    }
    return text;
}

} // namespace kivora
