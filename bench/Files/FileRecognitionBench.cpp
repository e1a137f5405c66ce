// Recognising the text of one page (a 1,400 × 1,000 picture of twelve lines of Chinese and
// English text) with the program's recogniser beside the `tesseract` command with the same
// languages on the same picture (both on one OpenMP thread), in one run. Goal: at most 1.2
// times the command's time.
#include "Kivora/Files/FileTextRecognizer.h"

#include "bench/MedianSeconds.h"

#include <QElapsedTimer>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace kivora;

namespace {

constexpr int recognitionRounds = 3;

double recognitionMedianSeconds(const std::function<void()> &work)
{
    return kivora::bench::medianSeconds(work, recognitionRounds);
}

QString writeRecognitionPage(const QString &path)
{
    QImage page(1400, 1000, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    QFont font(QStringLiteral("Noto Sans CJK SC"));
    font.setPixelSize(36);
    painter.setFont(font);
    for (int line = 0; line < 12; ++line)
        painter.drawText(60, 80 + line * 76,
                         line % 2 ? QStringLiteral("Lesson %1: reading and writing practice").arg(line)
                                  : QStringLiteral("第%1课 今天我们一起复习生字和课文").arg(line));
    painter.end();
    page.save(path, "PNG");
    return path;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;
    const QString page = writeRecognitionPage(dir.filePath(QStringLiteral("page.png")));
    QString text;
    const double ours = recognitionMedianSeconds([&] { text = FileTextRecognizer::recognizeText(page); });
    // The command gets the one OpenMP thread the program gives its recogniser: the same work.
    const double command = recognitionMedianSeconds([&] {
        QProcess tesseract;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("OMP_THREAD_LIMIT"), QStringLiteral("1"));
        tesseract.setProcessEnvironment(environment);
        tesseract.start(QStringLiteral("tesseract"),
                        {page, QStringLiteral("stdout"), QStringLiteral("-l"), QString::fromLatin1(FileTextRecognizer::languages)});
        tesseract.waitForFinished(-1);
    });
    std::printf("lines recognised: %lld\n", static_cast<long long>(text.split(QLatin1Char('\n')).size()));
    std::printf("%-44s %8.3f s  anchor %8.3f s  ratio %.2f  (goal <= 1.20)\n", "recognising one page vs tesseract command",
                ours, command, ours / command);
    return 0;
}
