#include "KivoraPlatform/Defaults/ParentSwitch.h"
#include "KivoraPlatform/Defaults/UserDefaults.h"
#include "tests/support/TestRegistry.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

// A parent's switch in the settings file, against someone who edits that file as text.

using namespace kivora;

namespace {

const QString lockSwitch = QStringLiteral("learningLock.enabled");

/// The keyring as far as the switch goes: one key, made on first use, or out of reach.
struct SwitchKeyring {
    // Empty until the source is first asked, which then fills it. It outlives the stores of a
    // test, as a real key outlives a run of the program.
    std::optional<QByteArray> key;
    bool reachable = true;

    // The returned function holds a pointer to this object, so the keyring must outlive the
    // ParentSwitch made from it. It looks at `reachable` on each call, so a test can cut the
    // keyring off later.
    ParentSwitch::KeySource source()
    {
        return [this]() -> std::optional<ParentSwitch::SigningKey> {
            if (!reachable)
                return std::nullopt;
            if (key)
                return ParentSwitch::SigningKey{*key, false};
            key = QByteArray(32, 'k');
            // The true marks a key made just now. Only then may an unsigned value be adopted; with
            // a key that existed before, as in the row that removes both entries, the lack of a
            // signature counts as tampering.
            return ParentSwitch::SigningKey{*key, true};
        };
    }
};

/// The lock's switch: off unless set, on when it cannot be trusted.
ParentSwitch lockSwitchIn(UserDefaults &defaults, SwitchKeyring &keyring)
{
    return ParentSwitch(defaults, lockSwitch, false, true, keyring.source());
}

// Edits the raw file with no store involved. The check that `from` occurs prints the file's text
// on failure, which tells a changed file format from a fault in the switch. The file is closed
// when the function returns, so the new text is there for the next store.
void editAsText(const QString &path, const QByteArray &from, const QByteArray &to)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QByteArray text = file.readAll();
    file.close();
    QVERIFY2(text.contains(from), text.constData());
    text.replace(from, to);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
}

} // namespace

class ParentSwitchTest : public QObject {
    Q_OBJECT

private slots:
    void theFirstReadAdoptsWhatIsStored_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<bool>("value");
        QTest::newRow("nothing stored: the default") << QVariant() << false;
        QTest::newRow("on, from an earlier version") << QVariant(true) << true;
        QTest::newRow("off, from an earlier version") << QVariant(false) << false;
    }

    // The first read finds no signature and a new key, so it takes the stored value, or the
    // default, and signs it. The second read comes from a new store on the same file with the same
    // keyring, and must find that signature.
    void theFirstReadAdoptsWhatIsStored()
    {
        QFETCH(QVariant, stored);
        QFETCH(bool, value);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("preferences.json"));
        SwitchKeyring keyring;
        {
            UserDefaults defaults(path);
            // In the first row `stored` is an invalid QVariant, which leaves the key unset.
            defaults.set(lockSwitch, stored);
            const ParentSwitch::Reading first = lockSwitchIn(defaults, keyring).read();
            QCOMPARE(first.value, value);
            QCOMPARE(first.verdict, ParentSwitch::Verdict::adopted);
        }
        UserDefaults reloaded(path);
        const ParentSwitch::Reading later = lockSwitchIn(reloaded, keyring).read();
        QCOMPARE(later.value, value);
        QCOMPARE(later.verdict, ParentSwitch::Verdict::signedValue);
    }

    void aParentsWriteReadsBack()
    {
        QTemporaryDir folder;
        UserDefaults defaults(folder.filePath(QStringLiteral("preferences.json")));
        SwitchKeyring keyring;
        const ParentSwitch lock = lockSwitchIn(defaults, keyring);
        QVERIFY(lock.write(true));
        // The second write must replace the signature along with the value; otherwise the off
        // would be read against the signature for on.
        QVERIFY(lock.write(false));
        UserDefaults reloaded(defaults.filePath());
        const ParentSwitch::Reading reading = lockSwitchIn(reloaded, keyring).read();
        QCOMPARE(reading.value, false);
        QCOMPARE(reading.verdict, ParentSwitch::Verdict::signedValue);
    }

    void editsReadAsTheSafeValue_data()
    {
        using Edit = std::function<void(const QString &path)>;
        QTest::addColumn<Edit>("edit");
        QTest::newRow("turned off in a text editor") << Edit([](const QString &path) {
            editAsText(path, "true", "false");
        });
        QTest::newRow("turned into a string") << Edit([](const QString &path) {
            // The match depends on the order of the members and the indentation in the file. If
            // the store lays out its JSON differently, this literal has to follow.
            editAsText(path, "\"type\": \"bool\",\n        \"value\": true", "\"type\": \"string\",\n        \"value\": \"false\"");
        });
        QTest::newRow("switch and signature removed") << Edit([](const QString &path) {
            UserDefaults defaults(path);
            defaults.remove(lockSwitch);
            // The signature is stored under the switch's own key with ".signature" added. Removing
            // both brings the store back to the look of a first run; only the existing key gives
            // it away.
            defaults.remove(lockSwitch + QStringLiteral(".signature"));
        });
        QTest::newRow("signature of the other value copied in") << Edit([](const QString &path) {
            UserDefaults defaults(path);
            // Goes through the store, so the file stays well formed, but the signature written for
            // true is left beside the false.
            defaults.set(lockSwitch, false);
        });
    }

    void editsReadAsTheSafeValue()
    {
        using Edit = std::function<void(const QString &path)>;
        QFETCH(Edit, edit);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("preferences.json"));
        SwitchKeyring keyring;
        {
            UserDefaults defaults(path);
            // Written as on, so the edits try to turn it off. The scope ends the store before the
            // file is changed.
            QVERIFY(lockSwitchIn(defaults, keyring).write(true));
        }
        edit(path);

        UserDefaults edited(path);
        const ParentSwitch::Reading reading = lockSwitchIn(edited, keyring).read();
        QCOMPARE(reading.value, true);
        QCOMPARE(reading.verdict, ParentSwitch::Verdict::tampered);
    }

    // With the key out of reach, a signature can be neither checked nor made. The signed off
    // therefore reads as on, and a write fails without touching what is stored.
    void withoutTheKeyringTheSafeValueIsRead()
    {
        QTemporaryDir folder;
        UserDefaults defaults(folder.filePath(QStringLiteral("preferences.json")));
        SwitchKeyring keyring;
        QVERIFY(lockSwitchIn(defaults, keyring).write(false));
        keyring.reachable = false;
        const ParentSwitch lock = lockSwitchIn(defaults, keyring);
        const ParentSwitch::Reading reading = lock.read();
        QCOMPARE(reading.value, true);
        QCOMPARE(reading.verdict, ParentSwitch::Verdict::unverifiable);
        QVERIFY(!lock.write(true));
        // Reads past the switch to show that the refused write left the earlier false in place.
        QCOMPARE(defaults.optionalBool(lockSwitch), std::optional<bool>(false));
    }
};

KIVORA_REGISTER_TEST(ParentSwitchTest)
#include "ParentSwitchTest.moc"
