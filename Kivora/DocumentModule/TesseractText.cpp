#include "Kivora/DocumentModule/TesseractText.h"

#include <QPainter>
#include <QRegularExpression>
#include <QStringList>

#include <omp.h>
#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <memory>
#include <stdexcept>

namespace kivora::TesseractText {

namespace {

/// Tesseract separates Chinese characters with blanks; a line reads as written without them.
QString joinedChineseLine(const QString &line)
{
    static const QRegularExpression blankBetweenHan(QStringLiteral("(?<=[\\p{Han}，。、；：？！“”‘’（）《》])\\s+(?=[\\p{Han}，。、；：？！“”‘’（）《》])"));
    QString joined = line;
    return joined.replace(blankBetweenHan, QString()).trimmed();
}

QStringList recognisedLines(tesseract::TessBaseAPI &api)
{
    QStringList lines;
    const std::unique_ptr<tesseract::ResultIterator> iterator(api.GetIterator());
    if (!iterator)
        return lines;
    do {
        const std::unique_ptr<char[]> text(iterator->GetUTF8Text(tesseract::RIL_TEXTLINE));
        if (!text)
            continue;
        const QString line = joinedChineseLine(QString::fromUtf8(text.get()));
        if (!line.isEmpty())
            lines.append(line);
    } while (iterator->Next(tesseract::RIL_TEXTLINE));
    return lines;
}

} // namespace

QString recognize(const QImage &picture, const char *languages)
{
    // Tesseract's OpenMP threads spin while they wait: on a busy computer a page then takes
    // minutes instead of seconds. One thread per recognition keeps it steady.
    omp_set_num_threads(1);
    tesseract::TessBaseAPI api;
    if (api.Init(nullptr, languages, tesseract::OEM_LSTM_ONLY) != 0)
        throw std::runtime_error("文字识别组件无法启动。");
    // Transparent parts read as white paper.
    QImage page(picture.size(), QImage::Format_RGB888);
    page.fill(Qt::white);
    {
        QPainter painter(&page);
        painter.drawImage(0, 0, picture);
    }
    api.SetImage(page.constBits(), page.width(), page.height(), 3, int(page.bytesPerLine()));
    api.SetSourceResolution(300);
    if (api.Recognize(nullptr) != 0)
        throw std::runtime_error("文字识别失败。");
    const QStringList lines = recognisedLines(api);
    api.End();
    return lines.join(QLatin1Char('\n'));
}

} // namespace kivora::TesseractText
