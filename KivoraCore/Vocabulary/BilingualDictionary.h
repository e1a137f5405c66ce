#pragma once

#include <QString>
#include <QStringList>

namespace kivora {

/// The Chinese–English word list of the program's resources (a CC-CEDICT text that the build
/// turns into a CompactDictionary): English senses of a Chinese headword, or the simplified
/// headwords that carry an English sense.
namespace BilingualDictionary {

/// The compact dictionary among the program's resources.
QString resourcePath();
/// The senses of the trimmed `term` as a headword (case kept), else the headwords of it as
/// a whole English sense (case ignored), each once, in the order the text first has them;
/// empty when nothing matches. The dictionary is searched where the resource lies in the
/// program's mapped file: nothing is parsed or copied, and a look-up touches a few pages.
/// Thread-safe; a look-up takes microseconds, but callers in windows still ask on a worker,
/// where a first touch of those pages may wait for the disk.
QStringList translations(const QString &term);
/// Gives the pages that look-ups touched back to the system (a page that is needed again is
/// read back from the program's file). For when the last user of the dictionary leaves.
void releaseMemory();

} // namespace BilingualDictionary

} // namespace kivora
