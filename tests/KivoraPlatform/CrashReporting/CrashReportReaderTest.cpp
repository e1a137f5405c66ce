/*
 * Gives CrashReportReader the text of crash reports and compares the events it builds, then turns
 * events and debug images into JSON and back. A report is a header line, lines of a key and a
 * value, one line per frame and, after "maps", the memory map of the process; what is mostly
 * checked is that a frame's address leads to the mapped file that holds it. A slot ending in _data
 * gives the rows for the slot of the same name without that ending. A failed check returns from
 * its slot at once, so QVERIFY(event) guards the dereferences that follow it.
 */
#include "KivoraPlatform/CrashReporting/CrashReportReader.h"
#include "tests/support/StandardMetaTypes.h"
#include "tests/support/TestRegistry.h"

#include <QJsonArray>
#include <QTest>

#include <csignal>

using namespace kivora;

namespace {

// The four frames stand for four cases: 0x401234 lies in the second region of the executable,
// 0x7f0000001010 in the second region of libc, 0x7f0000003000 in [heap], and 0xdead below the
// first region. libunused.so is mapped but holds no frame, so it must not turn up among the
// images.
const QByteArray report = "kivora-crash 1\n"
                          "signal 11\n"
                          "thread 4242\n"
                          "time 1700000000\n"
                          "executable /opt/kivora/bin/kivora\n"
                          "frame 0x401234\n"
                          "frame 0x7f0000001010\n"
                          "frame 0x7f0000003000\n"
                          "frame 0xdead\n"
                          "maps\n"
                          "00400000-00401000 r--p 00000000 08:01 100 /opt/kivora/bin/kivora\n"
                          "00401000-00402000 r-xp 00001000 08:01 100 /opt/kivora/bin/kivora\n"
                          "7f0000000000-7f0000001000 r--p 00000000 08:01 200 /usr/lib/x86_64-linux-gnu/libc.so.6\n"
                          "7f0000001000-7f0000002000 r-xp 00001000 08:01 200 /usr/lib/x86_64-linux-gnu/libc.so.6\n"
                          "7f0000002000-7f0000004000 rw-p 00000000 00:00 0 [heap]\n"
                          "7f0000005000-7f0000006000 r-xp 00000000 08:01 300 /usr/lib/libunused.so\n";

} // namespace

// Keeps no state between its slots: each one builds its own text or event, or copies the constant
// report, so they can run in any order.
class CrashReportReaderTest : public QObject {
    Q_OBJECT

private slots:
    void framesAreTiedToTheirModules()
    {
        const std::optional<CrashEvent> event = CrashReportReader::read(report);
        QVERIFY(event);
        QCOMPARE(event->level, QStringLiteral("fatal"));
        QCOMPARE(event->timestamp, 1700000000.0);
        // The report text carries no id, so only the length of the one given to the event can be
        // checked.
        QCOMPARE(event->eventId.size(), 32);
        QCOMPARE(event->exceptions->size(), 1);
        const CrashException &exception = event->exceptions->first();
        QCOMPARE(exception.type, QStringLiteral("SIGSEGV"));
        QCOMPARE(exception.threadId, 4242);
        // The second member is handled: false for a fatal signal, while an error captured by the
        // running program has true.
        QCOMPARE(exception.mechanism, (CrashMechanism{QStringLiteral("signal"), false}));
        const QList<CrashFrame> &frames = exception.stacktrace->frames;
        QCOMPARE(frames.size(), 4);
        // The image address is the start of the module's first region, not of the region that
        // holds the frame: 0x401234 lies in 00401000-00402000, yet its image starts at 0x400000.
        // The frame counts as the app's own because its file is the one on the executable line.
        QCOMPARE(frames[0], (CrashFrame{"0x401234", "0x400000", {}, {}, true, "/opt/kivora/bin/kivora"}));
        QCOMPARE(frames[1], (CrashFrame{"0x7f0000001010", "0x7f0000000000", {}, {}, false,
                                        "/usr/lib/x86_64-linux-gnu/libc.so.6"}));
        // Anonymous memory and unmapped addresses belong to no module.
        QCOMPARE(frames[2], (CrashFrame{"0x7f0000003000", {}, {}, {}, {}, {}}));
        QCOMPARE(frames[3], (CrashFrame{"0xdead", {}, {}, {}, {}, {}}));
        QCOMPARE(event->threads->size(), 1);
        QVERIFY(event->threads->first().crashed && event->threads->first().current);
        // Only the modules the stack runs in are listed.
        QCOMPARE(event->debugImages->size(), 2);
        // The size runs from the module's first start to its last end, over both regions:
        // 0x7f0000002000 - 0x7f0000000000 = 0x2000.
        QCOMPARE(event->debugImages->at(1).toJson(),
                 (QJsonObject{{"type", "elf"}, {"code_file", "/usr/lib/x86_64-linux-gnu/libc.so.6"},
                              {"image_addr", "0x7f0000000000"}, {"image_size", 0x2000}}));
    }

    // Sets 9000 frames against 6000 regions, with the addresses at the edges of each file, where a
    // search that is off by one would pick the wrong module or none.
    void everyFrameOfALargeReportFindsItsModule()
    {
        // 3000 files of two regions each with a page free after them (about 350 KB of map
        // lines); frames at each file's first byte, its last byte and the free page after it,
        // from the last file back to the first.
        constexpr int files = 3000;
        constexpr quint64 base = 0x7f0000000000;
        // Four pages of 0x1000 bytes: one r--p, two r-xp and one left unmapped. Without the free
        // page, the address just past a file would be the first byte of the next one.
        constexpr quint64 fileSpan = 0x4000;
        const auto fileName = [](int file) { return QStringLiteral("/usr/lib/x86_64-linux-gnu/lib%1.so").arg(file); };
        QByteArray maps;
        for (int file = 0; file < files; ++file) {
            const quint64 start = base + quint64(file) * fileSpan;
            const QByteArray path = fileName(file).toUtf8();
            // File 0 gets inode 0 and is still expected as a module, so the inode's value must not
            // decide whether a region is backed by a file.
            maps += QByteArray::number(start, 16) + '-' + QByteArray::number(start + 0x1000, 16) + " r--p 00000000 08:01 "
                + QByteArray::number(file) + "  " + path + '\n';
            maps += QByteArray::number(start + 0x1000, 16) + '-' + QByteArray::number(start + 0x3000, 16)
                + " r-xp 00001000 08:01 " + QByteArray::number(file) + "  " + path + '\n';
        }
        // This report has no time line and must still be read. Naming file 0 as the executable
        // makes it the one module whose frames are the app's own.
        QByteArray text = "kivora-crash 1\nsignal 6\nthread 7\nexecutable " + fileName(0).toUtf8() + '\n';
        for (int file = files - 1; file >= 0; --file) {
            const quint64 start = base + quint64(file) * fileSpan;
            // For file 2, start is 0x7f0000008000, so the frames are at 0x7f0000008000,
            // 0x7f000000afff and 0x7f000000b000. A region's end address is not part of it, so the
            // last of these belongs to no file; file 3 begins at 0x7f000000c000.
            for (quint64 address : {start, start + 0x2fff, start + 0x3000})
                text += "frame 0x" + QByteArray::number(address, 16) + '\n';
        }
        text += "maps\n" + maps;
        // Keeps the input large if the number of files or the line format is changed later.
        QVERIFY(text.size() > 300 * 1024);

        const std::optional<CrashEvent> event = CrashReportReader::read(text);
        QVERIFY(event);
        const QList<CrashFrame> &frames = event->exceptions->first().stacktrace->frames;
        QCOMPARE(frames.size(), files * 3);
        // Frames stay in the order of the report: index 0 belongs to file 2999, and each file
        // takes three entries, the third on the free page.
        for (int file = files - 1, index = 0; file >= 0; --file, index += 3) {
            const QString image = QStringLiteral("0x") + QString::number(base + quint64(file) * fileSpan, 16);
            QCOMPARE(frames[index].imageAddress, std::optional<QString>(image));
            QCOMPARE(frames[index].package, std::optional<QString>(fileName(file)));
            QCOMPARE(frames[index].inApp, std::optional<bool>(file == 0));
            QCOMPARE(frames[index + 1].package, std::optional<QString>(fileName(file)));
            QCOMPARE(frames[index + 2].package, std::nullopt);
        }
        // One image per module, in the order the stack first runs in it.
        QCOMPARE(event->debugImages->size(), files);
        QCOMPARE(event->debugImages->first().codeFile.value_or(QString()), fileName(files - 1));
        // The image covers 0x1000 + 0x2000 = 0x3000 bytes; the free page after it is not counted.
        QCOMPARE(event->debugImages->last().toJson(),
                 (QJsonObject{{"type", "elf"}, {"code_file", fileName(0)}, {"image_addr", "0x7f0000000000"},
                              {"image_size", 0x3000}}));
    }

    // A map line names its module's file from the first "/" to the line's end; lines that
    // are no file-backed region of the form "start-end perms offset dev inode path" name none.
    void mapLines_data()
    {
        // The frame that mapLines looks up is at 0x400010, so a row expects a package only if a
        // well-formed line has a range around that address.
        QTest::addColumn<QByteArray>("maps");
        QTest::addColumn<std::optional<QString>>("package");
        const std::optional<QString> none;
        QTest::newRow("spaces in the path") << QByteArray("00400000-00401000 r--p 00000000 08:01 100 /opt/my lib/a b.so\n")
                                            << std::optional<QString>("/opt/my lib/a b.so");
        QTest::newRow("tabs, runs of spaces, carriage return")
            << QByteArray("00400000-00401000\tr--p  00000000 08:01 100 \t /opt/a.so \r\n") << std::optional<QString>("/opt/a.so");
        // The region that holds the frame is on the second line, at the lower address. A search
        // that takes the lines as already sorted could miss it.
        QTest::newRow("regions out of address order")
            << QByteArray("7f0000000000-7f0000001000 r--p 00000000 08:01 200 /opt/b.so\n"
                          "00400000-00401000 r--p 00000000 08:01 100 /opt/a.so\n")
            << std::optional<QString>("/opt/a.so");
        // One field is short, so the path does not count although the line holds a "/" and its
        // range fits the frame.
        QTest::newRow("no inode before the path") << QByteArray("00400000-00401000 r--p 00000000 08:01 /opt/a.so\n") << none;
        QTest::newRow("no range") << QByteArray("00400000 r--p 00000000 08:01 100 /opt/a.so\n") << none;
        QTest::newRow("range not hexadecimal") << QByteArray("0040000g-00401000 r--p 00000000 08:01 100 /opt/a.so\n")
                                               << none;
        // The range is 0x40000a up to 0x40100b, which still holds 0x400010.
        QTest::newRow("range in upper case") << QByteArray("0040000A-0040100B r--p 00000000 08:01 100 /opt/a.so\n")
                                             << std::optional<QString>("/opt/a.so");
        QTest::newRow("range without end") << QByteArray("00400000- r--p 00000000 08:01 100 /opt/a.so\n") << none;
        QTest::newRow("pseudo file") << QByteArray("00400000-00401000 rw-p 00000000 00:00 0 [stack]\n") << none;
    }

    void mapLines()
    {
        QFETCH(QByteArray, maps);
        QFETCH(std::optional<QString>, package);
        // The thread, time and executable lines are left out; the event must come about without
        // them.
        const std::optional<CrashEvent> event =
            CrashReportReader::read("kivora-crash 1\nsignal 11\nframe 0x400010\nmaps\n" + maps);
        QVERIFY(event);
        QCOMPARE(event->exceptions->first().stacktrace->frames.first().package, package);
        // The image list is dereferenced for the rows without a module too, so it has to be
        // present and empty there, not unset.
        QCOMPARE(event->debugImages->size(), package ? 1 : 0);
    }

    // A frame's address is hexadecimal after "0x", of either case; one that is no such number
    // or does not fit 64 bits reads as 0, as no module holds.
    void frameAddresses_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("inModule");
        QTest::newRow("lower case") << QByteArray("frame 0x400a10") << "0x400a10" << true;
        // Addresses are written back in lower case and without leading zeros, whatever their form
        // in the report.
        QTest::newRow("upper case") << QByteArray("frame 0x400A10") << "0x400a10" << true;
        // The number has 24 digits but a small value, so the count of digits alone must not be
        // taken for an overflow.
        QTest::newRow("leading zeros past 16 digits") << QByteArray("frame 0x000000000000000000400010") << "0x400010"
                                                      << true;
        QTest::newRow("spaces after it") << QByteArray("frame 0x400010 \t") << "0x400010" << true;
        QTest::newRow("largest") << QByteArray("frame 0xffffffffffffffff") << "0xffffffffffffffff" << false;
        // This is 2^64 + 0x400010. Cut to its low 64 bits it would be 0x400010 and wrongly land in
        // the module, so a number that does not fit has to become 0.
        QTest::newRow("past 64 bits") << QByteArray("frame 0x10000000000400010") << "0x0" << false;
        // Stopping at the bad digit would give 0x4000; the whole number is given up instead.
        QTest::newRow("not hexadecimal") << QByteArray("frame 0x4000g0") << "0x0" << false;
        QTest::newRow("prefix alone") << QByteArray("frame 0x") << "0x0" << false;
    }

    void frameAddresses()
    {
        QFETCH(QByteArray, line);
        QFETCH(QString, address);
        QFETCH(bool, inModule);
        // The one module covers 0x400000 to 0x400fff, so the rows with a valid small address fall
        // inside it, and both 0 and the largest address fall outside.
        const std::optional<CrashEvent> event = CrashReportReader::read(
            "kivora-crash 1\nsignal 11\n" + line + "\nmaps\n00400000-00401000 r--p 00000000 08:01 100 /opt/a.so\n");
        QVERIFY(event);
        const CrashFrame &frame = event->exceptions->first().stacktrace->frames.first();
        QCOMPARE(frame.instructionAddress, address);
        QCOMPARE(frame.package.has_value(), inModule);
    }

    void signalNames_data()
    {
        QTest::addColumn<int>("signal");
        QTest::addColumn<QString>("name");
        QTest::newRow("segv") << SIGSEGV << "SIGSEGV";
        QTest::newRow("abort") << SIGABRT << "SIGABRT";
        QTest::newRow("bus") << SIGBUS << "SIGBUS";
        QTest::newRow("ill") << SIGILL << "SIGILL";
        QTest::newRow("fpe") << SIGFPE << "SIGFPE";
        // A signal outside the named ones reads as "SIG" and its number, for example SIG10 where
        // SIGUSR1 is 10. The number depends on the platform, so the expected text is built from
        // the constant.
        QTest::newRow("other") << SIGUSR1 << QStringLiteral("SIG%1").arg(SIGUSR1);
    }

    void signalNames()
    {
        QFETCH(int, signal);
        QFETCH(QString, name);
        QCOMPARE(CrashReportReader::signalName(signal), name);
    }

    void whatIsNoReportIsRefused_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("foreign") << QByteArray("hello\nsignal 11\n");
        // A right header is not enough: without a signal line the text is refused as a whole, not
        // read as an event with gaps.
        QTest::newRow("torn before the signal") << QByteArray("kivora-crash 1\n");
        QTest::newRow("bad signal") << QByteArray("kivora-crash 1\nsignal x\n");
    }

    void whatIsNoReportIsRefused()
    {
        QFETCH(QByteArray, text);
        QVERIFY(!CrashReportReader::read(text));
    }

    // Starts from an event as the reader builds it and sets further members, so that the final
    // comparison covers optional members both set and unset.
    void eventsRoundTripThroughJson()
    {
        CrashEvent event = *CrashReportReader::read(report);
        event.release = QStringLiteral("kivora@1.2.0");
        event.message = QStringLiteral("something");
        event.contexts = {{"device", QJsonObject{{"model", "x"}}}};
        event.stacktrace = CrashStacktrace{{CrashFrame{"0x1", {}, "0x0", "main", true, {}}}, {{"rip", "0x1"}}};
        // An unset handled must come back unset; reading it as false would claim that the error
        // was not handled.
        event.exceptions->first().mechanism->handled.reset();
        // Beside the crashed thread stands one with a name, both flags false and no stack trace,
        // so that false and absent values are carried through as well.
        event.threads->append(CrashThread{7, QStringLiteral("worker"), false, false, std::nullopt});
        const std::optional<CrashEvent> decoded = CrashEvent::fromJson(event.toJson());
        QVERIFY(decoded);
        QCOMPARE(*decoded, event);
    }

    // Images of stored events come back with every member they had, whatever its kind.
    void debugImagesRoundTripThroughJson_data()
    {
        QTest::addColumn<QJsonObject>("image");
        // The members expected in otherMembers, in alphabetical order because keys() gives them
        // so, whatever their order in the image.
        QTest::addColumn<QStringList>("otherKeys");
        QTest::newRow("as the reader writes it")
            << QJsonObject{{"type", "elf"}, {"code_file", "/usr/lib/libc.so.6"}, {"image_addr", "0x7f0000000000"},
                           {"image_size", 0x2000}}
            << QStringList{};
        QTest::newRow("members of its own")
            << QJsonObject{{"type", "elf"}, {"code_file", "kivora"}, {"debug_id", "ab12"}, {"arch", "x86_64"}}
            << QStringList{"arch", "debug_id"};
        // A known key whose value is of the wrong kind cannot go into its typed member. It has to
        // move to otherMembers unchanged, or writing the image again would lose or alter it.
        QTest::newRow("known keys of other kinds")
            << QJsonObject{{"type", 3}, {"code_file", QJsonArray{"a"}}, {"image_addr", QJsonValue::Null},
                           {"image_size", 1.5}}
            << QStringList{"code_file", "image_addr", "image_size", "type"};
        // 1e300 has no fraction, so a check for whole numbers alone would let it through, but it
        // is far past the range of a 64-bit integer and must be kept as it was.
        QTest::newRow("a size past exact integers") << QJsonObject{{"image_size", 1e300}} << QStringList{"image_size"};
        QTest::newRow("empty") << QJsonObject{} << QStringList{};
    }

    void debugImagesRoundTripThroughJson()
    {
        QFETCH(QJsonObject, image);
        QFETCH(QStringList, otherKeys);
        const CrashDebugImage decoded = CrashDebugImage::fromJson(image);
        QCOMPARE(decoded.otherMembers.keys(), otherKeys);
        QCOMPARE(decoded.toJson(), image);
        // Takes the same image through a whole event with little more than an id and a level, so
        // the list of images is checked as well as the single image.
        const std::optional<CrashEvent> event = CrashEvent::fromJson(
            {{"event_id", "e"}, {"level", "fatal"}, {"debug_images", QJsonArray{image}}});
        QVERIFY(event);
        QCOMPARE(event->toJson().value("debug_images"), QJsonValue(QJsonArray{image}));
    }

    void malformedEventsAreRefused_data()
    {
        QTest::addColumn<QJsonObject>("json");
        const QJsonObject valid{{"event_id", "ab"}, {"level", "error"}};
        // The event that each row spoils in one place has to be accepted itself; otherwise the
        // rows could be refused for some other reason.
        QVERIFY(CrashEvent::fromJson(valid));
        QJsonObject noId = valid;
        noId.remove("event_id");
        QTest::newRow("no id") << noId;
        QJsonObject badList = valid;
        badList.insert("exceptions", "SIGSEGV");
        QTest::newRow("exceptions not a list") << badList;
        QJsonObject badType = valid;
        // A wrong kind inside an exception refuses the whole event, unlike in a debug image, where
        // such a value is kept aside.
        badType.insert("exceptions", QJsonArray{QJsonObject{{"type", 3}}});
        QTest::newRow("type not text") << badType;
    }

    void malformedEventsAreRefused()
    {
        QFETCH(QJsonObject, json);
        QVERIFY(!CrashEvent::fromJson(json));
    }
};

KIVORA_REGISTER_TEST(CrashReportReaderTest)
#include "CrashReportReaderTest.moc"
