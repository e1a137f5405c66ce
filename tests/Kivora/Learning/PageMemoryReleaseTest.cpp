/*
 * Checks that a burst of page changes ends in a single delayed release, which frees an object that
 * only the script engine still knew, and that a later change starts a new one.
 */
#include "Kivora/Learning/PageMemoryRelease.h"
#include "tests/support/TestRegistry.h"

#include <QJSValue>
#include <QPointer>
#include <QQmlContext>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QTest>

using namespace kivora;

class PageMemoryReleaseTest : public QObject {
    Q_OBJECT

private slots:
    void aBurstOfPageChangesReleasesOnceWhatThePagesLeft()
    {
        QQmlEngine engine;
        PageMemoryRelease release;
        // An object made in C++ has no QML context of its own, and its engine is found through
        // that context.
        QQmlEngine::setContextForObject(&release, engine.rootContext());
        QSignalSpy released(&release, &PageMemoryRelease::released);
        // An object of a page that was left: only the script heap knew it.
        QPointer<QObject> leftBehind = new QObject;
        // An object without a parent passes to the script engine here, and the returned value is
        // dropped at once, so a collection may delete it.
        engine.newQObject(leftBehind.data());

        release.pageChanged();
        QTest::qWait(PageMemoryRelease::settleMilliseconds / 4);
        release.pageChanged();
        release.pageChanged();
        QCOMPARE(released.count(), 0);

        QTRY_COMPARE_WITH_TIMEOUT(released.count(), 1, PageMemoryRelease::settleMilliseconds + 10000);
        // The engine may delete a collected object later from the event loop, hence the wait.
        QTRY_VERIFY(leftBehind.isNull());
        // Nothing more until the next change.
        QTest::qWait(PageMemoryRelease::settleMilliseconds + 200);
        QCOMPARE(released.count(), 1);
        release.pageChanged();
        QTRY_COMPARE_WITH_TIMEOUT(released.count(), 2, PageMemoryRelease::settleMilliseconds + 10000);
    }
};

KIVORA_REGISTER_TEST(PageMemoryReleaseTest)
#include "PageMemoryReleaseTest.moc"
