// The document module's entry point: its one object of services, handed to a program built
// with the same interface.

#include "Kivora/DocumentModule/DocumentModule.h"
#include "Kivora/DocumentModule/PopplerPages.h"
#include "Kivora/DocumentModule/TesseractText.h"

namespace kivora {

namespace {

class LinkedDocumentModule final : public DocumentModule {
public:
    int pdfPageCount(const QString &path) const override { return PopplerPages::pageCount(path); }

    QImage renderPdfPage(const QString &path, int index, int longestSide) const override
    {
        return PopplerPages::renderPage(path, index, longestSide);
    }

    QString recognizeText(const QImage &picture) const override
    {
        return TesseractText::recognize(picture, recognitionLanguages);
    }
};

} // namespace

} // namespace kivora

extern "C" __attribute__((visibility("default"))) const kivora::DocumentModule *kivora_document_module(int interfaceVersion)
{
    static const kivora::LinkedDocumentModule module;
    return interfaceVersion == kivora::DocumentModule::interfaceVersion ? &module : nullptr;
}
