#pragma once

#include <QString>

namespace kivora {

/// The search of the parents' video list: a name matches when it contains the query
/// trimmed of white space, ignoring letter case and diacritic marks; a query that trims to
/// nothing matches every name.
class VideoNameSearch {
public:
    explicit VideoNameSearch(const QString &query);

    bool isEmpty() const { return m_key.isEmpty(); }
    bool matches(const QString &name) const;

    /// `text` decomposed (NFD) without its combining marks, case-folded.
    static QString key(const QString &text);

private:
    QString m_key;
};

} // namespace kivora
