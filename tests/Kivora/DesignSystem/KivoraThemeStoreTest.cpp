/*
 * Tests how the theme store loads, saves and announces the chosen theme, with a preferences file
 * in a temporary folder. Each test opens a UserDefaults on that file and builds a store over it,
 * then looks at the store, its kindChanged signal and the saved value. Unknown saved values must
 * lead to warmLight without being overwritten until a theme is picked.
 */
#include "Kivora/DesignSystem/KivoraThemeStore.h"
#include "KivoraPlatform/Defaults/UserDefaults.h"
#include "tests/support/TestRegistry.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace kivora;

namespace {

const QString themeKey = QStringLiteral("ui.appearanceTheme");

} // namespace

class KivoraThemeStoreTest : public QObject {
    Q_OBJECT

private slots:
    // Runs before each test and each data row, so none sees preferences saved by another;
    // replacing the pointer also deletes the previous folder.
    void init()
    {
        m_folder = std::make_unique<QTemporaryDir>();
        QVERIFY(m_folder->isValid());
    }

    void startsFromTheSavedChoiceWithoutRewritingIt_data()
    {
        QTest::addColumn<QVariant>("saved");
        QTest::addColumn<int>("expected");
        QTest::newRow("nothing saved") << QVariant() << int(KivoraThemeKind::warmLight);
        QTest::newRow("warmLight") << QVariant(QStringLiteral("warmLight")) << int(KivoraThemeKind::warmLight);
        QTest::newRow("eyeCareGreen") << QVariant(QStringLiteral("eyeCareGreen")) << int(KivoraThemeKind::eyeCareGreen);
        QTest::newRow("cozyNight") << QVariant(QStringLiteral("cozyNight")) << int(KivoraThemeKind::cozyNight);
        // Raw values match by exact letters, so this counts as unknown, just like a word that
        // names no theme.
        QTest::newRow("other letter case") << QVariant(QStringLiteral("cozynight")) << int(KivoraThemeKind::warmLight);
        QTest::newRow("unknown word") << QVariant(QStringLiteral("sepia")) << int(KivoraThemeKind::warmLight);
        QTest::newRow("not a string") << QVariant(qlonglong(2)) << int(KivoraThemeKind::warmLight);
    }

    void startsFromTheSavedChoiceWithoutRewritingIt()
    {
        QFETCH(QVariant, saved);
        QFETCH(int, expected);
        UserDefaults defaults(path());
        defaults.set(themeKey, saved);

        KivoraThemeStore store(defaults);
        QCOMPARE(int(store.kind()), expected);
        QCOMPARE(store.palette(), KivoraPalette(KivoraThemeKind(expected)));
        // Read through a second UserDefaults on the same path, so the stored value is compared:
        // the number 2 must still be there although the store shows warmLight.
        QCOMPARE(UserDefaults(path()).object(themeKey), saved);
    }

    void pickedThemeIsSavedAndOpensNextTime()
    {
        {
            // Declared before the store that is built on it, so it is destroyed last. Both are
            // gone at the end of the block, before the file is opened again.
            UserDefaults defaults(path());
            KivoraThemeStore store(defaults);
            QSignalSpy changes(&store, &KivoraThemeStore::kindChanged);
            store.setKind(KivoraThemeKind::cozyNight);
            QCOMPARE(changes.size(), 1);
            QCOMPARE(store.kindRawValue(), QStringLiteral("cozyNight"));
        }
        UserDefaults reopened(path());
        QCOMPARE(reopened.optionalString(themeKey), std::optional<QString>(QStringLiteral("cozyNight")));
        QCOMPARE(KivoraThemeStore(reopened).kind(), KivoraThemeKind::cozyNight);
    }

    void pickingTheSameThemeRewritesItSilently()
    {
        UserDefaults defaults(path());
        // The wrong case makes the store start in warmLight while the file still says CozyNight.
        // Picking warmLight then changes no kind, so no signal is due, but the saved word must be
        // replaced.
        defaults.set(themeKey, QStringLiteral("CozyNight"));
        KivoraThemeStore store(defaults);
        QSignalSpy changes(&store, &KivoraThemeStore::kindChanged);

        store.setKind(KivoraThemeKind::warmLight);

        QCOMPARE(changes.size(), 0);
        QCOMPARE(defaults.optionalString(themeKey), std::optional<QString>(QStringLiteral("warmLight")));
    }

    void qmlRawValuesThatNameNoThemeChangeNothing()
    {
        UserDefaults defaults(path());
        KivoraThemeStore store(defaults);
        // A theme other than the default is set first; otherwise a wrong fall back to warmLight
        // would go unnoticed.
        store.setKindRawValue(QStringLiteral("eyeCareGreen"));
        QCOMPARE(store.kind(), KivoraThemeKind::eyeCareGreen);

        // Created after the valid change, so it counts only what the refused name causes.
        QSignalSpy changes(&store, &KivoraThemeStore::kindChanged);
        store.setKindRawValue(QStringLiteral("EyeCareGreen"));
        QCOMPARE(changes.size(), 0);
        QCOMPARE(store.kind(), KivoraThemeKind::eyeCareGreen);
        QCOMPARE(defaults.string(themeKey), QStringLiteral("eyeCareGreen"));
    }

    void pickerListsTheThemesInOrder()
    {
        const QVariantList kinds = KivoraThemeStore::allKinds();
        QCOMPARE(kinds.size(), 3);
        QStringList rawValues;
        for (const QVariant &kind : kinds)
            rawValues.append(kind.toMap().value(QStringLiteral("rawValue")).toString());
        QCOMPARE(rawValues, (QStringList{"warmLight", "eyeCareGreen", "cozyNight"}));
        // Index 2 is cozyNight, as the order above has just shown.
        QCOMPARE(kinds.at(2).toMap().value(QStringLiteral("symbol")).toString(), QStringLiteral("moon.stars.fill"));
    }

private:
    QString path() const { return m_folder->filePath(QStringLiteral("preferences.json")); }

    std::unique_ptr<QTemporaryDir> m_folder;
};

KIVORA_REGISTER_TEST(KivoraThemeStoreTest)
#include "KivoraThemeStoreTest.moc"
