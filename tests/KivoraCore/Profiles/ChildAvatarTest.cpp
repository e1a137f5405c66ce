/*
 * Checks a child's avatar, which is either one of four presets or a photo, in its JSON form, its
 * equality and its import from a picture file. The JSON tests compare exact objects and exact
 * error texts, so a change in the stored form or in the reporting of bad data shows up. The import
 * tests write real files into a temporary folder, hand their URLs to the importer and then examine
 * the resulting JPEG or the failure text.
 */
#include "KivoraCore/Foundation/Json.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Profiles/ChildAvatar.h"
#include "tests/KivoraCore/Media/TestImages.h"
#include "tests/support/FailureMessage.h"
#include "tests/support/TestRegistry.h"

#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

using namespace kivora;
using kivora::test::pairingFailureOf;
using namespace kivora::testing;
using Preset = ChildAvatar::Preset;

namespace {

// Text that does not parse, or whose top level is not an object, comes out as an empty object
// without any error. A row for a bare number therefore has to build its QJsonValue directly.
QJsonValue jsonValue(const char *text)
{
    return QJsonDocument::fromJson(text).object();
}

} // namespace

class ChildAvatarTest : public QObject {
    Q_OBJECT

private slots:
    void presetsInRawValueOrder()
    {
        QCOMPARE(ChildAvatar::allPresets.size(), size_t(4));
        // A preset is stored as its number, so its place in the list has to equal its raw value.
        // Reordering the presets would make stored avatars show a different picture.
        for (size_t raw = 0; raw < ChildAvatar::allPresets.size(); ++raw)
            QCOMPARE(ChildAvatar::preset(ChildAvatar::allPresets[raw]).toJson(),
                     QJsonValue(QJsonObject{{"preset", QJsonObject{{"_0", qint64(raw)}}}}));
        QCOMPARE(ChildAvatar::allPresets[0], Preset::rabbit);
        QCOMPARE(ChildAvatar::allPresets[3], Preset::cat);
    }

    void jsonRoundTrip_data()
    {
        QTest::addColumn<QByteArray>("photo"); // empty: the fox preset
        QTest::addColumn<QJsonValue>("expected");
        QTest::newRow("preset") << QByteArray() << jsonValue(R"({"preset":{"_0":2}})");
        // These eight bytes only begin like a JPEG. photo() and fromJson() carry them unchanged,
        // so neither step may decode or re-encode the picture.
        QTest::newRow("photo") << QByteArray("\xff\xd8\xff\xe0jpeg", 8)
                               << jsonValue(R"({"photo":{"_0":"/9j/4GpwZWc="}})");
    }

    void jsonRoundTrip()
    {
        QFETCH(QByteArray, photo);
        QFETCH(QJsonValue, expected);
        const ChildAvatar avatar = photo.isEmpty() ? ChildAvatar::preset(Preset::fox) : ChildAvatar::photo(photo);
        QCOMPARE(avatar.toJson(), expected);
        QCOMPARE(ChildAvatar::fromJson(expected), avatar);
    }

    // Extra keys are skipped at both levels, and "mood" does not count towards the one key
    // expected. Only known keys are counted, which is why "preset" together with "photo" is
    // refused below.
    void unknownKeysAreIgnored()
    {
        QCOMPARE(ChildAvatar::fromJson(jsonValue(R"({"preset":{"_0":1,"x":0},"mood":"happy"})")),
                 ChildAvatar::preset(Preset::bear));
    }

    void refusedJson_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QString>("description");
        const QString keyCount = "Invalid number of keys found, expected one.";
        // The valid numbers are 0 to 3, so 4 and -1 are the nearest values outside at either end.
        QTest::newRow("preset 4") << jsonValue(R"({"preset":{"_0":4}})") << "Unknown raw value 4.";
        QTest::newRow("preset -1") << jsonValue(R"({"preset":{"_0":-1}})") << "Unknown raw value -1.";
        QTest::newRow("empty object") << jsonValue("{}") << keyCount;
        QTest::newRow("both keys") << jsonValue(R"({"preset":{"_0":0},"photo":{"_0":""}})") << keyCount;
        QTest::newRow("preset as text") << jsonValue(R"({"preset":{"_0":"fox"}})")
                                        << "Expected an integer but found a string instead.";
        QTest::newRow("photo not Base64") << jsonValue(R"({"photo":{"_0":"***"}})") << "Encountered Data is not valid Base64.";
        QTest::newRow("no payload") << jsonValue(R"({"preset":{}})") << "No value associated with key \"_0\".";
        QTest::newRow("not an object") << QJsonValue(2) << "Expected an object but found a number instead.";
    }

    void refusedJson()
    {
        QFETCH(QJsonValue, value);
        QFETCH(QString, description);
        try {
            ChildAvatar::fromJson(value);
            // QFAIL leaves the function, so a value that decodes cannot pass unnoticed. An
            // exception of another type is not caught here and fails the test too.
            QFAIL("decoded");
        } catch (const DecodingError &error) {
            QCOMPARE(error.description(), description);
        }
    }

    void equality()
    {
        QVERIFY(ChildAvatar::preset(Preset::cat) == ChildAvatar::preset(Preset::cat));
        QVERIFY(ChildAvatar::preset(Preset::cat) != ChildAvatar::preset(Preset::fox));
        QVERIFY(ChildAvatar::photo("a") == ChildAvatar::photo("a"));
        QVERIFY(ChildAvatar::photo("a") != ChildAvatar::photo("b"));
        // An empty photo is still a photo: the kind is compared as well as the content, so it
        // differs from the preset with raw value 0.
        QVERIFY(ChildAvatar::photo(QByteArray()) != ChildAvatar::preset(Preset::rabbit));
    }

    void importedPhotoIsASmallUprightSquare_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("side");
        // The side follows the shorter edge: 168 is three quarters of 224, as 3000 is of 4000. The
        // much larger source so ends up smaller than the 500-pixel square.
        QTest::newRow("4000x3000 turned by EXIF") << jpegWithOrientation(quadrantImage(4000, 3000), 6) << 168;
        QTest::newRow("square PNG") << encoded(quadrantImage(500, 500), "png") << 224;
    }

    void importedPhotoIsASmallUprightSquare()
    {
        QFETCH(QByteArray, file);
        QFETCH(int, side);
        // The file name has no extension, so the importer has to recognise the format from the
        // contents.
        const QString path = writeFile("picked", file);
        const ChildAvatar avatar = ChildAvatar::importingPhoto(QUrl::fromLocalFile(path));
        QVERIFY(avatar.isPhoto());
        QVERIFY(avatar.photoData().size() <= 32768);
        // Naming the format makes the load fail for anything but JPEG, which proves that the PNG
        // row was re-encoded and not copied.
        const QImage image = QImage::fromData(avatar.photoData(), "jpeg");
        QCOMPARE(image.size(), QSize(side, side));
        // Upright: the stored bottom-left (blue) is shown at the top left.
        QVERIFY(looksLike(image.pixel(5, 5), side == 168 ? QColor(Qt::blue) : QColor(Qt::red)));
    }

    // Two different failures: contents that cannot be opened as a picture at all, and a file with
    // the eight-byte PNG signature, recognised as a picture but impossible to decode.
    void importRefusals_data()
    {
        QTest::addColumn<QString>("fileName"); // empty: no file
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<QString>("expected");
        const QString cannotOpen = "无法读取照片，请选择其他图片。";
        QTest::newRow("text file") << "notes.jpg" << QByteArray("shopping list\n") << cannotOpen;
        QTest::newRow("empty file") << "empty.png" << QByteArray() << cannotOpen;
        QTest::newRow("missing file") << QString() << QByteArray() << cannotOpen;
        QTest::newRow("damaged picture") << "damaged.png" << QByteArray("\x89PNG\r\n\x1a\nrest", 12)
                                         << "无法读取图片。";
    }

    void importRefusals()
    {
        QFETCH(QString, fileName);
        QFETCH(QByteArray, contents);
        QFETCH(QString, expected);
        // No test writes absent.jpg, so the folder exists and only the file is missing.
        const QString path = fileName.isEmpty() ? m_folder.filePath("absent.jpg") : writeFile(fileName, contents);
        QCOMPARE(pairingFailureOf([&] { ChildAvatar::importingPhoto(QUrl::fromLocalFile(path)); }), expected);
    }

    void remoteAddressIsRefused()
    {
        // A URL that is not a local file gets the same text as an unreadable one.
        QCOMPARE(pairingFailureOf([] { ChildAvatar::importingPhoto(QUrl("https://example.com/a.jpg")); }),
                 QString("无法读取照片，请选择其他图片。"));
    }

private:
    QString writeFile(const QString &name, const QByteArray &contents)
    {
        const QString path = m_folder.filePath(name);
        QFile file(path);
        // QFAIL cannot be used in a function that returns a value, so a failed write ends the
        // whole run. Opening for writing truncates, which lets rows reuse a name.
        if (!file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

    // Shared by all tests of this object and deleted with it. Files from earlier rows are still
    // there, so a test that needs a missing file must pick an unused name.
    QTemporaryDir m_folder;
};

KIVORA_REGISTER_TEST(ChildAvatarTest)
#include "ChildAvatarTest.moc"
