/*
 * Reduces the query once, and each name when it is tested, to the same kind of key, so matching is
 * a plain substring test.
 */
#include "Kivora/ParentVideoLibrary/VideoNameSearch.h"

namespace kivora {

VideoNameSearch::VideoNameSearch(const QString &query)
    : m_key(key(query.trimmed()))
{
}

bool VideoNameSearch::matches(const QString &name) const
{
    return m_key.isEmpty() || key(name).contains(m_key);
}

QString VideoNameSearch::key(const QString &text)
{
    // Decomposing first splits "É" into "E" and a separate accent, which the loop drops, leaving
    // "e" after case folding.
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    QString kept;
    kept.reserve(decomposed.size());
    for (const QChar character : decomposed) {
        const QChar::Category category = character.category();
        if (category != QChar::Mark_NonSpacing && category != QChar::Mark_SpacingCombining
            && category != QChar::Mark_Enclosing)
            kept.append(character);
    }
    return kept.toCaseFolded();
}

} // namespace kivora
