/*
 * Forwards page counting and page rendering to the document module, which does the PDF work. Both
 * functions first fetch the module through pdfReader, so without one they throw before any call is
 * made. Both then go through ProgramModule::call with KivoraError as its error type.
 */
#include "Kivora/Files/StudyPDFPages.h"

#include "Kivora/Files/DocumentModuleLoader.h"

#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraPlatform/Modules/ProgramModule.h"

namespace kivora::StudyPDFPages {

namespace {

/// The document module, which reads the pages; "PDF 文件已损坏，无法打开。" when it is
/// unavailable.
const DocumentModule &pdfReader()
{
    // The null case ends here as an exception, so callers receive a reference and need no check.
    const DocumentModule *documents = DocumentModuleLoader::shared();
    if (!documents)
        throw KivoraError(QStringLiteral("PDF 文件已损坏，无法打开。"));
    return *documents;
}

} // namespace

int pageCount(const QString &path)
{
    const DocumentModule &documents = pdfReader();
    return ProgramModule::call<KivoraError>([&] { return documents.pdfPageCount(path); });
}

QImage renderPage(const QString &path, int index, int longestSide)
{
    const DocumentModule &documents = pdfReader();
    return ProgramModule::call<KivoraError>([&] { return documents.renderPdfPage(path, index, longestSide); });
}

} // namespace kivora::StudyPDFPages
