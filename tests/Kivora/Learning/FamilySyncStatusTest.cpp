/*
 * Feeds combinations of four flags to `FamilySyncStatus::of` and compares the whole result, text
 * and both booleans, with the expected value. No window, session or network is involved.
 */
#include "Kivora/Learning/FamilySyncStatus.h"
#include "tests/support/TestRegistry.h"

#include <QTest>

using namespace kivora;

class FamilySyncStatusTest : public QObject {
    Q_OBJECT

private slots:
    void lineFollowsProfileAndPairing_data()
    {
        QTest::addColumn<bool>("hasFamily");
        QTest::addColumn<bool>("refreshing");
        QTest::addColumn<bool>("offline");
        QTest::addColumn<bool>("hasLastSync");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("localOnly");
        QTest::addColumn<bool>("synced");
        // Having no family is decided first: a refresh under way and an earlier sync change
        // neither the text nor `localOnly`.
        QTest::newRow("local profile while syncing")
            << false << true << false << true << QStringLiteral("本机学习") << true << false;
        QTest::newRow("local profile") << false << false << false << false << QStringLiteral("本机学习") << true << false;
        // A refresh hides the earlier sync, so `synced` stays false until it has ended.
        QTest::newRow("syncing") << true << true << false << true << QStringLiteral("正在同步…") << false << false;
        QTest::newRow("synced") << true << false << false << true << QStringLiteral("家庭已同步") << false << true;
        // Online and idle is not enough for `synced`; without a last sync the child gets the same
        // line as when offline.
        QTest::newRow("never synced") << true << false << false << false << QStringLiteral("离线学习中") << false
                                      << false;
        // An earlier sync does not count while offline: the text is the offline one and `synced`
        // is false.
        QTest::newRow("offline") << true << false << true << true << QStringLiteral("离线学习中") << false << false;
    }

    void lineFollowsProfileAndPairing()
    {
        QFETCH(bool, hasFamily);
        QFETCH(bool, refreshing);
        QFETCH(bool, offline);
        QFETCH(bool, hasLastSync);
        QFETCH(QString, text);
        QFETCH(bool, localOnly);
        QFETCH(bool, synced);
        QCOMPARE(FamilySyncStatus::of(hasFamily, refreshing, offline, hasLastSync),
                 (FamilySyncStatus{text, localOnly, synced}));
    }
};

KIVORA_REGISTER_TEST(FamilySyncStatusTest)
#include "FamilySyncStatusTest.moc"
