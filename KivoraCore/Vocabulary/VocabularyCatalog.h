#pragma once

#include "KivoraCore/Vocabulary/VocabularyWord.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>

#include <array>
#include <memory>

namespace kivora {

/// The nine graded word lists, loaded when first needed and never changed afterwards.
///
/// Each grade N is the UTF-8 file "grade-N.tsv" of the word-list folder: one card a line
/// (spelling, meaning, example, translation, separated by single tabs, no quoting), lines
/// ending at any newline character, empty lines ignored. The load is strict: the first
/// faulty line or file makes the whole catalogue unavailable (PairingFailure):
/// - "缺少N 年级词库。" for a missing file (N the grade);
/// - "年级词库不完整。" for a file with more or fewer cards than `gradeSizes` asks;
/// - "词卡内容不完整。" for a line without exactly four non-empty fields, or whose spelling
///   or meaning starts or ends with white space (those two are answers, compared trimmed);
/// - "词条重复或例句缺少目标词：" + spelling for a spelling met before (letter case ignored,
///   across all grades) or an example without the spelling as a whole word.
struct VocabularyCatalog {
    /// The words of each grade in file order.
    QMap<int, QList<VocabularyWord>> grades;
    /// Every word of every grade by its id.
    QHash<QString, VocabularyWord> words;

    /// Cards each grade's list must hold, grade 1 first (1,500 in all).
    static constexpr std::array<int, 9> gradeSizes{60, 80, 100, 130, 160, 190, 230, 260, 290};

    /// The folder of the lists among the program's own resources.
    static QString resourceFolder();
    /// Builds a catalogue from the nine files in `folder`, or throws the first problem.
    static VocabularyCatalog load(const QString &folder = resourceFolder());
    /// The catalogue of the program's resources, loaded on first use (thread-safe) and
    /// shared by everyone who holds it; once nobody does, it is freed and the next call loads
    /// it again. A failed load throws the same PairingFailure on every call and is never
    /// retried.
    static std::shared_ptr<const VocabularyCatalog> shared();

    /// The list of `grade`, or nullptr for a grade without one.
    const QList<VocabularyWord> *gradeWords(int grade) const;
};

} // namespace kivora
