#include "KivoraCore/Vocabulary/CompactDictionary.h"

#include "KivoraCore/Vocabulary/DictionaryText.h"

#include <QHash>
#include <QList>
#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace kivora {

namespace {

constexpr quint32 compactDictionaryMagic = 0x3144564b; // "KVD1" read as a little-endian number
constexpr qsizetype compactNumberSize = sizeof(quint32);
constexpr qsizetype compactHeaderSize = 6 * compactNumberSize;

/// Byte-wise order of UTF-8 strings, shorter first on a common start: the order of the keys.
int compareDictionaryKeys(QByteArrayView a, QByteArrayView b)
{
    const qsizetype common = std::min(a.size(), b.size());
    const int order = common > 0 ? std::memcmp(a.data(), b.data(), size_t(common)) : 0;
    if (order != 0)
        return order;
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

/// Every string of the dictionary once, numbered in the order they are first asked for.
struct CompactStringPool {
    QHash<QByteArray, quint32> ids;
    QByteArray text;
    QList<quint32> starts;

    quint32 id(const QByteArray &utf8)
    {
        const auto known = ids.constFind(utf8);
        if (known != ids.cend())
            return *known;
        const auto id = quint32(starts.size());
        ids.insert(utf8, id);
        starts.append(quint32(text.size()));
        text.append(utf8);
        return id;
    }
};

struct CompactTableNumbers {
    QList<quint32> keys;
    QList<quint32> starts;
};

/// `map`'s keys in byte order, with their values appended to `values`.
CompactTableNumbers compactTable(const QHash<QString, QStringList> &map, CompactStringPool &pool,
                                 QList<quint32> &values)
{
    QList<std::pair<QByteArray, const QStringList *>> entries;
    entries.reserve(map.size());
    for (auto entry = map.cbegin(); entry != map.cend(); ++entry)
        entries.append({entry.key().toUtf8(), &entry.value()});
    std::sort(entries.begin(), entries.end(),
              [](const auto &a, const auto &b) { return compareDictionaryKeys(a.first, b.first) < 0; });
    CompactTableNumbers table;
    for (const auto &[key, keyValues] : std::as_const(entries)) {
        table.keys.append(pool.id(key));
        table.starts.append(quint32(values.size()));
        for (const QString &value : *keyValues)
            values.append(pool.id(value.toUtf8()));
    }
    table.starts.append(quint32(values.size()));
    return table;
}

void appendNumber(QByteArray &bytes, quint32 number)
{
    char raw[compactNumberSize];
    qToUnaligned(number, raw);
    bytes.append(raw, compactNumberSize);
}

void appendNumbers(QByteArray &bytes, const QList<quint32> &numbers)
{
    for (const quint32 number : numbers)
        appendNumber(bytes, number);
}

} // namespace

QByteArray CompactDictionary::build(const DictionaryText &text)
{
    CompactStringPool pool;
    QList<quint32> values;
    const CompactTableNumbers chinese = compactTable(text.chineseIndex, pool, values);
    const CompactTableNumbers english = compactTable(text.englishIndex, pool, values);
    pool.starts.append(quint32(pool.text.size()));

    QByteArray bytes;
    for (const qsizetype number : {qsizetype(compactDictionaryMagic), pool.starts.size() - 1, pool.text.size(),
                                   chinese.keys.size(), english.keys.size(), values.size()})
        appendNumber(bytes, quint32(number));
    appendNumbers(bytes, pool.starts);
    appendNumbers(bytes, chinese.keys);
    appendNumbers(bytes, chinese.starts);
    appendNumbers(bytes, english.keys);
    appendNumbers(bytes, english.starts);
    appendNumbers(bytes, values);
    bytes.append(pool.text);
    return bytes;
}

CompactDictionary::CompactDictionary(QByteArray bytes)
    : m_bytes(std::move(bytes))
{
    if (m_bytes.size() < compactHeaderSize || number(0) != compactDictionaryMagic)
        return;
    m_stringCount = number(4);
    m_textSize = number(8);
    m_chinese.count = number(12);
    m_english.count = number(16);
    m_valueCount = number(20);
    // Every table's place follows from the counts; 64-bit sums cannot overflow on 32-bit counts.
    quint64 offset = compactHeaderSize;
    const auto take = [&offset](quint64 numbers) {
        const auto at = qsizetype(offset);
        offset += numbers * compactNumberSize;
        return at;
    };
    m_stringStarts = take(quint64(m_stringCount) + 1);
    m_chinese.keys = take(m_chinese.count);
    m_chinese.starts = take(quint64(m_chinese.count) + 1);
    m_english.keys = take(m_english.count);
    m_english.starts = take(quint64(m_english.count) + 1);
    m_values = take(m_valueCount);
    m_text = qsizetype(offset);
    m_valid = offset + m_textSize == quint64(m_bytes.size());
}

quint32 CompactDictionary::number(qsizetype offset) const
{
    return qFromUnaligned<quint32>(m_bytes.constData() + offset);
}

QByteArrayView CompactDictionary::string(quint32 id) const
{
    if (id >= m_stringCount)
        return {};
    const quint32 start = number(m_stringStarts + qsizetype(id) * compactNumberSize);
    const quint32 end = number(m_stringStarts + (qsizetype(id) + 1) * compactNumberSize);
    if (start > end || end > m_textSize)
        return {};
    return QByteArrayView(m_bytes.constData() + m_text + start, end - start);
}

std::optional<std::pair<quint32, quint32>> CompactDictionary::find(const Table &table, QByteArrayView key) const
{
    quint32 low = 0;
    quint32 high = table.count;
    while (low < high) {
        const quint32 middle = low + (high - low) / 2;
        const int order = compareDictionaryKeys(string(number(table.keys + qsizetype(middle) * compactNumberSize)), key);
        if (order < 0) {
            low = middle + 1;
        } else if (order > 0) {
            high = middle;
        } else {
            const quint32 first = number(table.starts + qsizetype(middle) * compactNumberSize);
            const quint32 last = number(table.starts + (qsizetype(middle) + 1) * compactNumberSize);
            if (first > last || last > m_valueCount)
                return std::nullopt;
            return std::pair(first, last);
        }
    }
    return std::nullopt;
}

QStringList CompactDictionary::translations(const QString &term) const
{
    if (!m_valid)
        return {};
    const QString trimmed = term.trimmed();
    auto range = find(m_chinese, trimmed.toUtf8());
    if (!range)
        range = find(m_english, trimmed.toLower().toUtf8());
    if (!range)
        return {};
    QStringList found;
    found.reserve(range->second - range->first);
    for (quint32 value = range->first; value < range->second; ++value)
        found.append(QString::fromUtf8(string(number(m_values + qsizetype(value) * compactNumberSize))));
    return found;
}

} // namespace kivora
