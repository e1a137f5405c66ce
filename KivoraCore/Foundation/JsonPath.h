#pragma once

#include <QAnyStringView>
#include <QString>

namespace kivora {

/// Where a value sits inside the JSON being decoded, for error messages such as
/// "profiles[2].avatar".
///
/// A path is a chain of links that live on the decoder's stack: `key()` and `index()`
/// return a link that refers to this one, so a path is passed down by reference and never
/// kept beyond the call that made it. Text is built only when an error is reported.
class JsonPath {
public:
    /// The root: the value handed to the decoder.
    JsonPath() = default;

    JsonPath key(QAnyStringView key) const { return JsonPath(this, key, -1); }
    JsonPath index(qsizetype index) const { return JsonPath(this, {}, index); }

    QString toString() const;

private:
    JsonPath(const JsonPath *parent, QAnyStringView key, qsizetype index)
        : m_parent(parent), m_key(key), m_index(index)
    {
    }

    const JsonPath *m_parent = nullptr;
    QAnyStringView m_key;
    qsizetype m_index = -1;
};

} // namespace kivora
