#include "tests/Kivora/Files/StudyFileSamples.h"
#include "tests/KivoraCore/Household/HouseholdPeerProcess.h"
#include "tests/KivoraPlatform/Cloud/CloudTestSupport.h"
#include "tests/e2e/FamilyDesktopDriver.h"
#include "tests/e2e/HouseholdComputer.h"
#include "tests/e2e/KivoraProcess.h"
#include "tests/support/DesktopSession.h"
#include "tests/support/ScreenReader.h"
#include "tests/support/TestRegistry.h"
#include "tests/support/XWindowProbe.h"

#include "KivoraPlatform/Cloud/CloudFolder.h"
#include "KivoraPlatform/Paths/AppPaths.h"

#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <optional>

using namespace kivora;
using namespace kivora::test;
using Driver = FamilyDesktopDriver;

namespace {

const QString filesChild = QStringLiteral("小明");
const QString filesParentPIN = QStringLiteral("5791");
/// The program's pause between two refresh passes, set short for the test.
constexpr qint64 filesRefreshPeriod = 3000;
/// How long a change of the parents may take to show on the computer, on a loaded machine.
constexpr int filesFollowMs = 120000;
/// The local-network upload of the large file, on a loaded machine.
constexpr int filesSendMs = 300000;

const QString pictureName = QStringLiteral("识字卡.png");
const QString workbookName = QStringLiteral("练习册.pdf");
/// 100 Chinese characters: whole on the page, shortened to fit the file system on the shelf.
const QString lessonName = QString(96, u'课') + QStringLiteral("堂录像.mp4");
/// Lines the recogniser's three languages (simplified, traditional, English) read exactly.
const QStringList pictureLines{QStringLiteral("今天复习第三课"), QStringLiteral("學習繁體中文"), QStringLiteral("Kivora reads 2026")};
constexpr int workbookPages = 3;
/// Above the size from which files travel only over the local network.
constexpr qint64 lessonBytes = 60'000'000;

/// A file of `size` bytes that differ from block to block.
QString writeLargeFile(const QString &path, qint64 size)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    QByteArray block(1 << 20, '\0');
    for (qint64 written = 0, round = 0; written < size; ++round) {
        for (qsizetype i = 0; i < block.size(); i += 8)
            block[i] = char((round * 131 + i / 8) & 0xff);
        const qint64 piece = std::min<qint64>(block.size(), size - written);
        file.write(block.constData(), piece);
        written += piece;
    }
    return path;
}

} // namespace

/// A child's study files on the real program, from the parents' phone to the child's shelf.
/// The household (household_peer) has this computer and the child on it; the parents' phone
/// that shares files is family_peer, a process of its own under the parents' account. It
/// publishes a record the computer refuses (a name beyond the zone's bound), then a picture of
/// Chinese text and a three-page PDF through the cloud and a 60 MB video with a name of 100
/// Chinese characters over the local network to the program's receiver, which listens on
/// 127.0.0.1. The child finds all three on the files page, tags two of them (tags written
/// with "、") and filters by a tag, has the picture's text recognised and copied (the
/// clipboard read back with xclip), and turns the PDF's pages. The parents remove the PDF: it
/// leaves the page and the shelf, and the computer's receipts name exactly the two files it
/// still holds.
class FamilyFilesDesktopTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY2(m_driver.isConnected(), "no X display: run this test under xvfb-run"); }

    void theParentsFilesReachTheChildsShelf()
    {
        DesktopSession desktop;
        QVERIFY(Driver::enter(desktop));
        QTemporaryDir work;
        QVERIFY(work.isValid());
        setUpFamily(desktop, work.path());
        if (QTest::currentTestFailed())
            return;

        ScreenReader reader(desktop.variables().value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")));
        KivoraProcess kivora(QStringList{});
        kivora.setEnvironment(QStringLiteral("KIVORA_TEST_REFRESH_PERIOD_MS"), QString::number(filesRefreshPeriod));
        const QString portFile = work.filePath(QStringLiteral("receiver-port"));
        kivora.setEnvironment(QStringLiteral("KIVORA_TEST_FILE_RECEIVER_PORT_FILE"), portFile);
        const std::optional<uint32_t> window = m_driver.launch(kivora, desktop, reader);
        QVERIFY(window);
        m_display.setGeometry(*window, QRect(0, 0, 1200, 900));

        const auto clickButton = [&](const QString &name) { return [&, name] { m_driver.clickButton(reader, name); }; };
        const auto waitFor = [&](const QString &name) { return [&, name] { m_driver.waitFor(reader, name); }; };
        const auto showsPage = [&](const QString &name) { return [&, name] { waitForPage(reader, name); }; };
        if (!Driver::runSteps(reader, {
                 // The first start: the parent sets the PIN; the family's child arrives.
                 clickButton(QStringLiteral("前往家长设置")),
                 [&] { m_driver.typeInto(reader, QStringLiteral("新 PIN（4–6 位数字）"), filesParentPIN); },
                 [&] { m_driver.typeInto(reader, QStringLiteral("再次输入新 PIN"), filesParentPIN); },
                 clickButton(QStringLiteral("设置 PIN")),
                 waitFor(QStringLiteral("孩子昵称")),
                 clickButton(QStringLiteral("返回学习")),
                 [&] { m_driver.signInFamilyChild(reader, filesChild, filesFollowMs); },
                 // The parents publish, after a record the computer refuses; the child's page
                 // lists the large file as waiting for the local network until it is sent to
                 // the receiver, once that listens.
                 [&] { publishTheFiles(work.path()); },
                 clickButton(QStringLiteral("文件库")),
                 showsPage(QStringLiteral("文件库")),
                 [&] { waitForDetail(reader, lessonName, QStringLiteral(" · 等待局域网传输")); },
                 [&] { sendTheLesson(portFile); },
                 // All three arrive on the child's shelf, and the computer says it holds them.
                 [&] { waitUntilOnShelf(reader, {pictureName, workbookName, lessonName}); },
                 [&] { waitForReceipts({m_picture, m_workbook, m_lesson}); },
                 // Tags written with "、", then a filter by one of them.
                 [&] { editTags(reader, pictureName, QStringLiteral("语文、识字")); },
                 [&] { waitForDetail(reader, pictureName, QStringLiteral(" · 识字 · 语文")); },
                 [&] { editTags(reader, workbookName, QStringLiteral("数学")); },
                 [&] { waitForDetail(reader, workbookName, QStringLiteral(" · 数学")); },
                 [&] { m_driver.choose(reader, QStringLiteral("标签"), QStringLiteral("语文")); },
                 [&] { waitUntilListed(reader, {pictureName}); },
                 [&] { m_driver.choose(reader, QStringLiteral("标签"), QStringLiteral("全部标签")); },
                 [&] { waitUntilListed(reader, {pictureName, workbookName, lessonName}); },
                 // The picture: previewed, its text recognised and copied to the clipboard.
                 clickButton(pictureName),
                 // The copy button shows beside the recognised text, once there is some.
                 [&] { recognizeText(reader); },
                 clickButton(QStringLiteral("复制文字")),
                 waitFor(QStringLiteral("已复制")),
                 [&] { QTRY_COMPARE_WITH_TIMEOUT(clipboardText(), pictureLines.join(u'\n'), 15000); },
                 [&] { closeSheet(reader, pictureName); },
                 // The PDF, page by page.
                 clickButton(workbookName),
                 waitFor(QStringLiteral("第 1 / 3 页")),
                 clickButton(QStringLiteral("下一页")),
                 waitFor(QStringLiteral("第 2 / 3 页")),
                 clickButton(QStringLiteral("下一页")),
                 waitFor(QStringLiteral("第 3 / 3 页")),
                 clickButton(QStringLiteral("上一页")),
                 waitFor(QStringLiteral("第 2 / 3 页")),
                 [&] { closeSheet(reader, workbookName); },
                 // The parents remove the PDF: gone from the page and the shelf, and the
                 // computer's receipts name exactly the two files it still holds.
                 [&] { QCOMPARE(m_files->ask("remove " + m_child + " " + m_workbook, 60000), QStringLiteral("removed")); },
                 [&] { waitUntilListed(reader, {pictureName, lessonName}); },
                 [&] { QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(shelfFolder(m_workbook)), filesFollowMs); },
                 [&] { QVERIFY(QFileInfo::exists(shelfFolder(m_picture)) && QFileInfo::exists(shelfFolder(m_lesson))); },
                 [&] { waitForReceipts({m_picture, m_lesson}); },
                 [&] { m_driver.quitWithParentPIN(reader, kivora, *window, filesParentPIN); },
             }))
            return;
    }

private:
    /// The household with this computer and the child on it (household_peer), then the
    /// parents' phone for the files (family_peer, the same account), which brings the child's
    /// file library in line: the computer is let into it.
    void setUpFamily(const DesktopSession &desktop, const QString &work)
    {
        const QString cloud = CloudFolder::defaultPath();
        const QString parentsAccount = newCloudAccount();
        HouseholdPeerProcess parents(cloud, parentsAccount, QStringLiteral("parents"), work + QStringLiteral("/parents"));
        m_family = parents.require({QStringLiteral("create-household")}).value(QStringLiteral("household"));
        const QString thisComputer = joinHouseholdBeforeStart(desktop, parents, newCloudAccount());
        m_child = parents.require({QStringLiteral("add-child"), filesChild}).value(QStringLiteral("child"));
        parents.require({QStringLiteral("assign"), filesChild, thisComputer});
        parents.require({QStringLiteral("reconcile")});
        m_files.emplace(QStringLiteral(KIVORA_FAMILY_PEER), QStringList{cloud, parentsAccount},
                        homeEnvironment(work + QStringLiteral("/phone")));
        const QString access = m_files->ask("files-access " + m_child, 60000);
        QVERIFY2(access.startsWith(QStringLiteral("access ")) && access.endsWith(u' ' + thisComputer), qPrintable(access));
    }

    /// A record the computer refuses, then the picture and the PDF with their bytes in the
    /// cloud, the lesson without.
    void publishTheFiles(const QString &work)
    {
        QVERIFY(m_files->ask("publish-hostile " + m_child, 60000).startsWith(QStringLiteral("published ")));
        const auto publish = [&](const QString &path, const QString &name, const QString &type) {
            const QString answer = m_files->ask("publish " + m_child + " " + path + " " + name + " " + type, 60000);
            return answer.startsWith(QStringLiteral("published ")) ? answer.section(u' ', 1) : QString();
        };
        m_picture = publish(writeTextPicture(work + QStringLiteral("/picture.png"), pictureLines), pictureName,
                            QStringLiteral("public.png"));
        m_workbook = publish(writeStudyPDF(work + QStringLiteral("/workbook.pdf"), workbookPages), workbookName,
                             QStringLiteral("com.adobe.pdf"));
        m_lessonPath = writeLargeFile(work + QStringLiteral("/lesson.mp4"), lessonBytes);
        QVERIFY(!m_lessonPath.isEmpty());
        m_lesson = publish(m_lessonPath, lessonName, QStringLiteral("public.mpeg-4"));
        QVERIFY2(!m_picture.isEmpty() && !m_workbook.isEmpty() && !m_lesson.isEmpty(), "a file was not published");
    }

    /// Waits for the program's receiver to listen (it starts once the computer holds the
    /// child's file access), then sends the lesson to it until the computer proves all of it.
    void sendTheLesson(const QString &portFile)
    {
        QString port;
        const auto listening = [&] {
            QFile file(portFile);
            port = file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()) : QString();
            return port.toUInt() > 0;
        };
        QVERIFY2(QTest::qWaitFor(listening, filesFollowMs), "the program's study-file receiver did not listen");
        const QString sent = m_files->ask("send " + m_child + " " + m_lesson + " " + m_lessonPath + " " + port, filesSendMs);
        QCOMPARE(sent, QStringLiteral("sent %1").arg(lessonBytes));
    }

    void waitForPage(ScreenReader &reader, const QString &title)
    {
        QVERIFY2(QTest::qWaitFor([&] { return reader.find(Driver::application, QStringLiteral("heading"), title).has_value(); },
                                 Driver::readerLimitMs),
                 qPrintable(title));
    }

    /// The card buttons of the page: file name → what the reader says after it.
    static QMap<QString, QString> cards(ScreenReader &reader)
    {
        static const QStringList known{pictureName, workbookName, lessonName};
        QMap<QString, QString> shown;
        for (const ScreenReader::Control &control : reader.controls(Driver::application)) {
            if (ScreenReader::isButton(control.role) && known.contains(control.name))
                shown.insert(control.name, control.description);
        }
        return shown;
    }

    /// Waits until the page lists exactly `names`.
    void waitUntilListed(ScreenReader &reader, const QStringList &names)
    {
        QStringList listed;
        QStringList expected = names;
        expected.sort();
        const bool same = QTest::qWaitFor([&] { return (listed = cards(reader).keys()) == expected; }, filesFollowMs);
        QVERIFY2(same, qPrintable(listed.join(u',')));
    }

    /// Waits until the page lists `names`, each on the shelf: no waiting or progress text.
    void waitUntilOnShelf(ScreenReader &reader, const QStringList &names)
    {
        QMap<QString, QString> shown;
        const auto arrived = [&] {
            shown = cards(reader);
            for (const QString &name : names) {
                if (!shown.contains(name) || shown.value(name).contains(QStringLiteral("等待"))
                    || shown.value(name).contains(u'%'))
                    return false;
            }
            return true;
        };
        QVERIFY2(QTest::qWaitFor(arrived, filesFollowMs), qPrintable(QStringList(shown.values()).join(u'|')));
    }

    /// Waits until the card `name` reads with `ending` after its name.
    void waitForDetail(ScreenReader &reader, const QString &name, const QString &ending)
    {
        QString detail;
        QVERIFY2(QTest::qWaitFor([&] { return (detail = cards(reader).value(name)).endsWith(ending); }, filesFollowMs),
                 qPrintable(name + u':' + detail));
    }

    /// The card's menu (a right click), "编辑标签…", the tags typed into the sheet, saved.
    void editTags(ScreenReader &reader, const QString &name, const QString &tags)
    {
        std::optional<QRect> card;
        QVERIFY(QTest::qWaitFor([&] { return (card = reader.findButton(Driver::application, name)).has_value(); },
                                Driver::readerLimitMs));
        m_driver.input().click(card->center(), 3);
        m_driver.clickNamed(reader, QStringLiteral("编辑标签…"));
        m_driver.waitFor(reader, QStringLiteral("编辑标签"));
        // The only text field of that name: the page's tag filter of the same name is a list.
        m_driver.typeInto(reader, QStringLiteral("标签"), tags);
        m_driver.clickButton(reader, QStringLiteral("保存"));
        waitUntilGone(reader, QStringLiteral("编辑标签"));
    }

    /// A click on the page while a sheet is still closing would land on the sheet's shade.
    void waitUntilGone(ScreenReader &reader, const QString &name)
    {
        QVERIFY2(QTest::qWaitFor([&] { return !Driver::shows(reader.controls(Driver::application), name); },
                                 Driver::readerLimitMs),
                 qPrintable(name));
    }

    /// The preview sheet of `name` closed with its "完成".
    void closeSheet(ScreenReader &reader, const QString &name)
    {
        m_driver.clickButton(reader, QStringLiteral("完成"));
        QVERIFY2(QTest::qWaitFor([&] { return !reader.find(Driver::application, QStringLiteral("heading"), name); },
                                 Driver::readerLimitMs),
                 qPrintable(name));
    }

    /// Asks for the picture's text and waits for "复制文字". A click the opening sheet did not
    /// take yet (on a loaded machine) leaves "识别文字" as it was: it is clicked again then.
    void recognizeText(ScreenReader &reader)
    {
        const QString recognize = QStringLiteral("识别文字");
        const QString copy = QStringLiteral("复制文字");
        QDeadlineTimer deadline(filesFollowMs);
        while (!reader.findButton(Driver::application, copy) && !deadline.hasExpired()) {
            if (reader.findButton(Driver::application, recognize))
                m_driver.clickButton(reader, recognize);
            // The loop looks again until its deadline: a wait that ends empty-handed clicks once more.
            static_cast<void>(QTest::qWaitFor([&] { return !reader.findButton(Driver::application, recognize); }, 5000));
            static_cast<void>(
                QTest::qWaitFor([&] { return reader.findButton(Driver::application, copy).has_value(); }, 5000));
        }
        QStringList shown;
        for (const ScreenReader::Control &control : reader.controls(Driver::application))
            shown << control.name;
        QVERIFY2(reader.findButton(Driver::application, copy), qPrintable(shown.join(u'|')));
    }

    /// The desktop clipboard's text, as xclip reads it.
    static QString clipboardText()
    {
        QProcess xclip;
        xclip.start(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-o")});
        if (!xclip.waitForFinished(10000))
            return {};
        return QString::fromUtf8(xclip.readAllStandardOutput());
    }

    /// The folder of the file `id` on the child's family shelf.
    QString shelfFolder(const QString &id) const
    {
        return AppPaths::dataRoot() + QStringLiteral("/FileLibrary/") + m_family + u'/' + m_child + u'/' + id;
    }

    void waitForReceipts(const QStringList &ids)
    {
        QStringList sorted = ids;
        sorted.sort();
        const QString expected = QStringLiteral("receipts ") + sorted.join(u',');
        QString receipts;
        QVERIFY2(QTest::qWaitFor([&] { return (receipts = m_files->ask("receipts " + m_child, 30000)) == expected; },
                                 filesFollowMs),
                 qPrintable(receipts));
    }

    Driver m_driver;
    XWindowProbe m_display;
    std::optional<CloudHelperProcess> m_files;
    QString m_family;
    QString m_child;
    QString m_picture;
    QString m_workbook;
    QString m_lesson;
    QString m_lessonPath;
};

KIVORA_REGISTER_TEST(FamilyFilesDesktopTest)
#include "FamilyFilesDesktopTest.moc"
