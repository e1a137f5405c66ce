#include "KivoraCore/FamilyCloud/NormalizedTags.h"

#include <QSet>

#include <algorithm>

namespace kivora {

QStringList normalizedTags(const QStringList &tags)
{
    QSet<QString> seen;
    QStringList kept;
    for (const QString &tag : tags) {
        const QString trimmed = tag.trimmed();
        if (!trimmed.isEmpty() && !seen.contains(trimmed)) {
            seen.insert(trimmed);
            kept.append(trimmed);
        }
    }
    // By scalar value, not by UTF-16 unit: the two differ above U+FFFF.
    std::sort(kept.begin(), kept.end(), [](const QString &a, const QString &b) {
        return a.normalized(QString::NormalizationForm_C).toUcs4() < b.normalized(QString::NormalizationForm_C).toUcs4();
    });
    return kept;
}

} // namespace kivora
