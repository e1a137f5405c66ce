#include "KivoraCore/Reading/PassageComparison.h"

#include "KivoraCore/Typing/TypingKeys.h"

#include <algorithm>
#include <set>
#include <vector>

namespace kivora {

QStringList PassageComparison::normalized(const QString &text)
{
    QString form = text.normalized(QString::NormalizationForm_KC);
    form.replace(QStringLiteral("。"), QStringLiteral("."));
    // Characters are compared by canonical equivalence: NFKC has already composed them.
    return TypingKeys::split(form.trimmed());
}

PassageComparison PassageComparison::compare(const QString &expected, const QString &typed)
{
    const QStringList p = normalized(expected);
    const QStringList t = normalized(typed);
    const qsizetype m = p.size();
    const qsizetype n = t.size();
    const qsizetype width = n + 1;
    std::vector<qsizetype> d(size_t((m + 1) * width));
    const auto at = [&](qsizetype i, qsizetype j) -> qsizetype & { return d[size_t(i * width + j)]; };
    const auto cost = [&](qsizetype i, qsizetype j) { return p.at(i) == t.at(j) ? 0 : 1; };
    for (qsizetype j = 0; j <= n; ++j)
        at(0, j) = j;
    for (qsizetype i = 0; i <= m; ++i)
        at(i, 0) = i;
    for (qsizetype i = 0; i < m; ++i) {
        for (qsizetype j = 0; j < n; ++j)
            at(i + 1, j + 1) = std::min({at(i, j) + cost(i, j), at(i + 1, j) + 1, at(i, j + 1) + 1});
    }

    PassageComparison result;
    result.attempts = std::max(m, n);
    result.correct = std::max<qsizetype>(result.attempts - at(m, n), 0);
    std::set<qsizetype> wrong;
    qsizetype i = m;
    qsizetype j = n;
    while (i > 0 || j > 0) {
        if (i > 0 && j > 0 && at(i, j) == at(i - 1, j - 1) + cost(i - 1, j - 1)) {
            const bool differs = cost(i - 1, j - 1) != 0;
            --i;
            --j;
            if (differs)
                wrong.insert(i);
        } else if (j > 0 && (i == 0 || at(i, j) == at(i, j - 1) + 1)) {
            ++result.extraCharacters;
            wrong.insert(i);
            --j;
        } else {
            --i;
            wrong.insert(i);
        }
    }
    result.differences = QList<qsizetype>(wrong.begin(), wrong.end());
    return result;
}

} // namespace kivora
