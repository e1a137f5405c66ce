#include "KivoraCore/Vocabulary/CompactDictionary.h"

#include "KivoraCore/Vocabulary/DictionaryText.h"

#include <QHash>
#include <QList>
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <numeric>

namespace kivora {

namespace {

constexpr quint32 compactDictionaryMagic = 0x3244564b; // "KVD2" read as a little-endian number
constexpr qsizetype compactNumberSize = sizeof(quint32);
constexpr qsizetype compactHeaderSize = 5 * compactNumberSize;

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
    QList<QByteArray> strings;

    quint32 id(const QByteArray &utf8)
    {
        const auto known = ids.constFind(utf8);
        if (known != ids.cend())
            return *known;
        const auto id = quint32(strings.size());
        ids.insert(utf8, id);
        strings.append(utf8);
        return id;
    }

    /// The text of every string with its zero byte, and each string's offset in it. A string
    /// that ends another lies inside that one: about an eighth of the shipped text ends
    /// another string (the senses after their "to " above all). The strings that end no
    /// other follow in the order they were first asked for, which keeps a key's senses
    /// together.
    std::pair<QByteArray, QList<quint32>> text() const
    {
        // In the order of their reversed bytes, a string ends another exactly when it ends
        // the one right after it.
        QList<QByteArray> reversed;
        reversed.reserve(strings.size());
        for (const QByteArray &string : strings) {
            QByteArray backwards(string.size(), Qt::Uninitialized);
            std::reverse_copy(string.cbegin(), string.cend(), backwards.begin());
            reversed.append(std::move(backwards));
        }
        QList<quint32> order(strings.size());
        std::iota(order.begin(), order.end(), quint32(0));
        std::sort(order.begin(), order.end(), [&reversed](quint32 a, quint32 b) { return reversed[a] < reversed[b]; });
        // Each string's holder: the string it lies inside, or itself.
        QList<quint32> holder(strings.size());
        for (qsizetype i = order.size() - 1; i >= 0; --i) {
            const quint32 id = order[i];
            const bool inside = i + 1 < order.size() && reversed[order[i + 1]].startsWith(reversed[id]);
            holder[id] = inside ? holder[order[i + 1]] : id;
        }
        QByteArray text;
        QList<quint32> offsets(strings.size());
        for (qsizetype id = 0; id < strings.size(); ++id) {
            if (holder[id] != quint32(id))
                continue;
            offsets[id] = quint32(text.size());
            text.append(strings[id]).append('\0');
        }
        for (qsizetype id = 0; id < strings.size(); ++id) {
            const quint32 outer = holder[id];
            offsets[id] = offsets[outer] + quint32(strings[outer].size() - strings[id].size());
        }
        return {text, offsets};
    }
};

struct CompactTableNumbers {
    QList<quint32> keys;
    QList<quint32> starts;
};

/// A zero byte ends a string in the text, so none can be inside one.
bool isWritable(const QByteArray &utf8)
{
    return !utf8.contains('\0');
}

/// `map`'s keys in byte order, with their values appended to `values`, both as string ids.
CompactTableNumbers compactTable(const QHash<QString, QStringList> &map, CompactStringPool &pool,
                                 QList<quint32> &values)
{
    QList<std::pair<QByteArray, const QStringList *>> entries;
    entries.reserve(map.size());
    for (auto entry = map.cbegin(); entry != map.cend(); ++entry) {
        QByteArray key = entry.key().toUtf8();
        if (isWritable(key))
            entries.append({std::move(key), &entry.value()});
    }
    std::sort(entries.begin(), entries.end(),
              [](const auto &a, const auto &b) { return compareDictionaryKeys(a.first, b.first) < 0; });
    CompactTableNumbers table;
    for (const auto &[key, keyValues] : std::as_const(entries)) {
        table.keys.append(pool.id(key));
        table.starts.append(quint32(values.size()));
        for (const QString &value : *keyValues) {
            const QByteArray utf8 = value.toUtf8();
            if (isWritable(utf8))
                values.append(pool.id(utf8));
        }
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

/// String ids as the offsets of their strings.
void appendOffsets(QByteArray &bytes, const QList<quint32> &ids, const QList<quint32> &offsets)
{
    for (const quint32 id : ids)
        appendNumber(bytes, offsets[id]);
}

} // namespace

QByteArray CompactDictionary::build(const DictionaryText &text)
{
    CompactStringPool pool;
    QList<quint32> values;
    const CompactTableNumbers chinese = compactTable(text.chineseIndex, pool, values);
    const CompactTableNumbers english = compactTable(text.englishIndex, pool, values);
    const auto [strings, offsets] = pool.text();

    QByteArray bytes;
    for (const qsizetype number : {qsizetype(compactDictionaryMagic), strings.size(), chinese.keys.size(),
                                   english.keys.size(), values.size()})
        appendNumber(bytes, quint32(number));
    appendOffsets(bytes, chinese.keys, offsets);
    appendNumbers(bytes, chinese.starts);
    appendOffsets(bytes, english.keys, offsets);
    appendNumbers(bytes, english.starts);
    appendOffsets(bytes, values, offsets);
    bytes.append(strings);
    return bytes;
}

CompactDictionary::CompactDictionary(QByteArray bytes)
    : m_bytes(std::move(bytes))
{
    if (m_bytes.size() < compactHeaderSize || number(0) != compactDictionaryMagic)
        return;
    m_textSize = number(4);
    m_chinese.count = number(8);
    m_english.count = number(12);
    m_valueCount = number(16);
    // Every table's place follows from the counts; 64-bit sums cannot overflow on 32-bit counts.
    quint64 offset = compactHeaderSize;
    const auto take = [&offset](quint64 numbers) {
        const auto at = qsizetype(offset);
        offset += numbers * compactNumberSize;
        return at;
    };
    m_chinese.keys = take(m_chinese.count);
    m_chinese.starts = take(quint64(m_chinese.count) + 1);
    m_english.keys = take(m_english.count);
    m_english.starts = take(quint64(m_english.count) + 1);
    m_values = take(m_valueCount);
    m_text = qsizetype(offset);
    m_valid = offset + m_textSize == quint64(m_bytes.size()) && m_textSize > 0
        && m_bytes.constData()[m_bytes.size() - 1] == '\0';
}

quint32 CompactDictionary::number(qsizetype offset) const
{
    return qFromUnaligned<quint32>(m_bytes.constData() + offset);
}

QByteArrayView CompactDictionary::string(quint32 offset) const
{
    // The text ends with a zero byte (checked when opened), so every search stops inside it.
    if (offset >= m_textSize)
        return {};
    const char *start = m_bytes.constData() + m_text + offset;
    return QByteArrayView(start, qsizetype(std::strlen(start)));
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
