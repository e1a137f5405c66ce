/*
 * Checks UserDefaults, a typed key-value store kept in a JSON file where each value is tagged with
 * its type. Writes come in two kinds: set returns once the file is written, or false if that
 * failed, while setInBackground changes memory at once and leaves the file to flush, to a later
 * set or to the store's end. Most tests therefore look twice, at the live store and at a second
 * store opened on the same path. The rest cover files that cannot be parsed, read or replaced,
 * which must be kept, and use by several threads.
 */
#include "KivoraPlatform/Clock/Clock.h"
#include "tests/support/StandardMetaTypes.h"
#include "KivoraPlatform/Defaults/DefaultsValue.h"
#include "KivoraPlatform/Defaults/UserDefaults.h"
#include "KivoraPlatform/Files/AtomicFile.h"
#include "KivoraPlatform/Paths/AppPaths.h"
#include "tests/support/FileMode.h"
#include "tests/support/TestRegistry.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>


using namespace kivora;
using kivora::test::fileModeOf;

namespace {

// Hidden entries are included so that temporary files left behind would show up, and sorting by
// name lets the result be compared with a fixed list.
QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

// Collects the warnings of one logging category while it lives.
class WarningCapture {
public:
    // Takes over the process-wide Qt message handler until destruction. The handler is a plain
    // function pointer with no room for an object, so category and messages are static: only one
    // capture may live at a time, and a new one starts by clearing the list. Messages that do not
    // match are dropped, not passed to the previous handler.
    explicit WarningCapture(const char *category)
    {
        s_category = category;
        s_messages.clear();
        m_previous = qInstallMessageHandler(&WarningCapture::handle);
    }
    ~WarningCapture() { qInstallMessageHandler(m_previous); }
    QStringList messages() const { return s_messages; }

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        // context.category may be null, so it is tested before the comparison.
        if (type == QtWarningMsg && context.category && s_category == context.category)
            s_messages.append(message);
    }
    static inline QByteArray s_category;
    static inline QStringList s_messages;
    QtMessageHandler m_previous = nullptr;
};

// Values that look alike once written as text: the integer 1, the double 1.0, true, the string "1"
// and the byte "1". Only the type tag in the file keeps them apart.
const QVariant nestedArray = QVariantList{qint64(1), 1.0, true, QString("1"), QByteArray("1"),
                                          QVariantList{qint64(2)}, QVariantMap{{"k", false}}};
// Holds the integer 3 beside the double 3.0, and bytes that begin with zero, so their length of 2
// has to be given.
const QVariant nestedDictionary = QVariantMap{{"count", qint64(3)},
                                              {"ratio", 3.0},
                                              {"flags", QVariantList{true, false}},
                                              {"inner", QVariantMap{{"bytes", QByteArray("\x00\x01", 2)}}}};

} // namespace

// The macro specialises a Qt template, so it stands outside every namespace and ahead of the class
// that uses this type as a table column.
Q_DECLARE_METATYPE(std::function<void(kivora::UserDefaults &)>)

class UserDefaultsTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and each data row, so every run gets an empty
    // folder of its own; replacing the pointer deletes the previous one. The Config folder inside
    // is not created here, so a store has to make it with its first write.
    void init()
    {
        m_folder = std::make_unique<QTemporaryDir>();
        m_path = m_folder->filePath("Config/preferences.json");
    }

    // The rows are chosen for what plain JSON would lose: the difference between whole doubles and
    // integers, 64-bit range, zero bytes, and empty values, which must not turn into absent ones.
    void valuesKeepTheirTypeAcrossReload_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::newRow("bool true") << QVariant(true);
        QTest::newRow("bool false") << QVariant(false);
        QTest::newRow("integer 1") << QVariant(qint64(1));
        QTest::newRow("integer 0") << QVariant(qint64(0));
        QTest::newRow("largest integer") << QVariant(std::numeric_limits<qint64>::max());
        QTest::newRow("smallest integer") << QVariant(std::numeric_limits<qint64>::min());
        // This is 2^53 + 1. A double would round it to 9007199254740992, so integers cannot pass
        // through JSON's usual number type on their way to the file or back.
        QTest::newRow("integer beyond double precision") << QVariant(qint64(9007199254740993));
        QTest::newRow("double 1.0") << QVariant(1.0);
        QTest::newRow("double 0.1") << QVariant(0.1);
        QTest::newRow("tiny double") << QVariant(-2.5e-300);
        QTest::newRow("huge double") << QVariant(1e300);
        QTest::newRow("string 1") << QVariant(QString("1"));
        QTest::newRow("string true") << QVariant(QString("true"));
        QTest::newRow("empty string") << QVariant(QString());
        QTest::newRow("chinese string") << QVariant(QString::fromUtf8("有操作日志未能写入："));
        QTest::newRow("binary data") << QVariant(QByteArray("\x00\xff\x7f\n\"", 5));
        QTest::newRow("empty data") << QVariant(QByteArray());
        QTest::newRow("mixed array") << nestedArray;
        QTest::newRow("empty array") << QVariant(QVariantList());
        QTest::newRow("nested dictionary") << nestedDictionary;
        QTest::newRow("empty dictionary") << QVariant(QVariantMap());
    }

    void valuesKeepTheirTypeAcrossReload()
    {
        QFETCH(QVariant, value);
        const QString key = "family.index.v2.7C9D5A5E-1B1A-4A43-8F3B-2F4D0E3C9A11";
        {
            // The scope destroys the first store before the second opens the file, so the value
            // read below can only come from disk.
            UserDefaults defaults(m_path);
            defaults.set(key, value);
            defaults.set("neighbour", QString("stays"));
        }
        UserDefaults reloaded(m_path);
        const QVariant read = reloaded.object(key);
        // The type is compared apart from the value because QVariant regards an integer 1 and a
        // double 1.0 as equal.
        QCOMPARE(read.metaType(), value.metaType());
        QVERIFY2(DefaultsValue::same(read, value), qPrintable(read.toString()));
        QCOMPARE(reloaded.string("neighbour"), QString("stays"));
    }

    void setOverloadsChooseTheStoredType_data()
    {
        QTest::addColumn<std::function<void(UserDefaults &)>>("write");
        QTest::addColumn<QVariant>("expected");
        using Write = std::function<void(UserDefaults &)>;
        QTest::newRow("int") << Write([](UserDefaults &d) { d.set("k", 1); }) << QVariant(qint64(1));
        // Integers of any width are stored as qint64, so a reader does not have to know which type
        // the writer used.
        QTest::newRow("unsigned") << Write([](UserDefaults &d) { d.set("k", 7u); }) << QVariant(qint64(7));
        QTest::newRow("long") << Write([](UserDefaults &d) { d.set("k", -5L); }) << QVariant(qint64(-5));
        QTest::newRow("double") << Write([](UserDefaults &d) { d.set("k", 1.0); }) << QVariant(1.0);
        // 0.5 is exact as a float and as a double. With 0.1f the widened value would not equal
        // 0.1.
        QTest::newRow("float") << Write([](UserDefaults &d) { d.set("k", 0.5f); }) << QVariant(0.5);
        QTest::newRow("bool") << Write([](UserDefaults &d) { d.set("k", true); }) << QVariant(true);
        // A literal is a pointer, and C++ would sooner convert a pointer to bool than build a
        // QString from it. This row guards against text being stored as true.
        QTest::newRow("text literal") << Write([](UserDefaults &d) { d.set("k", "warmLight"); })
                                      << QVariant(QString("warmLight"));
        QTest::newRow("string list") << Write([](UserDefaults &d) { d.set("k", QStringList{"a", "b"}); })
                                     << QVariant(QVariantList{QString("a"), QString("b")});
        // The types inside containers and variants are brought to the same few as well: an int
        // becomes qint64, and the hash in the last row becomes a map whose element is widened.
        QTest::newRow("variant int") << Write([](UserDefaults &d) { d.set("k", QVariant(3)); })
                                     << QVariant(qint64(3));
        QTest::newRow("hash") << Write([](UserDefaults &d) { d.set("k", QVariant(QVariantHash{{"a", 1}})); })
                              << QVariant(QVariantMap{{"a", qint64(1)}});
    }

    void setOverloadsChooseTheStoredType()
    {
        QFETCH(std::function<void(UserDefaults &)>, write);
        QFETCH(QVariant, expected);
        UserDefaults defaults(m_path);
        write(defaults);
        QCOMPARE(defaults.object("k").metaType(), expected.metaType());
        QVERIFY(DefaultsValue::same(defaults.object("k"), expected));
    }

    // These have no place among the stored types. JSON has no notation for NaN or infinity, and
    // the largest quint64 would turn negative if it were forced into a qint64.
    void unsupportedValuesAreRefusedAndChangeNothing_data()
    {
        QTest::addColumn<std::function<void(UserDefaults &)>>("write");
        using Write = std::function<void(UserDefaults &)>;
        QTest::newRow("date") << Write([](UserDefaults &d) { d.set("k", QVariant(QDate(2024, 1, 1))); });
        QTest::newRow("date inside an array")
            << Write([](UserDefaults &d) { d.set("k", QVariantList{1, QDate(2024, 1, 1)}); });
        QTest::newRow("not a number") << Write([](UserDefaults &d) { d.set("k", std::nan("")); });
        QTest::newRow("infinity") << Write([](UserDefaults &d) { d.set("k", HUGE_VAL); });
        QTest::newRow("too large unsigned")
            << Write([](UserDefaults &d) { d.set("k", std::numeric_limits<quint64>::max()); });
        QTest::newRow("too large unsigned variant")
            << Write([](UserDefaults &d) { d.set("k", QVariant(std::numeric_limits<quint64>::max())); });
    }

    void unsupportedValuesAreRefusedAndChangeNothing()
    {
        QFETCH(std::function<void(UserDefaults &)>, write);
        UserDefaults defaults(m_path);
        defaults.set("k", qint64(5));
        const QByteArray before = AtomicFile::read(m_path);
        // Created after the value 5 was set, so the count of 0 below concerns the refused write
        // alone.
        QSignalSpy changes(&defaults, &UserDefaults::changed);

        // The exception must come before anything changes: memory, file and signal are each
        // checked for it.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, write(defaults));

        QCOMPARE(defaults.integer("k"), qint64(5));
        QCOMPARE(AtomicFile::read(m_path), before);
        QCOMPARE(changes.count(), 0);
    }

    // The lenient readers convert between bool, number and string, and give false, 0 or an empty
    // string where nothing fits. The strict ones answer only when the stored type is exactly
    // theirs, so an integer 2 is true for boolValue but empty for optionalBool.
    void lenientAndStrictReaders_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<bool>("asBool");
        QTest::addColumn<qint64>("asInteger");
        QTest::addColumn<double>("asDouble");
        QTest::addColumn<QString>("asString");
        QTest::addColumn<std::optional<bool>>("strictBool");
        QTest::addColumn<std::optional<qint64>>("strictInteger");
        const std::optional<bool> noBool;
        const std::optional<qint64> noInteger;
        QTest::newRow("missing") << QVariant() << false << qint64(0) << 0.0 << QString() << noBool << noInteger;
        QTest::newRow("bool false") << QVariant(false) << false << qint64(0) << 0.0 << QString("0")
                                    << std::optional(false) << noInteger;
        QTest::newRow("bool true") << QVariant(true) << true << qint64(1) << 1.0 << QString("1") << std::optional(true)
                                   << noInteger;
        QTest::newRow("integer 2") << QVariant(qint64(2)) << true << qint64(2) << 2.0 << QString("2") << noBool
                                   << std::optional(qint64(2));
        // The value is -2.75. Its integer reading is -2, cut towards zero; rounding down would
        // give -3.
        QTest::newRow("double 2.75") << QVariant(-2.75) << true << qint64(-2) << -2.75 << QString("-2.75") << noBool
                                     << noInteger;
        QTest::newRow("numeric string") << QVariant(QString("42")) << true << qint64(42) << 42.0 << QString("42") << noBool
                                        << noInteger;
        // A word can count as true without being a number, so the bool reader does not simply go
        // through the integer one.
        QTest::newRow("yes string") << QVariant(QString("YES")) << true << qint64(0) << 0.0 << QString("YES") << noBool
                                    << noInteger;
        QTest::newRow("data") << QVariant(QByteArray("1")) << false << qint64(0) << 0.0 << QString() << noBool
                              << noInteger;
        QTest::newRow("array") << QVariant(QVariantList{true}) << false << qint64(0) << 0.0 << QString() << noBool
                               << noInteger;
    }

    void lenientAndStrictReaders()
    {
        QFETCH(QVariant, stored);
        QFETCH(bool, asBool);
        QFETCH(qint64, asInteger);
        QFETCH(double, asDouble);
        QFETCH(QString, asString);
        QFETCH(std::optional<bool>, strictBool);
        QFETCH(std::optional<qint64>, strictInteger);
        UserDefaults defaults(m_path);
        // For the first row an invalid QVariant is set, which stores nothing; contains reports
        // that below.
        defaults.set("key", stored);

        QCOMPARE(defaults.boolValue("key"), asBool);
        QCOMPARE(defaults.integer("key"), asInteger);
        QCOMPARE(defaults.doubleValue("key"), asDouble);
        QCOMPARE(defaults.string("key"), asString);
        QCOMPARE(defaults.optionalBool("key"), strictBool);
        QCOMPARE(defaults.optionalInteger("key"), strictInteger);
        QCOMPARE(defaults.contains("key"), stored.isValid());
        // Holds because the rows with bytes and with an array store something that is not empty.
        // An empty one added to the table would break this line or the next.
        QCOMPARE(defaults.data("key").isEmpty(), stored.typeId() != QMetaType::QByteArray);
        QCOMPARE(defaults.array("key").isEmpty(), stored.typeId() != QMetaType::QVariantList);
        QVERIFY(defaults.dictionary("key").isEmpty());
    }

    void changedIsEmittedOnlyForRealChanges()
    {
        UserDefaults defaults(m_path);
        QSignalSpy changes(&defaults, &UserDefaults::changed);
        // Returns the number of signals since the last call and resets it, so each check below
        // covers only the lines directly above it.
        auto emitted = [&] {
            const int count = changes.count();
            changes.clear();
            return count;
        };

        defaults.set("ui.appearanceTheme", "cozyNight");
        QCOMPARE(emitted(), 1);
        defaults.set("ui.appearanceTheme", QString("cozyNight"));
        QCOMPARE(emitted(), 0);
        defaults.set("ui.appearanceTheme", "warmLight");
        QCOMPARE(emitted(), 1);

        defaults.set("n", 1);
        defaults.set("n", qint64(1));
        // Two writes, one change: int 1 and qint64 1 are stored as the same value. The double 1.0
        // and true that follow each count as new, because a change of type is a change.
        QCOMPARE(emitted(), 1);
        defaults.set("n", 1.0);
        QCOMPARE(emitted(), 1);
        defaults.set("n", true);
        QCOMPARE(emitted(), 1);

        defaults.set("d", nestedDictionary);
        defaults.set("d", nestedDictionary.toMap());
        QCOMPARE(emitted(), 1);
        QVariantMap altered = nestedDictionary.toMap();
        // Replaces the double 3.0 with the integer 3 deep inside the dictionary, which must be
        // noticed as well.
        altered["ratio"] = qint64(3);
        defaults.set("d", altered);
        QCOMPARE(emitted(), 1);

        defaults.remove("n");
        QVERIFY(!defaults.contains("n"));
        defaults.remove("n");
        defaults.set("n", QVariant());
        // One signal for three calls: only the first remove finds a value. Removing an absent key
        // and setting an invalid QVariant on it do nothing.
        QCOMPARE(emitted(), 1);

        defaults.set("learningLock.enabled", true);
        QCOMPARE(changes.count(), 1);
        QCOMPARE(changes.takeFirst().at(0).toString(), QString("learningLock.enabled"));
    }

    void everyChangeIsOnDiskBeforeSetReturns()
    {
        UserDefaults defaults(m_path);
        QVERIFY(defaults.set("diagnostics.sendReports", false));

        // Parses the file directly while the store is still open. Keys with dots are flat names at
        // the top level, each leading to an object with "type" and "value".
        const QJsonObject file = QJsonDocument::fromJson(AtomicFile::read(m_path)).object();
        QCOMPARE(file.value("diagnostics.sendReports").toObject().value("type").toString(), QString("bool"));
        // The fallback of true makes an absent value fail the comparison with false.
        QCOMPARE(file.value("diagnostics.sendReports").toObject().value("value").toBool(true), false);
        // File and folder are readable by their owner alone.
        QCOMPARE(fileModeOf(m_path), 0600u);
        QCOMPARE(fileModeOf(QFileInfo(m_path).path()), 0700u);

        QVERIFY(defaults.remove("diagnostics.sendReports"));
        QVERIFY(!UserDefaults(m_path).contains("diagnostics.sendReports"));
    }

    // A background change is in memory, and visible to other threads, before the call returns;
    // only the file lags behind. flush waits for it and tells whether the writing worked.
    void backgroundChangesAreReadAtOnce()
    {
        UserDefaults defaults(m_path);
        QSignalSpy changes(&defaults, &UserDefaults::changed);

        defaults.setInBackground("activityLog.firstFamily", QString("family-1"));
        QCOMPARE(defaults.optionalString("activityLog.firstFamily"), std::optional<QString>("family-1"));
        std::optional<QString> seenElsewhere;
        // The join comes before the comparison, so the other thread has finished with
        // `seenElsewhere` by then.
        std::thread([&] { seenElsewhere = defaults.optionalString("activityLog.firstFamily"); }).join();
        QCOMPARE(seenElsewhere, std::optional<QString>("family-1"));

        defaults.removeInBackground("activityLog.firstFamily");
        QVERIFY(!defaults.contains("activityLog.firstFamily"));
        defaults.setInBackground("family.index.a", QVariant());
        // One signal for the set and one for the remove. Setting an invalid value on a key that
        // was never stored adds none.
        QCOMPARE(changes.count(), 2);
        QVERIFY(defaults.flush());
        QVERIFY(!UserDefaults(m_path).contains("activityLog.firstFamily"));
    }

    // The file only ever moves forward: a reader never finds an older value after a newer
    // one, and a change written at once takes every earlier background change with it.
    void theFileFollowsTheChangesInOrder()
    {
        UserDefaults defaults(m_path);
        // Puts a first file in place before the reader starts, so the reader never meets an absent
        // one.
        QVERIFY(defaults.set("counter", -1));
        std::atomic<bool> writing = true;
        QString disorder;
        std::thread reader([&] {
            qint64 last = -1;
            while (writing && disorder.isEmpty()) {
                const QJsonObject file = QJsonDocument::fromJson(AtomicFile::read(m_path)).object();
                // The fallback of -2 lies below the starting value of -1, so a file that is cut
                // short or lacks the counter is reported as a step backwards too.
                const qint64 counter = file.value("counter").toObject().value("value").toInteger(-2);
                if (counter < last)
                    disorder = QString("the file went back from %1 to %2").arg(last).arg(counter);
                last = counter;
            }
        });
        for (int change = 0; change < 300; ++change) {
            defaults.setInBackground("counter", change);
            // Every 50th change, at 0, 50 and so on up to 250, is followed by a set that writes at
            // once.
            if (change % 50 != 0)
                continue;
            QVERIFY(defaults.set("mark", change));
            // No flush comes before this. The set of "mark" alone must have carried the waiting
            // counter to the file.
            QCOMPARE(UserDefaults(m_path).integer("counter"), qint64(change));
        }
        writing = false;
        // `disorder` is written by the reader thread without a lock, so it may be read here only
        // after the join.
        reader.join();
        QVERIFY2(disorder.isEmpty(), qPrintable(disorder));
        QVERIFY(defaults.flush());
        QCOMPARE(UserDefaults(m_path).integer("counter"), qint64(299));
        QCOMPARE(UserDefaults(m_path).integer("mark"), qint64(250));
    }

    // The destructor has to write what is still waiting. The loop ends at 199, and no flush or set
    // helps it along.
    void aStoreWritesWhatWaitsWhenItGoes()
    {
        {
            UserDefaults defaults(m_path);
            for (int change = 0; change < 200; ++change)
                defaults.setInBackground("counter", change);
        }
        QCOMPARE(UserDefaults(m_path).integer("counter"), qint64(199));
    }

    void theProgramStoreIsWrittenAtExit_data()
    {
        QTest::addColumn<QString>("ending");
        QTest::newRow("returns from main") << QString("return");
        QTest::newRow("calls exit without an application") << QString("exit");
    }

    // Exit handling can only be seen from outside, so a small separate program makes 200
    // background changes to its standard store and ends. Both endings have to leave the last
    // value, 199, in the file, although the program never calls flush.
    void theProgramStoreIsWrittenAtExit()
    {
        QFETCH(QString, ending);
        QProcess writer;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Sends the child's settings into this test's folder, away from those of the user who runs
        // the tests.
        environment.insert("XDG_CONFIG_HOME", m_folder->path());
        writer.setProcessEnvironment(environment);
        writer.setProcessChannelMode(QProcess::ForwardedChannels);
        writer.start(QStringLiteral(KIVORA_DEFAULTS_EXIT_WRITER), {ending});
        QVERIFY(writer.waitForFinished(30000));
        // A crash is told apart from an exit here; only after a normal exit does the exit code
        // mean anything.
        QCOMPARE(writer.exitStatus(), QProcess::NormalExit);
        QCOMPARE(writer.exitCode(), 0);
        QCOMPARE(UserDefaults(m_folder->filePath("Kivora/preferences.json")).integer("counter"), qint64(199));
    }

    void aFailedBackgroundWriteIsToldByFlush()
    {
        UserDefaults defaults(m_path);
        // A folder that is not empty now stands where the file should go, so the write cannot
        // succeed. It is made after the store was opened, which therefore began as a normal empty
        // one.
        QVERIFY(QDir().mkpath(m_path + "/blocker"));

        defaults.setInBackground("b", 2);

        QVERIFY(!defaults.flush());
        QCOMPARE(defaults.integer("b"), 2);
        QVERIFY(QDir(m_path).removeRecursively());
        // With the folder gone, the next write brings the whole store to disk, including the value
        // that failed before. That is why the sum is 2 + 3.
        QVERIFY(defaults.set("c", 3));
        UserDefaults reloaded(m_path);
        QCOMPARE(reloaded.integer("b") + reloaded.integer("c"), qint64(5));
    }

    // The first three are not a JSON object at all. The others are, but hold a value whose tag is
    // absent, unknown or at odds with its content; a single one, even deep inside an array, makes
    // the whole file count as unreadable.
    void unparsableFileIsKeptAside_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("not JSON") << QByteArray("{\"ui.appearanceTheme\": ");
        QTest::newRow("empty file") << QByteArray();
        QTest::newRow("no object") << QByteArray("[1, 2]");
        QTest::newRow("untagged value") << QByteArray("{\"n\": 3}");
        QTest::newRow("unknown type") << QByteArray("{\"n\": {\"type\": \"date\", \"value\": 3}}");
        QTest::newRow("integer with a fraction") << QByteArray("{\"n\": {\"type\": \"integer\", \"value\": 1.5}}");
        QTest::newRow("bool given as number") << QByteArray("{\"n\": {\"type\": \"bool\", \"value\": 1}}");
        QTest::newRow("data that is no Base64") << QByteArray("{\"n\": {\"type\": \"data\", \"value\": \"#*!\"}}");
        QTest::newRow("bad element deep inside")
            << QByteArray("{\"a\": {\"type\": \"array\", \"value\": [{\"type\": \"string\", \"value\": 5}]}}");
    }

    void unparsableFileIsKeptAside()
    {
        QFETCH(QByteArray, content);
        // The name of the kept file is built from this clock: 1700000000 seconds is 2023-11-14
        // 22:13:20 UTC, which gives the suffix 20231114T221320Z. The clock must be in place before
        // the store opens the file.
        ManualClock clock(1700000000.0);
        ScopedClock scoped(clock);
        AtomicFile::write(m_path, content, {.createParentFolder = true});
        const QString folder = QFileInfo(m_path).path();

        // Installed before the store, because the warning comes while the constructor loads the
        // file.
        WarningCapture warnings("com.veltrin.kivora.Defaults");
        UserDefaults defaults(m_path);

        QVERIFY(!defaults.contains("n"));
        QCOMPARE(warnings.messages().size(), 1);
        const QString aside = m_path + ".corrupt-20231114T221320Z";
        QVERIFY2(warnings.messages().first().contains(aside), qPrintable(warnings.messages().first()));
        // The one entry shows that the bad file was moved, not copied, and that no new file
        // appears until something is set.
        QCOMPARE(entriesOf(folder), QStringList{"preferences.json.corrupt-20231114T221320Z"});
        QCOMPARE(AtomicFile::read(aside), content);

        QVERIFY(defaults.set("ui.appearanceTheme", "eyeCareGreen"));
        // Checked again after a write, since saving the new settings must not touch the file kept
        // aside.
        QCOMPARE(AtomicFile::read(aside), content);
        QCOMPARE(UserDefaults(m_path).string("ui.appearanceTheme"), QString("eyeCareGreen"));
    }

    // The clock stands still, so both corrupt files ask for the same name. The second gets "-2"
    // added and the first keeps its content.
    void aSecondCorruptFileDoesNotReplaceTheFirst()
    {
        ManualClock clock(1700000000.0);
        ScopedClock scoped(clock);
        const QString folder = QFileInfo(m_path).path();
        AtomicFile::write(m_path, "first", {.createParentFolder = true});
        { UserDefaults defaults(m_path); }
        AtomicFile::write(m_path, "second");
        { UserDefaults defaults(m_path); }

        QCOMPARE(entriesOf(folder), (QStringList{"preferences.json.corrupt-20231114T221320Z",
                                                 "preferences.json.corrupt-20231114T221320Z-2"}));
        QCOMPARE(AtomicFile::read(m_path + ".corrupt-20231114T221320Z"), QByteArray("first"));
        QCOMPARE(AtomicFile::read(m_path + ".corrupt-20231114T221320Z-2"), QByteArray("second"));
    }

    void unreadableFileIsNeverOverwritten()
    {
        // A folder where the file should be cannot be read; it must survive every write.
        QVERIFY(QDir().mkpath(m_path + "/keep"));
        UserDefaults defaults(m_path);

        QVERIFY(!defaults.set("ui.appearanceTheme", "cozyNight"));
        // A failed write still changes the value in memory, so the program goes on with the user's
        // choice for as long as it runs.
        QCOMPARE(defaults.string("ui.appearanceTheme"), QString("cozyNight"));
        QVERIFY(QFileInfo(m_path + "/keep").isDir());
    }

    // A settings file linked to one outside the config folder is read, never written.
    void settingsAreNeverWrittenThroughASymbolicLink()
    {
        QTemporaryDir outside;
        const QString target = outside.filePath("elsewhere.json");
        // A temporary store makes a valid settings file at the target, so the link leads to
        // something that could be loaded.
        UserDefaults(target).set("a", 1);
        QFile original(target);
        QVERIFY(original.open(QIODevice::ReadOnly));
        const QByteArray before = original.readAll();
        QVERIFY(QDir().mkpath(QFileInfo(m_path).absolutePath()));
        QVERIFY(QFile::link(target, m_path));

        UserDefaults defaults(m_path);
        QVERIFY(!defaults.set("b", 2));

        QCOMPARE(defaults.integer("b"), 2);
        // Replacing a file by renaming would leave the target alone but swap the link for a
        // regular file. The link must still be there, and the target's bytes unchanged.
        QVERIFY(QFileInfo(m_path).isSymLink());
        QFile after(target);
        QVERIFY(after.open(QIODevice::ReadOnly));
        QCOMPARE(after.readAll(), before);
    }

    void failedWriteKeepsTheValueInMemory()
    {
        UserDefaults defaults(m_path);
        QVERIFY(defaults.set("a", 1));
        // The file has to go first, as no folder can be made under its name. The value 1 now
        // exists only in memory.
        QVERIFY(QFile::remove(m_path));
        QVERIFY(QDir().mkpath(m_path + "/blocker"));
        QSignalSpy changes(&defaults, &UserDefaults::changed);

        QVERIFY(!defaults.set("b", 2));

        QCOMPARE(defaults.integer("b"), 2);
        // The signal follows the change in memory, not the success of the write.
        QCOMPARE(changes.count(), 1);
        QVERIFY(QDir(m_path).removeRecursively());
        QVERIFY(defaults.set("c", 3));
        UserDefaults reloaded(m_path);
        // 1 + 2 + 3: the write of "c" also restores "a", whose file was deleted, and "b", which
        // never reached one.
        QCOMPARE(reloaded.integer("a") + reloaded.integer("b") + reloaded.integer("c"), qint64(6));
    }

    // Four threads make 240 writes to one store while reading each other's keys. Every thread
    // writes its own names, so the result is known in spite of the interleaving: all 120 numbered
    // keys are present and each "last" is 29.
    void concurrentWritersLoseNothing()
    {
        UserDefaults defaults(m_path);
        std::vector<std::thread> writers;
        for (int writer = 0; writer < 4; ++writer) {
            writers.emplace_back([&defaults, writer] {
                for (int round = 0; round < 30; ++round) {
                    defaults.set(QString("writer.%1.%2").arg(writer).arg(round), round);
                    defaults.set(QString("writer.%1.last").arg(writer), round);
                    (void)defaults.integer(QString("writer.%1.last").arg((writer + 1) % 4));
                }
            });
        }
        for (std::thread &writer : writers)
            writer.join();

        UserDefaults reloaded(m_path);
        for (int writer = 0; writer < 4; ++writer) {
            QCOMPARE(reloaded.integer(QString("writer.%1.last").arg(writer)), qint64(29));
            for (int round = 0; round < 30; ++round)
                QCOMPARE(reloaded.optionalInteger(QString("writer.%1.%2").arg(writer).arg(round)), std::optional<qint64>(round));
        }
    }

    void standardStoreFollowsTheIsolatedFolder()
    {
        // Isolation is switched on before standard() is asked for, because the store's path comes
        // from AppPaths. It is switched off again at the end, as the setting is shared by the
        // whole process.
        AppPaths::configure(true);
        UserDefaults &standard = UserDefaults::standard();
        QVERIFY(standard.set("ui.appearanceTheme", "cozyNight"));

        QCOMPARE(standard.filePath(), AppPaths::configRoot() + "/preferences.json");
        QVERIFY(standard.filePath().startsWith(AppPaths::isolatedRoot() + "/"));
        QVERIFY(QFile::exists(standard.filePath()));
        // The same object is returned on each call, so a reference to it can be kept.
        QCOMPARE(&UserDefaults::standard(), &standard);
        AppPaths::configure(false);
    }

private:
    // Deletes the folder and its content when replaced or destroyed, so a store on `m_path` should
    // not outlive the run that opened it.
    std::unique_ptr<QTemporaryDir> m_folder;
    QString m_path;
};

KIVORA_REGISTER_TEST(UserDefaultsTest)
#include "UserDefaultsTest.moc"
