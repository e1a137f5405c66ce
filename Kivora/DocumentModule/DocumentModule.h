#pragma once

#include <QImage>
#include <QString>

// What the document module (libkivora-documents.so, the one part of the program that links
// Poppler and Tesseract) gives the program, which opens it with the first PDF page or text
// recognition (DocumentModuleLoader). Built together with the program; the entry point refuses
// another version of this interface. Failures are thrown as std::runtime_error whose text is
// the UTF-8 sentence to show.

namespace kivora {

/// The languages the module's text recognition reads, in order: simplified and traditional
/// Chinese, English (Tesseract's names).
inline constexpr const char *recognitionLanguages = "chi_sim+chi_tra+eng";

/// The module's services; one object that lives as long as the process. Any thread.
class DocumentModule {
public:
    static constexpr int interfaceVersion = 1;

    /// StudyPDFPages::pageCount, with its sentences.
    virtual int pdfPageCount(const QString &path) const = 0;
    /// StudyPDFPages::renderPage, with its sentences.
    virtual QImage renderPdfPage(const QString &path, int index, int longestSide) const = 0;
    /// FileTextRecognizer::recognizeText of a picture in memory, with its sentences.
    virtual QString recognizeText(const QImage &picture) const = 0;

protected:
    ~DocumentModule() = default;
};

/// The name of the module's one exported function, `const DocumentModule *(int interfaceVersion)`:
/// its services when `interfaceVersion` is the one it was built with, else null.
inline constexpr char documentModuleEntryName[] = "kivora_document_module";

} // namespace kivora
