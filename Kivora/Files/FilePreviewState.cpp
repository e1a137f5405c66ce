#include "FilePreviewState.h"

#include "FileTextRecognizer.h"
#include "StudyImageReading.h"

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

/// A text file shown in the preview: at most its first 1 MiB, read as UTF-8.
QString readPlainText(const QString &path)
{
    if (!StudyFileTypes::conformsToText(StudyFileTypes::identifierOfFile(path)))
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.read(1 << 20));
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
    ++m_run;
    setRecognizing(false);
    setText({});
    setStatus({});
    m_plainText = readPlainText(path);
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
            if (failure.isEmpty())
                failure = QStringLiteral("未知错误");
        }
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
    clipboard->clear();
    auto *data = new QMimeData;
    data->setText(m_text);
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
