// Build step: turns the dictionary text (CC-CEDICT lines) into the compact dictionary that
// the program carries among its resources and searches where it lies.
// Usage: kivora-dictionary-index <text> <output>
#include "KivoraCore/Vocabulary/CompactDictionary.h"
#include "KivoraCore/Vocabulary/DictionaryText.h"

#include <QCoreApplication>
#include <QSaveFile>

#include <cstdio>

using namespace kivora;

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() != 3) {
        std::fprintf(stderr, "usage: kivora-dictionary-index <text> <output>\n");
        return 2;
    }
    const DictionaryText text = DictionaryText::read(arguments[1]);
    // A missing or damaged text must fail the build, not ship an empty dictionary.
    if (text.chineseIndex.isEmpty() || text.englishIndex.isEmpty()) {
        std::fprintf(stderr, "%s: no dictionary entries (missing, unreadable or not UTF-8)\n",
                     qPrintable(arguments[1]));
        return 1;
    }
    QSaveFile output(arguments[2]);
    if (!output.open(QIODevice::WriteOnly) || output.write(CompactDictionary::build(text)) < 0 || !output.commit()) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(arguments[2]), qPrintable(output.errorString()));
        return 1;
    }
    return 0;
}
