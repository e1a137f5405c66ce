#include "Kivora/App/QtChineseTexts.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace kivora {

namespace {

/// Qt's own texts that Debian's Chinese catalogue leaves in English, by context and source.
class MissingQtTexts : public QTranslator {
public:
    using QTranslator::QTranslator;

    QString translate(const char *context, const char *sourceText, const char *, int) const override
    {
        // The label of the Qt Quick file chooser's file-type list.
        if (qstrcmp(context, "FileDialog") == 0 && qstrcmp(sourceText, "Filter") == 0)
            return QStringLiteral("文件类型");
        return QString();
    }

    bool isEmpty() const override { return false; }
};

} // namespace

QTranslator *QtChineseTexts::install(QCoreApplication &application, const QString &folder)
{
    const QLocale chinese(QLocale::Chinese, QLocale::SimplifiedChineseScript, QLocale::China);
    // Dates, sizes and numbers in Qt's dialogs follow the default locale.
    QLocale::setDefault(chinese);
    const QString from = folder.isEmpty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath) : folder;
    // "qt" names the catalogue of every Qt module's translation that is installed.
    auto *translator = new QTranslator(&application);
    if (!translator->load(chinese, QStringLiteral("qt"), QStringLiteral("_"), from)) {
        delete translator;
        return nullptr;
    }
    QCoreApplication::installTranslator(translator);
    // Asked first: installed after Qt's catalogue, owned by it.
    QCoreApplication::installTranslator(new MissingQtTexts(translator));
    return translator;
}

} // namespace kivora
