/*
 * Checks that the avatar a child is given reaches "profiles.json", as a preset or as a photo, and
 * that a failed choice leaves the stored state alone. Before a test a child is created in an
 * emptied data folder; a test that stores something then starts a session over that folder, points
 * a chooser at the child's id and makes the choice. The result is compared on two sides: what the
 * chooser shows, and what a separate read of the folder finds.
 */
#include "Kivora/DesignSystem/ChildAvatarChooser.h"
#include "KivoraCore/Profiles/ChildProfiles.h"
#include "KivoraCore/Session/ChildSession.h"
#include "KivoraPlatform/Keychain/Keychain.h"
#include "KivoraPlatform/Keychain/MemoryKeychainBackend.h"
#include "KivoraPlatform/Paths/AppPaths.h"
#include "tests/Kivora/App/FreshProfilesFolder.h"
#include "tests/support/TestRegistry.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace kivora;

namespace {

/// The avatar of `id` as "profiles.json" holds it now.
std::optional<ChildAvatar> storedAvatar(const QUuid &id)
{
    // A new object reads the folder again, so the answer does not come from the memory of the
    // chooser or its session.
    ChildProfiles reread(AppPaths::dataRoot(), std::nullopt, std::nullopt, false);
    for (const ChildProfile &profile : reread.profiles()) {
        if (profile.id == id)
            return profile.avatar;
    }
    // Empty for an unknown id as well as for a child without an avatar.
    return std::nullopt;
}

} // namespace

class ChildAvatarChooserTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        // Runs before the child is created, since it removes "profiles.json". If it fails, Qt Test
        // skips the test that would have followed.
        QVERIFY(test::FreshProfilesFolder::prepare());
        ChildProfiles profiles(AppPaths::dataRoot(), std::nullopt, std::nullopt, false);
        m_child = profiles.create(QStringLiteral("小明"));
    }

    void cleanup() { test::FreshProfilesFolder::finish(); }

    void presetIsStoredAndShownAtOnce()
    {
        ChildSession session(false);
        ChildAvatarChooser chooser(session);
        chooser.setProfileID(m_child.id.toString());
        // Without a stored avatar the derived preset shows.
        QCOMPARE(chooser.avatarName(), QStringLiteral("兔子"));
        QCOMPARE(chooser.name(), QStringLiteral("小明"));

        // The shown preset chosen again is stored, since it was only derived.
        QVERIFY(chooser.choose(ChildAvatarValue(ChildAvatar::preset(ChildAvatar::Preset::rabbit))));
        QCOMPARE(storedAvatar(m_child.id), std::optional(ChildAvatar::preset(ChildAvatar::Preset::rabbit)));

        // Attached after the rabbit was chosen, so the signals it holds come from the fox alone.
        QSignalSpy changed(&chooser, &ChildAvatarChooser::profileChanged);
        QVERIFY(chooser.choose(ChildAvatarValue(ChildAvatar::preset(ChildAvatar::Preset::fox))));
        QVERIFY(!changed.isEmpty());
        QCOMPARE(chooser.avatarName(), QStringLiteral("狐狸"));
        QCOMPARE(storedAvatar(m_child.id), std::optional(ChildAvatar::preset(ChildAvatar::Preset::fox)));
        QVERIFY(chooser.problem().isEmpty());
    }

    void presetsAreOfferedInOrderWithTheirNames()
    {
        ChildSession session(false);
        ChildAvatarChooser chooser(session);
        QStringList names;
        for (const QVariant &preset : chooser.presets())
            names.append(preset.toMap().value(QStringLiteral("name")).toString());
        QCOMPARE(names, (QStringList{QStringLiteral("兔子"), QStringLiteral("小熊"), QStringLiteral("狐狸"),
                                     QStringLiteral("小猫")}));
    }

    void aPhotoIsScaledThenCroppedToItsCentredSquare()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("wide.png"));
        // Twice as wide as high: scaling that keeps the proportions would end at 112 by 56, so the
        // 112 by 112 expected below needs the crop as well.
        QImage wide(800, 400, QImage::Format_RGB32);
        wide.fill(Qt::darkGreen);
        QVERIFY(wide.save(path));

        ChildSession session(false);
        ChildAvatarChooser chooser(session);
        chooser.setProfileID(m_child.id.toString());
        QVERIFY(chooser.finishImport(QUrl::fromLocalFile(path)));
        QCOMPARE(chooser.avatarName(), QStringLiteral("自选照片"));
        const std::optional<ChildAvatar> stored = storedAvatar(m_child.id);
        // A failed check leaves the function here, so the lines below may dereference `stored`.
        QVERIFY(stored && stored->isPhoto());
        QVERIFY(stored->photoData().size() <= ChildAvatar::photoMaxBytes);
        QCOMPARE(QImage::fromData(stored->photoData()).size(), QSize(112, 112));
    }

    void failuresKeepTheStoredAvatar_data()
    {
        QTest::addColumn<bool>("knownProfile");
        QTest::addColumn<QByteArray>("fileBytes");
        QTest::addColumn<QString>("problem");

        QTest::newRow("not a picture") << true << QByteArray("plain words") << QStringLiteral("无法读取照片，请选择其他图片。");
        QTest::newRow("profile gone") << false << QByteArray() << QStringLiteral("孩子档案不存在。");
    }

    void failuresKeepTheStoredAvatar()
    {
        QFETCH(bool, knownProfile);
        QFETCH(QByteArray, fileBytes);
        QFETCH(QString, problem);

        ChildSession session(false);
        ChildAvatarChooser chooser(session);
        // A fresh random id belongs to no profile, which makes the choice of a preset fail in the
        // "profile gone" row.
        chooser.setProfileID(knownProfile ? m_child.id.toString() : QUuid::createUuid().toString());
        bool stored = false;
        // Empty bytes select the preset path, other bytes the photo path.
        if (fileBytes.isEmpty()) {
            stored = chooser.choose(ChildAvatarValue(ChildAvatar::preset(ChildAvatar::Preset::cat)));
        } else {
            QTemporaryDir folder;
            QFile file(folder.filePath(QStringLiteral("photo.jpg")));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(fileBytes);
            // Closing flushes the text to disk before the import reads it. The name ends in
            // ".jpg", so the refusal has to come from the content.
            file.close();
            stored = chooser.finishImport(QUrl::fromLocalFile(file.fileName()));
        }
        QVERIFY(!stored);
        QCOMPARE(chooser.problem(), problem);
        // The child made by `init()` never had an avatar, so keeping the stored state means that
        // there is still none.
        QCOMPARE(storedAvatar(m_child.id), std::optional<ChildAvatar>());
    }

private:
    ChildProfile m_child;
};

KIVORA_REGISTER_TEST(ChildAvatarChooserTest)
#include "ChildAvatarChooserTest.moc"
