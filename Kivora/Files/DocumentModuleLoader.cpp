/*
 * Opens the document module once per process and gives each caller the same pointer, or the same
 * null when opening failed.
 */
#include "Kivora/Files/DocumentModuleLoader.h"

#include "KivoraPlatform/Modules/ProgramModule.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcDocumentModule, "com.veltrin.kivora.DocumentModule")

namespace kivora::DocumentModuleLoader {

const DocumentModule *shared()
{
    // The initialiser of a function-local static runs once even when threads race here, so a
    // failed opening is not retried.
    static const DocumentModule *const module = [] {
        const auto opened = ProgramModule::openServices<DocumentModule>(fileName, documentModuleEntryName);
        if (opened.module)
            qCInfo(lcDocumentModule) << "document module opened";
        else
            qCWarning(lcDocumentModule).noquote()
                << "the document module could not be opened; PDF pages and text recognition are unavailable:"
                << opened.problem;
        return opened.module;
    }();
    return module;
}

} // namespace kivora::DocumentModuleLoader
