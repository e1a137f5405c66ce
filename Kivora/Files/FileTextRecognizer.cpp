/*
 * Reads the picture when given a path, then has the document module recognise its text, reporting
 * a module that did not open as an error.
 */
#include "Kivora/Files/FileTextRecognizer.h"

#include "Kivora/Files/DocumentModuleLoader.h"
#include "Kivora/Files/StudyImageReading.h"

#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraPlatform/Modules/ProgramModule.h"

namespace kivora::FileTextRecognizer {

QString recognizeText(const QImage &picture)
{
    // Only the first request opens the module; later ones reuse its result.
    const DocumentModule *documents = DocumentModuleLoader::shared();
    if (!documents)
        throw KivoraError(QStringLiteral("文字识别组件无法启动。"));
    return ProgramModule::call<KivoraError>([&] { return documents->recognizeText(picture); });
}

QString recognizeText(const QString &path)
{
    return recognizeText(StudyImageReading::read(path));
}

} // namespace kivora::FileTextRecognizer
