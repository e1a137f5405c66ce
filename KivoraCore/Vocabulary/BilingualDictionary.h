#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

namespace kivora {

/// The Chinese–English word list of the program's resources (a CC-CEDICT text): English
/// senses of a Chinese headword, or the simplified headwords that carry an English sense.
namespace BilingualDictionary {

/// The two maps built from the dictionary text.
struct Index {
    /// Traditional and simplified forms, exactly as written, to their senses in line order
    /// (classifier notes "CL:" left out; repeats removed only when looked up).
    QHash<QString, QStringList> chineseIndex;
    /// Lower-cased whole senses, and senses after a leading "to ", to simplified headwords.
    QHash<QString, QStringList> englishIndex;
};

/// The dictionary text among the program's resources.
QString resourcePath();
/// Builds the maps from the dictionary text at `path`: comment lines ("#") and lines
/// without a traditional form, a simplified form and a "/" after them are skipped. A
/// missing, unreadable or non-UTF-8 file gives empty maps.
Index loadIndex(const QString &path = resourcePath());
/// The senses of the trimmed `term` as a headword (case kept), else the headwords of it as
/// a whole English sense (case ignored), each once, in the order the text first has them;
/// empty when nothing matches. The first call builds the index of the resource text
/// (thread-safe; concurrent first callers wait for the one build), so call it off the GUI
/// thread.
QStringList translations(const QString &term);
/// The same over an index of the caller's.
QStringList translations(const Index &index, const QString &term);

} // namespace BilingualDictionary

} // namespace kivora
