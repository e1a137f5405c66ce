/*
 * Choosing a path resets the sheet and reads plain text at once on the GUI thread, while
 * recognition runs on the thread pool and returns through the event loop. A run number links the
 * two: a result is accepted only while its number is still the current one. The private setters
 * signal only real changes.
 */
#include "Kivora/Files/FilePreviewState.h"

#include "Kivora/Files/FileTextRecognizer.h"
#include "Kivora/Files/StudyImageReading.h"

#include "KivoraCore/Files/StudyFileTypes.h"

#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

namespace kivora {

namespace {

/// Most bytes of a text file the preview shows.
constexpr qint64 plainTextBytes = 1 << 20;

/// `bytes` without the incomplete UTF-8 sequence a cut may have left at their end.
QByteArray wholeUtf8Characters(QByteArray bytes)
{
    // Walks back from the end to the last byte that is not a continuation byte. For "中" (E4 B8 AD)
    // cut after B8, step 1 skips B8 and step 2 finds E4, which needs 3 bytes but has 2, so both
    // are dropped. A complete character has `length` equal to `back` and stays.
    for (qsizetype back = 1; back <= 4 && back <= bytes.size(); ++back) {
        const uchar byte = uchar(bytes.at(bytes.size() - back));
        if ((byte & 0xC0) == 0x80)
            continue;
        const qsizetype length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
        if (length > back)
            bytes.chop(back);
        break;
    }
    return bytes;
}

struct PreviewText {
    QString text;
    bool cut = false;
};

/// A text file shown in the preview: at most its first `plainTextBytes`, read as UTF-8 and
/// cut between characters.
PreviewText readPlainText(const QString &path)
{
    if (!StudyFileTypes::conformsToText(StudyFileTypes::identifierOfFile(path)))
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // The one extra byte tells a longer file from one of exactly `plainTextBytes`, which is shown
    // whole and without the note.
    QByteArray bytes = file.read(plainTextBytes + 1);
    if (bytes.size() <= plainTextBytes)
        return {QString::fromUtf8(bytes), false};
    bytes.truncate(plainTextBytes);
    return {QString::fromUtf8(wholeUtf8Characters(std::move(bytes))), true};
}

} // namespace

FilePreviewState::FilePreviewState(QObject *parent)
    : FilePreviewState([](const QString &path) { return FileTextRecognizer::recognizeText(path); }, parent)
{
}

FilePreviewState::FilePreviewState(Recognizer recognizer, QObject *parent)
    : QObject(parent), m_recognizer(std::move(recognizer))
{
}

FilePreviewState::~FilePreviewState() = default;

void FilePreviewState::setPath(const QString &path)
{
    if (path == m_path)
        return;
    m_path = path;
    // A recognition still running for the previous file now fails the check in `finishRecognition`
    // and never reaches its `setRecognizing(false)`. The flag must therefore be cleared here, or
    // `recognize` would refuse the new file.
    ++m_run;
    setRecognizing(false);
    setText({});
    setStatus({});
    const PreviewText shown = readPlainText(path);
    m_plainText = shown.text;
    m_plainTextNote = shown.cut ? QStringLiteral("文件较长，这里只显示前 1 MiB 的内容。") : QString();
    emit pathChanged();
    const bool image = StudyImageReading::isImage(path);
    if (image != m_isImage) {
        m_isImage = image;
        emit isImageChanged();
    }
}

QString FilePreviewState::fileName() const
{
    return QFileInfo(m_path).fileName();
}

void FilePreviewState::recognize()
{
    if (m_recognizing || !m_isImage)
        return;
    setRecognizing(true);
    setStatus({});
    setText({});
    const quint64 run = ++m_run;
    // The recognition runs to its end even when the sheet closes; its result is then dropped.
    (void)QtConcurrent::run([recognizer = m_recognizer, path = m_path, run, self = QPointer(this)] {
        QString text;
        QString failure;
        try {
            text = recognizer(path);
        } catch (const std::exception &error) {
            failure = QString::fromUtf8(error.what());
            // An empty `failure` means success in `finishRecognition`, so an exception without a
            // message needs a text of its own.
            if (failure.isEmpty())
                failure = QStringLiteral("未知错误");
        }
        // `self` is tested in the application object's thread, the one that owns this GUI object,
        // and not on the pool thread, where the object could be destroyed between the test and the
        // call.
        QMetaObject::invokeMethod(
            qApp, [self, run, text, failure] {
                if (self)
                    self->finishRecognition(run, text, failure);
            },
            Qt::QueuedConnection);
    });
}

void FilePreviewState::finishRecognition(quint64 run, const QString &text, const QString &failure)
{
    if (run != m_run)
        return;
    if (!failure.isEmpty()) {
        setStatus(QStringLiteral("识别失败：") + failure);
    } else {
        setText(text);
        if (text.isEmpty())
            setStatus(QStringLiteral("未识别到文字"));
    }
    setRecognizing(false);
}

void FilePreviewState::copyText()
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    // Without this, an equal text copied earlier could satisfy the comparison below even if the
    // new write failed.
    clipboard->clear();
    auto *data = new QMimeData;
    data->setText(m_text);
    // The clipboard takes ownership of `data`, so it is not deleted here.
    clipboard->setMimeData(data);
    setStatus(clipboard->text() == m_text ? QStringLiteral("已复制") : QStringLiteral("复制失败"));
}

void FilePreviewState::setRecognizing(bool recognizing)
{
    if (recognizing == m_recognizing)
        return;
    m_recognizing = recognizing;
    emit recognizingChanged();
}

void FilePreviewState::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    emit textChanged();
}

void FilePreviewState::setStatus(const QString &status)
{
    if (status == m_status)
        return;
    m_status = status;
    emit statusChanged();
}

} // namespace kivora
