#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace kivora {

/// How a committed text compares with the window it was typed for, by edit distance over
/// user-perceived characters after normalisation.
struct PassageComparison {
    /// The longer normalised length minus the edit distance.
    qsizetype correct = 0;
    /// The longer normalised length.
    qsizetype attempts = 0;
    /// Positions of the expected text that were wrong, missing, or had extra characters
    /// typed before them (one past the end for extras at the end); ascending, each once.
    QList<qsizetype> differences;
    /// Typed characters without a counterpart in the expected text.
    qsizetype extraCharacters = 0;

    static PassageComparison compare(const QString &expected, const QString &typed);
    /// NFKC, "。" as ".", trimmed, split into characters (canonically composed).
    static QStringList normalized(const QString &text);

    bool operator==(const PassageComparison &) const = default;
};

} // namespace kivora
