// Thumbnails, PDF pages and text recognition of study files made in the test: pictures and
// PDF documents drawn here, rendered Chinese and English text read back with Tesseract, and
// damaged, empty and oversized files refused with their sentence.
#include "Kivora/Files/FileCoverCache.h"
#include "Kivora/Files/FileTextRecognizer.h"
#include "Kivora/Files/StudyImageReading.h"
#include "Kivora/Files/StudyFilePicture.h"
#include "Kivora/Files/StudyPDFPages.h"
#include "tests/Kivora/Files/StudyFileSamples.h"
#include "tests/KivoraPlatform/Cloud/CloudTestSupport.h"
#include "tests/support/TestRegistry.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace kivora;
using namespace kivora::test;

namespace {

template <class Call>
QString pictureSentenceOf(Call &&call)
{
    try {
        call();
    } catch (const std::exception &failure) {
        return QString::fromUtf8(failure.what());
    }
    return {};
}

} // namespace

class StudyFilePicturesTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_folder;

    QString path(const QString &name) const { return m_folder.filePath(name); }

private slots:
    void renderedTextIsRecognisedLineByLine()
    {
        const QStringList lines{QStringLiteral("今天复习第三课"), QStringLiteral("學習繁體中文"), QStringLiteral("Kivora reads 2026")};
        const QString picture = writeTextPicture(path(QStringLiteral("text.png")), lines);
        QCOMPARE(FileTextRecognizer::recognizeText(picture), lines.join(QLatin1Char('\n')));
    }

    void aPictureWithoutTextGivesNothing()
    {
        const QString picture = writePlainPicture(path(QStringLiteral("plain.png")), QSize(400, 300));
        QCOMPARE(FileTextRecognizer::recognizeText(picture), QString());
    }

    void thumbnailsFitAndAreCached()
    {
        const QString picture = writePlainPicture(path(QStringLiteral("wide.png")), QSize(2000, 1000));
        FileCoverCache cache;
        const std::optional<QImage> thumbnail = awaitCloud(cache.thumbnail(picture, QStringLiteral("public.png")));
        QVERIFY(thumbnail);
        QCOMPARE(thumbnail->size(), QSize(560, 280));
        // Served from memory: the file is no longer read.
        QFile::remove(picture);
        QCOMPARE(awaitCloud(cache.thumbnail(picture, QStringLiteral("public.png")))->size(), QSize(560, 280));

        const QString document = writeStudyPDF(path(QStringLiteral("讲义.PDF")), 2);
        QCOMPARE(StudyPDFPages::pageCount(document), 2);
        // A PDF by its name alone still draws on white.
        const std::optional<QImage> page = awaitCloud(cache.thumbnail(document, QStringLiteral("public.data")));
        QVERIFY(page);
        QCOMPARE(std::max(page->width(), page->height()), 560);
        QCOMPARE(page->pixelColor(2, 2), QColor(Qt::white));
        QCOMPARE(StudyPDFPages::renderPage(document, 1, 800).height(), 800);
    }

    void anotherFileForgetsThePagesOfAPDF()
    {
        StudyFilePicture picture;
        picture.setPage(0);
        picture.setPath(writeStudyPDF(path(QStringLiteral("三页.pdf")), 3));
        QTRY_COMPARE(picture.pageCount(), 3);
        // Another page of the same document keeps the count while it is drawn.
        picture.setPage(1);
        QCOMPARE(picture.pageCount(), 3);
        QTRY_VERIFY(picture.ready());
        // The preview of a text file draws nothing here: no pages of the document are left.
        picture.setPage(0);
        picture.setPath(QString());
        QCOMPARE(picture.pageCount(), 0);
        QVERIFY(!picture.ready());
        picture.setPath(writePlainPicture(path(QStringLiteral("after.png")), QSize(200, 100)));
        QTRY_VERIFY(picture.ready());
        QCOMPARE(picture.pageCount(), 0);
    }

    void badFilesAreRefusedWithTheirSentence_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("pictureSentence");
        QTest::addColumn<QString>("documentSentence");
        QTest::newRow("damaged PDF") << "damaged" << "无法读取这张图片。" << "PDF 文件已损坏，无法打开。";
        QTest::newRow("image bomb") << "bomb" << "图片太大，无法打开。" << "PDF 文件已损坏，无法打开。";
        QTest::newRow("zero bytes") << "empty" << "文件是空的。" << "文件是空的。";
    }

    void badFilesAreRefusedWithTheirSentence()
    {
        QFETCH(QString, kind);
        QFETCH(QString, pictureSentence);
        QFETCH(QString, documentSentence);
        QString file;
        if (kind == QLatin1String("damaged"))
            file = writeBytes(path(QStringLiteral("damaged.pdf")), QByteArray("%PDF-1.7\n1 0 obj << /Type /Catalog >>\n%%EOF"));
        else if (kind == QLatin1String("bomb"))
            file = writeImageBomb(path(QStringLiteral("bomb.png")), 100000, 100000);
        else
            file = writeBytes(path(QStringLiteral("empty.png")), {});
        QCOMPARE(pictureSentenceOf([&] { StudyImageReading::read(file, 560); }), pictureSentence);
        QCOMPARE(pictureSentenceOf([&] { StudyPDFPages::pageCount(file); }), documentSentence);
        QCOMPARE(pictureSentenceOf([&] { FileTextRecognizer::recognizeText(file); }), pictureSentence);
        // The card shows its kind's symbol instead; nothing is cached, and the file stays.
        FileCoverCache cache;
        QVERIFY(!awaitCloud(cache.thumbnail(file, QStringLiteral("com.adobe.pdf"))));
        QVERIFY(!awaitCloud(cache.thumbnail(file, QStringLiteral("public.png"))));
        QVERIFY(!cache.cached(file));
        QVERIFY(QFile::exists(file));
    }
};

KIVORA_REGISTER_TEST(StudyFilePicturesTest)
#include "StudyFilePicturesTest.moc"
