#include "DocumentModuleLoader.h"

#include "KivoraPlatform/Modules/ProgramModule.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcDocumentModule, "com.veltrin.kivora.DocumentModule")

namespace kivora::DocumentModuleLoader {

namespace {

/// The module's services, or why there are none.
const DocumentModule *openDocumentModule(QString &problem)
{
    const ProgramModule::Entry entry = ProgramModule::open(fileName, documentModuleEntryName);
    if (!entry.function) {
        problem = entry.problem;
        return nullptr;
    }
    const DocumentModule *module = reinterpret_cast<DocumentModuleEntry>(entry.function)(DocumentModule::interfaceVersion);
    if (!module)
        problem = QStringLiteral("%1 was built for another version of the program").arg(QLatin1String(fileName));
    return module;
}

} // namespace

const DocumentModule *shared()
{
    static const DocumentModule *const module = [] {
        QString problem;
        const DocumentModule *opened = openDocumentModule(problem);
        if (opened)
            qCInfo(lcDocumentModule) << "document module opened";
        else
            qCWarning(lcDocumentModule).noquote()
                << "the document module could not be opened; PDF pages and text recognition are unavailable:" << problem;
        return opened;
    }();
    return module;
}

} // namespace kivora::DocumentModuleLoader
