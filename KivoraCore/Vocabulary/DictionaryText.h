#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

namespace kivora {

/// The entries of a Chinese–English word list in the CC-CEDICT line format, read into two
/// maps. Reading the whole shipped text takes a second and some hundred megabytes, so the
/// program never does it: the build turns the text into a CompactDictionary.
struct DictionaryText {
    /// Traditional and simplified forms, exactly as written, to their senses in line order,
    /// each once (classifier notes "CL:" left out).
    QHash<QString, QStringList> chineseIndex;
    /// Lower-cased whole senses, and senses after a leading "to ", to simplified headwords in
    /// line order, each once.
    QHash<QString, QStringList> englishIndex;

    /// Reads the text at `path`: comment lines ("#") and lines without a traditional form, a
    /// simplified form and a "/" after them are skipped. A missing, unreadable or non-UTF-8
    /// file gives empty maps.
    static DictionaryText read(const QString &path);
};

} // namespace kivora
