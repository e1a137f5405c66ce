// The preview sheet's state: which files offer recognition, the states of a recognition
// (text, nothing found, failure, a late result after the file changed) and the copy to the
// clipboard under Xvfb.
#include "Kivora/Files/FilePreviewState.h"
#include "tests/Kivora/Files/StudyFileSamples.h"
#include "tests/support/TestRegistry.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace kivora;
using namespace kivora::test;

// Each test builds its own state around a stub recogniser that ignores the path it is given, so no
// real recognition runs and the answer is fixed by the test. The files lie in one temporary folder
// shared by the tests and removed with this object.
class FilePreviewStateTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_folder;

    QString picture(const QString &name) const
    {
        return writePlainPicture(m_folder.filePath(name), QSize(40, 30));
    }

private slots:
    void onlyPicturesOfferRecognition()
    {
        // The stub's empty answer plays no part here: the single recognize() call is made on a
        // text file.
        FilePreviewState state([](const QString &) { return QString(); }, nullptr);
        state.setPath(picture(QStringLiteral("a.png")));
        QVERIFY(state.isImage());
        QCOMPARE(state.fileName(), QStringLiteral("a.png"));
        state.setPath(writeStudyPDF(m_folder.filePath(QStringLiteral("b.pdf")), 1));
        QVERIFY(!state.isImage());
        state.setPath(writeBytes(m_folder.filePath(QStringLiteral("c.txt")), "第一课"));
        QVERIFY(!state.isImage());
        // On a file that is not a picture the call must do nothing. The flag is read straight
        // away, before the event loop could end a recognition begun by mistake.
        state.recognize();
        QVERIFY(!state.recognizing());
    }

    void aLongTextFileIsShownInPartAndSaysSo_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("noted");
        // 1 << 20 is 1,048,576 bytes. The rows lie on both sides of this limit: exactly that size
        // is shown whole without a note, one more byte brings the note. The last row has 349,535
        // characters of three bytes, 1,048,605 in all, so the cut falls inside a character that
        // must be left out whole.
        const qsizetype mebibyte = 1 << 20;
        QTest::newRow("short") << QByteArray("第一课") << QStringLiteral("第一课") << false;
        QTest::newRow("exactly 1 MiB") << QByteArray(mebibyte, 'a') << QString(mebibyte, u'a') << false;
        QTest::newRow("one byte more") << QByteArray(mebibyte + 1, 'a') << QString(mebibyte, u'a') << true;
        // 1 MiB holds 349,525 characters of three bytes and the first byte of the next one.
        QTest::newRow("cut inside a character") << QByteArray("课").repeated(mebibyte / 3 + 10)
                                                << QString(mebibyte / 3, u'课') << true;
    }
    void aLongTextFileIsShownInPartAndSaysSo()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, shown);
        QFETCH(bool, noted);
        FilePreviewState state([](const QString &) { return QString(); }, nullptr);
        // The byte count in the name gives each row its own file, for example notes-9.txt for the
        // three characters of the short row.
        state.setPath(writeBytes(m_folder.filePath(QStringLiteral("notes-%1.txt").arg(bytes.size())), bytes));
        QCOMPARE(state.plainText(), shown);
        QCOMPARE(state.plainTextNote(), noted ? QStringLiteral("文件较长，这里只显示前 1 MiB 的内容。") : QString());
        // Another file starts without the note.
        state.setPath(picture(QStringLiteral("after.png")));
        QCOMPARE(state.plainTextNote(), QString());
    }

    void recognitionEndsInTextNothingOrFailure_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("status");
        // Plain literals in these rows become QString values read as UTF-8, which is what the
        // QString columns need.
        QTest::newRow("three lines") << "一\n二\nthree" << false << "一\n二\nthree" << "";
        QTest::newRow("nothing") << "" << false << "" << "未识别到文字";
        QTest::newRow("failure") << "图片太大，无法打开。" << true << "" << "识别失败：图片太大，无法打开。";
    }

    void recognitionEndsInTextNothingOrFailure()
    {
        QFETCH(QString, answer);
        QFETCH(bool, fails);
        QFETCH(QString, text);
        QFETCH(QString, status);
        FilePreviewState state(
            [answer, fails](const QString &) -> QString {
                // The message travels through what() as UTF-8 bytes, so the expected status also
                // proves that the Chinese sentence survives the exception, behind its prefix.
                if (fails)
                    throw std::runtime_error(answer.toStdString());
                return answer;
            },
            nullptr);
        state.setPath(picture(QStringLiteral("p.png")));
        state.recognize();
        // This holds because the result is not applied before the event loop runs again.
        // QTRY_VERIFY then runs that loop until the flag falls or its time is up.
        QVERIFY(state.recognizing());
        QTRY_VERIFY(!state.recognizing());
        QCOMPARE(state.text(), text);
        QCOMPARE(state.status(), status);
    }

    void aLateResultForAnotherFileIsDropped()
    {
        // Starts at zero, so the recogniser blocks in acquire() until the test releases it; it
        // must therefore run off the test's thread. Declared before the state, the semaphore is
        // destroyed after it, since the stub holds a reference to it.
        QSemaphore release;
        FilePreviewState state(
            [&release](const QString &) {
                release.acquire();
                return QStringLiteral("旧的文字");
            },
            nullptr);
        state.setPath(picture(QStringLiteral("old.png")));
        state.recognize();
        state.setPath(picture(QStringLiteral("new.png")));
        // Released only after the path has changed, so the old answer is certain to be late.
        release.release();
        // That nothing arrives cannot be polled for, so the test handles events for a fixed time
        // in which a wrongly accepted answer would show up in text().
        QTest::qWait(200);
        QCOMPARE(state.text(), QString());
        QVERIFY(!state.recognizing());
    }

    void copyingPutsExactlyTheTextOnTheClipboard()
    {
        FilePreviewState state([](const QString &) { return QStringLiteral("学习\nstudy"); }, nullptr);
        state.setPath(picture(QStringLiteral("c.png")));
        state.recognize();
        QTRY_VERIFY(!state.recognizing());
        state.copyText();
        QCOMPARE(state.status(), QStringLiteral("已复制"));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("学习\nstudy"));
        // A new recognition clears the text and the status first.
        state.recognize();
        // Read before any waiting, so these checks see the cleared state and not the second
        // result, which would be the same text again.
        QCOMPARE(state.status(), QString());
        QCOMPARE(state.text(), QString());
        // Lets the second recognition finish before the state goes out of scope.
        QTRY_VERIFY(!state.recognizing());
    }
};

KIVORA_REGISTER_TEST(FilePreviewStateTest)
#include "FilePreviewStateTest.moc"
