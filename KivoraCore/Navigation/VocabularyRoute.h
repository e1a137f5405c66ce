#pragma once

#include <QString>

#include <cstddef>

namespace kivora {

/// A place inside the vocabulary module: the start page, the child's own word list, one
/// word (by its key in the vocabulary catalogue) or a running vocabulary round.
class VocabularyRoute {
public:
    /// The cases in declaration order; only `word` carries a value.
    enum class Case { home, shelf, word, session };

    static VocabularyRoute home() { return VocabularyRoute(Case::home); }
    static VocabularyRoute shelf() { return VocabularyRoute(Case::shelf); }
    static VocabularyRoute word(const QString &key) { return VocabularyRoute(Case::word, key); }
    static VocabularyRoute session() { return VocabularyRoute(Case::session); }

    Case value() const { return m_case; }
    /// The word's catalogue key for `word`; empty for the other cases.
    const QString &wordKey() const { return m_wordKey; }

    bool operator==(const VocabularyRoute &) const = default;

private:
    explicit VocabularyRoute(Case value, const QString &wordKey = QString()) : m_case(value), m_wordKey(wordKey) {}

    Case m_case;
    QString m_wordKey;
};

size_t qHash(const VocabularyRoute &route, size_t seed = 0) noexcept;

} // namespace kivora
