#pragma once

#include <QString>

namespace kivora {

/// One word card of the graded word lists: the English word or phrase as the list writes
/// it, its Chinese meaning, an English example that contains it and the example's Chinese
/// translation, and the grade whose list holds it (1 to 9).
struct VocabularyWord {
    QString spelling;
    QString meaning;
    QString example;
    QString translation;
    int grade = 0;

    /// The word's identity everywhere: its spelling lower-cased.
    QString id() const { return spelling.toLower(); }
    /// The example with every whole-word occurrence of the spelling, in any letter case,
    /// replaced by "____".
    QString cloze() const;

    bool operator==(const VocabularyWord &) const = default;
};

namespace VocabularyCloze {

/// `text` with every whole-word, case-insensitive occurrence of `word` (taken literally)
/// replaced by "____"; `replaced`, when given, receives how many were replaced.
QString blankOut(const QString &text, const QString &word, int *replaced = nullptr);

} // namespace VocabularyCloze

} // namespace kivora
