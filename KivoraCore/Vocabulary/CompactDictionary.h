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
/// header (magic "KVD2", text size P, Chinese key count C, English key count E, value count
/// V); C Chinese keys, sorted by their UTF-8 bytes; C + 1 value starts; E English keys,
/// sorted likewise; E + 1 value starts; V values; then P bytes of text. Keys and values are
/// the text offsets of their strings, each string ending at the next zero byte; a string
/// that ends another one lies inside it, so the text holds each ending once. Key k's values
/// are those from its value start up to key k + 1's. Out-of-range numbers in damaged bytes
/// make look-ups find nothing.
class CompactDictionary {
public:
    /// The bytes of `text`'s two maps in the layout above, values as listed. A key or value
    /// with a zero character cannot be written this way and is left out. The build makes the
    /// program's dictionary this way.
    static QByteArray build(const DictionaryText &text);

    /// A dictionary over `bytes`, which must stay valid and unchanged while it is used (a
    /// QByteArray::fromRawData of mapped memory is not copied).
    explicit CompactDictionary(QByteArray bytes);

    /// Whether the bytes start with this layout's header, hold exactly its tables and text,
    /// and the text ends a string.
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
    /// The string at `offset` in the text, up to its zero byte.
    QByteArrayView string(quint32 offset) const;
    /// The value range [first, last) of `key` in `table`.
    std::optional<std::pair<quint32, quint32>> find(const Table &table, QByteArrayView key) const;

    QByteArray m_bytes;
    bool m_valid = false;
    quint32 m_textSize = 0;
    quint32 m_valueCount = 0;
    Table m_chinese;
    Table m_english;
    qsizetype m_values = 0;
    qsizetype m_text = 0;
};

} // namespace kivora
