#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QStringList>

#include <optional>
#include <utility>

namespace kivora {

struct DictionaryText;

/// A Chinese–English word list as one block of bytes that is searched where it lies: read
/// from a mapped file or resource, it costs no parsing and keeps no memory of its own beyond
/// the pages a look-up touches.
///
/// Layout (32-bit unsigned numbers in the machine's byte order, at any alignment): the
/// header (magic "KVD1", string count S, text size P, Chinese key count C, English key count
/// E, value count V); S + 1 string starts; C Chinese key strings, sorted by their UTF-8
/// bytes; C + 1 value starts; E English key strings, sorted likewise; E + 1 value starts; V
/// value strings; then the UTF-8 text of all strings, each once. String i is the text from
/// its start up to string i + 1's start; key k's values are those from its value start up to
/// key k + 1's. Out-of-range numbers in damaged bytes make look-ups find nothing.
class CompactDictionary {
public:
    /// The bytes of `text`'s two maps in the layout above, values as listed (the text has
    /// each once). The build makes the program's dictionary this way.
    static QByteArray build(const DictionaryText &text);

    /// A dictionary over `bytes`, which must stay valid and unchanged while it is used (a
    /// QByteArray::fromRawData of mapped memory is not copied).
    explicit CompactDictionary(QByteArray bytes);

    /// Whether the bytes start with this layout's header and are long enough for its tables.
    bool isValid() const { return m_valid; }

    /// The senses of the trimmed `term` as a headword (case kept), else the simplified
    /// headwords that have it as a whole English sense or a sense after "to " (case ignored);
    /// each once, in the order the text first has them; empty when nothing matches.
    /// Thread-safe.
    QStringList translations(const QString &term) const;

private:
    struct Table {
        qsizetype keys = 0;   ///< offset of the key strings
        qsizetype starts = 0; ///< offset of the value starts
        quint32 count = 0;
    };

    quint32 number(qsizetype offset) const;
    QByteArrayView string(quint32 id) const;
    /// The value range [first, last) of `key` in `table`.
    std::optional<std::pair<quint32, quint32>> find(const Table &table, QByteArrayView key) const;

    QByteArray m_bytes;
    bool m_valid = false;
    quint32 m_stringCount = 0;
    quint32 m_textSize = 0;
    quint32 m_valueCount = 0;
    qsizetype m_stringStarts = 0;
    Table m_chinese;
    Table m_english;
    qsizetype m_values = 0;
    qsizetype m_text = 0;
};

} // namespace kivora
