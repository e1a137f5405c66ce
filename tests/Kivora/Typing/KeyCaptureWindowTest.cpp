// Key capture in real windows under Xvfb, fed with real key presses through XTest.
#include "Kivora/Typing/InputSources.h"
#include "Kivora/Typing/KeyCapture.h"
#include "KivoraCore/ParentAccess/PINChallenge.h"
#include "tests/support/TestPINChallengeWindows.h"
#include "tests/Kivora/Typing/FakeInputSources.h"
#include "tests/support/XKeyInjector.h"
#include "tests/support/TestRegistry.h"

#include <QQuickWindow>
#include <QSignalSpy>
#include <QtTest>

using namespace kivora;
using kivora::test::FakeInputSources;
using kivora::test::XKeyInjector;

namespace {

/// The page's focused control: records the keys that reach it.
class KeyRecorder : public QQuickItem {
public:
    // With the focus set inside the window's content item, this item gets the key presses that
    // nothing takes earlier, as soon as the window is active. The parent owns it.
    explicit KeyRecorder(QQuickItem *parent) : QQuickItem(parent)
    {
        setFlag(ItemIsFocusScope);
        setFocus(true);
    }
    QList<int> keys;

protected:
    // Modifier keys are recorded too: Ctrl+V adds two entries, Control and V. Tests with chords
    // therefore use contains() or count the modifier in.
    void keyPressEvent(QKeyEvent *event) override
    {
        keys << event->key();
        event->accept();
    }
};

/// A window with a page control that has the focus and, optionally, a key capture.
struct PageWindow {
    // `x` keeps windows apart. Each is 300 wide, so one at 0 and one at 400 don't overlap.
    explicit PageWindow(int x)
    {
        window.setGeometry(x, 0, 300, 200);
        recorder = new KeyRecorder(window.contentItem());
    }
    // False when the window doesn't become active in time. Injected keys go to whichever window
    // has the focus, so a test must not send any before this succeeds.
    bool activate()
    {
        window.show();
        window.requestActivate();
        return QTest::qWaitForWindowActive(&window);
    }
    QQuickWindow window;
    // Owned by the window's content item and gone with the window, so it is not deleted here.
    KeyRecorder *recorder = nullptr;
};

using Inputs = QList<QPair<QString, bool>>;

// Turns each recorded input() signal into a pair: the delivered text and whether it is an
// automatic repeat.
Inputs inputsOf(const QSignalSpy &spy)
{
    Inputs inputs;
    for (const QList<QVariant> &call : spy)
        inputs << qMakePair(call.at(0).toString(), call.at(1).toBool());
    return inputs;
}

// Lets the last injected events arrive.
void settle()
{
    // Tests first wait for the expected count, then settle and compare again. The pause gives an
    // unwanted second event time to show up; without it a duplicate could be missed.
    QTest::qWait(150);
}

// Each test gets a new window, capture and pair of spies from init(). The X connection and the
// fake input source are shared, so init() and cleanup() have to reset what a test may have changed
// in them.
class KeyCaptureWindowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(m_keys.isConnected(), "no X display");
        // The shared pointer refers to a member of this object, so cleanupTestCase() clears it
        // before the member is destroyed.
        InputSources::setShared(&m_sources);
    }

    void init()
    {
        // Some tests switch to pinyin, and the source outlives them. Without this reset the next
        // test's letters would be swallowed.
        m_sources.switchTo(FakeInputSources::english());
        m_page = std::make_unique<PageWindow>(0);
        // Belongs to the window's content item, so it goes when cleanup() resets m_page. The
        // pointer is valid only until then.
        m_capture = new KeyCapture(m_page->window.contentItem());
        m_input = std::make_unique<QSignalSpy>(m_capture, &KeyCapture::input);
        m_paste = std::make_unique<QSignalSpy>(m_capture, &KeyCapture::paste);
        // Activated last, with the capture and both spies already in place, so that no early event
        // is missed.
        QVERIFY(m_page->activate());
    }

    void cleanup()
    {
        // Ends a verification that a failed test may have left pending, since it would let the
        // next test's keys pass uncaptured. With nothing pending the call does nothing.
        PINChallenge::shared().finish(false);
        m_input.reset();
        m_paste.reset();
        m_page.reset();
        settle();
    }

    void cleanupTestCase() { InputSources::setShared(nullptr); }

    void letterIsDeliveredNotRepeated()
    {
        m_keys.tap(XKeyInjector::A);
        QTRY_COMPARE(m_input->count(), 1);
        settle();
        QCOMPARE(inputsOf(*m_input), (Inputs{{"a", false}}));
        // An empty recorder shows that a delivered letter is taken from the page, not copied to
        // it.
        QVERIFY(m_page->recorder->keys.isEmpty());
    }

    void holdingDeliversRepeats()
    {
        m_keys.press(XKeyInjector::A);
        // Long enough for the X server to start repeating the held key by itself. The test asks
        // for at least three inputs, one press and two repeats, because the exact number depends
        // on timing.
        QTest::qWait(1500);
        m_keys.release(XKeyInjector::A);
        settle();
        const Inputs inputs = inputsOf(*m_input);
        QVERIFY2(inputs.size() >= 3, qPrintable(QString::number(inputs.size())));
        // Only the first input is marked as a fresh press; all that follow must carry the repeat
        // flag.
        QCOMPARE(inputs.first(), qMakePair(QStringLiteral("a"), false));
        for (qsizetype i = 1; i < inputs.size(); ++i)
            QCOMPARE(inputs.at(i), qMakePair(QStringLiteral("a"), true));
        QVERIFY(m_page->recorder->keys.isEmpty());
    }

    void shiftedLetter_data()
    {
        QTest::addColumn<bool>("preserveCase");
        QTest::addColumn<QString>("expected");
        QTest::newRow("lower-cased") << false << "a";
        QTest::newRow("as typed") << true << "A";
    }

    void shiftedLetter()
    {
        QFETCH(bool, preserveCase);
        QFETCH(QString, expected);
        // The setting is changed on a live capture and has to apply from the next key on.
        m_capture->setPreserveCase(preserveCase);
        m_keys.chord(XKeyInjector::ShiftL, XKeyInjector::A);
        QTRY_COMPARE(m_input->count(), 1);
        settle();
        QCOMPARE(inputsOf(*m_input), (Inputs{{expected, false}}));
    }

    void pasteKeysReportPasteOnly_data()
    {
        // The key codes travel through the table as int and are cast back to uint8_t for the
        // injector.
        QTest::addColumn<int>("modifier");
        QTest::addColumn<int>("key");
        QTest::newRow("ctrl v") << int(XKeyInjector::ControlL) << int(XKeyInjector::V);
        QTest::newRow("shift insert") << int(XKeyInjector::ShiftL) << int(XKeyInjector::Insert);
    }

    void pasteKeysReportPasteOnly()
    {
        QFETCH(int, modifier);
        QFETCH(int, key);
        m_keys.chord(uint8_t(modifier), uint8_t(key));
        QTRY_COMPARE(m_paste->count(), 1);
        settle();
        QCOMPARE(m_paste->count(), 1);
        QCOMPARE(m_input->count(), 0);
        // Looks for V and Insert alone instead of an empty list, because the press of Ctrl or
        // Shift itself may reach the page.
        QVERIFY(!m_page->recorder->keys.contains(Qt::Key_V));
        QVERIFY(!m_page->recorder->keys.contains(Qt::Key_Insert));
    }

    void middleClickReportsPaste()
    {
        // Button 2 is the middle button. The window sits at the screen's origin and measures 300
        // by 200, so this point is its centre.
        m_keys.click(QPoint(150, 100), 2);
        QTRY_COMPARE(m_paste->count(), 1);
        settle();
        QCOMPARE(m_paste->count(), 1);
    }

    void controlKeysPass_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("qtKey");
        QTest::newRow("return") << int(XKeyInjector::Return) << int(Qt::Key_Return);
        QTest::newRow("tab") << int(XKeyInjector::Tab) << int(Qt::Key_Tab);
        QTest::newRow("escape") << int(XKeyInjector::Escape) << int(Qt::Key_Escape);
        QTest::newRow("backspace") << int(XKeyInjector::BackSpace) << int(Qt::Key_Backspace);
        QTest::newRow("delete") << int(XKeyInjector::Delete) << int(Qt::Key_Delete);
        QTest::newRow("left") << int(XKeyInjector::Left) << int(Qt::Key_Left);
        QTest::newRow("right") << int(XKeyInjector::Right) << int(Qt::Key_Right);
        QTest::newRow("up") << int(XKeyInjector::Up) << int(Qt::Key_Up);
        QTest::newRow("down") << int(XKeyInjector::Down) << int(Qt::Key_Down);
    }

    void controlKeysPass()
    {
        QFETCH(int, key);
        QFETCH(int, qtKey);
        // Control keys must pass in normal mode and in the letter game alike. The recorder is
        // cleared for each round so that the comparison sees one key.
        for (bool letterGame : {false, true}) {
            m_capture->setLetterGame(letterGame);
            m_page->recorder->keys.clear();
            m_keys.tap(uint8_t(key));
            QTRY_COMPARE(m_page->recorder->keys, QList<int>{qtKey});
        }
        QCOMPARE(m_input->count(), 0);
    }

    void shortcutsPass()
    {
        m_keys.chord(XKeyInjector::ControlL, XKeyInjector::A);
        // contains() and not equality, since the press of Ctrl is recorded as well.
        QTRY_VERIFY(m_page->recorder->keys.contains(Qt::Key_A));
        QCOMPARE(m_input->count(), 0);
    }

    void anotherWindowsKeysPass()
    {
        // The capture's own window stays open but loses the focus. Both windows belong to one
        // process, so the capture has to tell them apart.
        PageWindow other(400);
        QVERIFY(other.activate());
        m_keys.tap(XKeyInjector::A);
        QTRY_COMPARE(other.recorder->keys, QList<int>{Qt::Key_A});
        QCOMPARE(m_input->count(), 0);
    }

    void losingFocusReportsBlurOncePerTime()
    {
        QSignalSpy blur(m_capture, &KeyCapture::blur);
        PageWindow other(400);
        QVERIFY(other.activate());
        QTRY_COMPARE(blur.count(), 1);
        // Coming back must not report a blur. The count is 1 before this and 2 after the second
        // loss, so an extra signal on return would make it 3.
        QVERIFY(m_page->activate());
        QVERIFY(other.activate());
        QTRY_COMPARE(blur.count(), 2);
        settle();
        QCOMPARE(blur.count(), 2);
    }

    void pendingVerificationLetsKeysPass()
    {
        test::TestPINChallengeWindows::installShared();
        PINChallenge::shared().present(QStringLiteral("家长验证"), QString(), nullptr,
                                       test::TestPINChallengeWindows::anyPIN(), {});
        m_keys.tap(XKeyInjector::One);
        m_keys.tap(XKeyInjector::A);
        m_keys.chord(XKeyInjector::ControlL, XKeyInjector::V);
        // Four presses: 1, A, Ctrl and V. Neither typing nor pasting may be captured while the
        // verification is pending.
        QTRY_COMPARE(m_page->recorder->keys.size(), 4);
        QCOMPARE(m_page->recorder->keys.mid(0, 2), (QList<int>{Qt::Key_1, Qt::Key_A}));
        QCOMPARE(m_input->count(), 0);
        QCOMPARE(m_paste->count(), 0);
        PINChallenge::shared().finish(false);
        // Capture resumes as soon as the request is finished, with no other call needed.
        m_keys.tap(XKeyInjector::A);
        QTRY_COMPARE(m_input->count(), 1);
    }

    void chineseSourceSwallowsWithoutDelivering()
    {
        m_sources.switchTo(FakeInputSources::pinyin());
        m_keys.tap(XKeyInjector::A);
        // Return is sent after A, so once it arrives A has been handled too. A list with Return
        // alone proves that A was swallowed and not just late.
        m_keys.tap(XKeyInjector::Return);
        QTRY_COMPARE(m_page->recorder->keys, QList<int>{Qt::Key_Return});
        QCOMPARE(m_input->count(), 0);
    }

    void homeKeySampleUnderChineseSource()
    {
        m_sources.switchTo(FakeInputSources::pinyin());
        m_capture->setHomeKeySample(true);
        m_keys.tap(XKeyInjector::F);
        m_keys.tap(XKeyInjector::J);
        m_keys.tap(XKeyInjector::K);
        QTRY_COMPARE(m_input->count(), 3);
        QCOMPARE(inputsOf(*m_input), (Inputs{{"f", false}, {"j", false}, {"k", false}}));
        m_keys.chord(XKeyInjector::ControlL, XKeyInjector::F);
        QTRY_VERIFY(m_page->recorder->keys.contains(Qt::Key_F));
        // Still three: Ctrl+F went to the page and was not taken as the home key F.
        QCOMPARE(m_input->count(), 3);
    }

    void letterGame()
    {
        m_capture->setLetterGame(true);
        m_keys.tap(XKeyInjector::Q);
        // A release and a press of one key at the same millisecond is how X repeats.
        QTest::qWait(20);
        m_keys.chord(XKeyInjector::ShiftL, XKeyInjector::Q);
        m_keys.tap(XKeyInjector::One);
        m_keys.tap(XKeyInjector::Space);
        m_keys.chord(XKeyInjector::ControlL, XKeyInjector::Q);
        // Ctrl+Q is the last chord sent, so when its Q arrives the earlier keys have been handled
        // and can be compared without a further wait. The two captured Qs don't reach the
        // recorder.
        QTRY_VERIFY(m_page->recorder->keys.contains(Qt::Key_Q));
        QCOMPARE(inputsOf(*m_input), (Inputs{{"q", false}, {"Q", false}}));
        QVERIFY(m_page->recorder->keys.contains(Qt::Key_1));
        QVERIFY(m_page->recorder->keys.contains(Qt::Key_Space));
    }

    void leavingTheWindowStopsCaptureAndReturningResumesOnce()
    {
        PageWindow other(400);
        // `other` is never shown, so the first page keeps the focus. Its keys must go uncaptured
        // once the capture sits in another window.
        m_capture->setParentItem(other.window.contentItem());
        QCOMPARE(m_capture->capturedWindow(), &other.window);
        m_keys.tap(XKeyInjector::A);
        QTRY_COMPARE(m_page->recorder->keys, QList<int>{Qt::Key_A});
        QCOMPARE(m_input->count(), 0);

        // Moved back before `other` goes out of scope at the end of the test, and to check that
        // capture resumes.
        m_capture->setParentItem(m_page->window.contentItem());
        m_keys.tap(XKeyInjector::A);
        QTRY_COMPARE(m_input->count(), 1);
        settle();
        // A capture hooked up a second time on its return would deliver the letter twice.
        QCOMPARE(m_input->count(), 1);
        QCOMPARE(m_page->recorder->keys, QList<int>{Qt::Key_A});
    }

private:
    XKeyInjector m_keys;
    FakeInputSources m_sources;
    std::unique_ptr<PageWindow> m_page;
    // Not owned here; see init().
    KeyCapture *m_capture = nullptr;
    std::unique_ptr<QSignalSpy> m_input;
    std::unique_ptr<QSignalSpy> m_paste;
};

} // namespace

KIVORA_REGISTER_TEST(KeyCaptureWindowTest)
#include "KeyCaptureWindowTest.moc"
