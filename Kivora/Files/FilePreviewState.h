#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace kivora {

/// What the preview sheet of a study file shows besides the file itself: whether it is a
/// picture (then its text can be recognised), the recognition's progress, the recognised text
/// and the last status line; and the copy of that text to the clipboard. GUI thread; the
/// recognition runs on the thread pool, and a result that arrives after the sheet closed
/// changes nothing.
class FilePreviewState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString path READ path WRITE setPath NOTIFY pathChanged)
    Q_PROPERTY(QString fileName READ fileName NOTIFY pathChanged)
    Q_PROPERTY(bool isImage READ isImage NOTIFY isImageChanged)
    /// The file's text when it is plain text (its first 1 MiB), else empty.
    Q_PROPERTY(QString plainText READ plainText NOTIFY pathChanged)
    /// "文件较长，这里只显示前 1 MiB 的内容。" when `plainText` is only the start of the file.
    Q_PROPERTY(QString plainTextNote READ plainTextNote NOTIFY pathChanged)
    Q_PROPERTY(bool recognizing READ recognizing NOTIFY recognizingChanged)
    Q_PROPERTY(QString text READ text NOTIFY textChanged)
    Q_PROPERTY(QString status READ status NOTIFY statusChanged)

public:
    /// Recognises the text of the picture at a path; may throw. The program's is Tesseract.
    using Recognizer = std::function<QString(const QString &)>;

    explicit FilePreviewState(QObject *parent = nullptr);
    FilePreviewState(Recognizer recognizer, QObject *parent);
    ~FilePreviewState() override;

    QString path() const { return m_path; }
    /// Starts fresh for the file at `path`: no text, no status; looks whether it is a picture.
    void setPath(const QString &path);
    QString fileName() const;
    bool isImage() const { return m_isImage; }
    QString plainText() const { return m_plainText; }
    QString plainTextNote() const { return m_plainTextNote; }
    bool recognizing() const { return m_recognizing; }
    QString text() const { return m_text; }
    QString status() const { return m_status; }

    /// Clears text and status and recognises the picture's text: "未识别到文字" when there is
    /// none, "识别失败：<reason>" when it fails. Nothing while one runs or for another kind.
    Q_INVOKABLE void recognize();
    /// Puts the text on the clipboard alone: "已复制", or "复制失败" when the clipboard does
    /// not hold it afterwards.
    Q_INVOKABLE void copyText();

signals:
    void pathChanged();
    void isImageChanged();
    void recognizingChanged();
    void textChanged();
    void statusChanged();

private:
    void setRecognizing(bool recognizing);
    void setText(const QString &text);
    void setStatus(const QString &status);
    void finishRecognition(quint64 run, const QString &text, const QString &failure);

    Recognizer m_recognizer;
    QString m_path;
    bool m_isImage = false;
    QString m_plainText;
    QString m_plainTextNote;
    bool m_recognizing = false;
    QString m_text;
    QString m_status;
    /// Raised by every new file and recognition: a late result of an older run is dropped.
    quint64 m_run = 0;
};

} // namespace kivora
