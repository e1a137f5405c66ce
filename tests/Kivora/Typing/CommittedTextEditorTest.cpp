// The committed text editor in a real window: typed keys through XTest, input-method
// composition through input-method events, pastes and drops refused.
#include "Kivora/Typing/InputSources.h"
#include "tests/Kivora/Typing/FakeInputSources.h"
#include "tests/Kivora/Typing/TypingQml.h"
#include "tests/support/XKeyInjector.h"
#include "tests/support/TestRegistry.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QMimeData>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QtTest>

using namespace kivora;
using kivora::test::TypingQmlWindow;
using kivora::test::XKeyInjector;

namespace {

const QByteArray editorPage = R"(
import QtQuick
import QtQuick.Controls
import Kivora.Typing
Item {
    width: 400; height: 300
    property alias editor: editor
    property string pageText: "起点"
    property bool pageComposing: false
    Button { objectName: "before"; text: "之前"; height: 30 }
    CommittedTextEditor {
        id: editor
        objectName: "editor"
        anchors.fill: parent
        anchors.topMargin: 40
        anchors.bottomMargin: 40
        text: pageText
        limit: 10
        onTextChanged: pageText = text
        onComposingChanged: pageComposing = composing
    }
    Button { objectName: "after"; text: "之后"; y: 270; height: 30 }
}
)";

void sendPreedit(QObject *target, const QString &preedit)
{
    QInputMethodEvent event(preedit, {});
    QCoreApplication::sendEvent(target, &event);
}

void sendCommit(QObject *target, const QString &commit)
{
    QInputMethodEvent event;
    event.setCommitString(commit);
    QCoreApplication::sendEvent(target, &event);
}

} // namespace

class CommittedTextEditorTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        InputSources::setShared(&m_sources);
        m_page = std::make_unique<TypingQmlWindow>(editorPage);
        QVERIFY(m_page->root());
        m_area = m_page->find("editorArea");
        QVERIFY(m_area);
        QVERIFY(m_page->showActive());
        m_area->forceActiveFocus();
        QTRY_VERIFY(m_area->hasActiveFocus());
    }

    void cleanup()
    {
        m_page.reset();
        InputSources::setShared(nullptr);
        QTest::qWait(100);
    }

    QString pageText() const { return m_page->root()->property("pageText").toString(); }
    QString shown() const { return m_area->property("text").toString(); }

    void startsWithThePageTextAndTypesKeys()
    {
        QCOMPARE(shown(), QStringLiteral("起点"));
        QSignalSpy activity(m_page->find("editor"), SIGNAL(activity(bool)));
        m_keys.tap(XKeyInjector::A);
        m_keys.tap(XKeyInjector::Z);
        QTRY_COMPARE(pageText(), QStringLiteral("起点az"));
        QCOMPARE(activity.count(), 2);
        QCOMPARE(activity.at(0).at(0).toBool(), false);
        QCOMPARE(activity.at(1).at(0).toBool(), false);

        // Held until the X server repeats it: after its delay, later on a loaded server.
        m_keys.press(XKeyInjector::A);
        QTRY_VERIFY_WITH_TIMEOUT(activity.count() >= 4 && activity.last().at(0).toBool(), 15000);
        m_keys.release(XKeyInjector::A);
        QCOMPARE(activity.at(2).at(0).toBool(), false);
        QCOMPARE(activity.last().at(0).toBool(), true);
    }

    void undoWorksOnTypedText()
    {
        m_keys.tap(XKeyInjector::A);
        QTRY_COMPARE(pageText(), QStringLiteral("起点a"));
        m_keys.chord(XKeyInjector::ControlL, XKeyInjector::Z);
        QTRY_COMPARE(pageText(), QStringLiteral("起点"));
    }

    void compositionIsNotCommittedUntilChosen()
    {
        sendPreedit(m_area, QStringLiteral("n"));
        sendPreedit(m_area, QStringLiteral("ni"));
        QVERIFY(m_page->root()->property("pageComposing").toBool());
        QCOMPARE(pageText(), QStringLiteral("起点"));
        sendCommit(m_area, QStringLiteral("你"));
        QVERIFY(!m_page->root()->property("pageComposing").toBool());
        QCOMPARE(pageText(), QStringLiteral("起点你"));
    }

    void commitBeyondTheLimitIsCut()
    {
        sendCommit(m_area, QStringLiteral("一二三四五六七八九十"));
        QCOMPARE(pageText(), QStringLiteral("起点一二三四五六七八"));
        QCOMPARE(shown(), QStringLiteral("起点一二三四五六七八"));
    }

    void limitCountsWhatAPersonSees()
    {
        m_page->find("editor")->setProperty("limit", 4);
        sendCommit(m_area, QStringLiteral("👍🏽e\u0301x"));
        QCOMPARE(pageText(), QStringLiteral("起点👍🏽e\u0301"));
    }

    void pasteKeysAndMiddleClickAreRefused_data()
    {
        QTest::addColumn<int>("modifier");
        QTest::addColumn<int>("key");
        QTest::newRow("ctrl v") << int(XKeyInjector::ControlL) << int(XKeyInjector::V);
        QTest::newRow("shift insert") << int(XKeyInjector::ShiftL) << int(XKeyInjector::Insert);
        QTest::newRow("middle click") << 0 << 0;
    }

    void pasteKeysAndMiddleClickAreRefused()
    {
        QFETCH(int, modifier);
        QFETCH(int, key);
        QGuiApplication::clipboard()->setText(QStringLiteral("粘贴的字"));
        if (QGuiApplication::clipboard()->supportsSelection())
            QGuiApplication::clipboard()->setText(QStringLiteral("选中的字"), QClipboard::Selection);
        QSignalSpy paste(m_page->find("editor"), SIGNAL(paste()));
        if (key)
            m_keys.chord(uint8_t(modifier), uint8_t(key));
        else
            m_keys.click(QPoint(200, 150), 2);
        QTRY_COMPARE(paste.count(), 1);
        QTest::qWait(200);
        QCOMPARE(paste.count(), 1);
        QCOMPARE(shown(), QStringLiteral("起点"));
        QCOMPARE(pageText(), QStringLiteral("起点"));
    }

    void dropIsRefused()
    {
        QMimeData data;
        data.setText(QStringLiteral("拖进来的字"));
        const QPointF position(200, 150);
        QDragEnterEvent enter(position.toPoint(), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(&m_page->window(), &enter);
        QDropEvent drop(position, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(&m_page->window(), &drop);
        QDropEvent direct(position, Qt::CopyAction, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(m_area, &direct);
        QCOMPARE(shown(), QStringLiteral("起点"));
        QCOMPARE(pageText(), QStringLiteral("起点"));
    }

    // Tab and Shift+Tab leave the box; Return asks for the text to be handed over; neither
    // ever enters the text.
    void tabAndReturnNeverEnterTheText_data()
    {
        QTest::addColumn<int>("modifier");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("focused");
        QTest::addColumn<int>("submits");
        QTest::newRow("tab") << 0 << int(XKeyInjector::Tab) << QStringLiteral("after") << 0;
        QTest::newRow("shift tab") << int(XKeyInjector::ShiftL) << int(XKeyInjector::Tab) << QStringLiteral("before") << 0;
        QTest::newRow("return") << 0 << int(XKeyInjector::Return) << QStringLiteral("editorArea") << 1;
        QTest::newRow("shift return") << int(XKeyInjector::ShiftL) << int(XKeyInjector::Return)
                                      << QStringLiteral("editorArea") << 0;
    }

    void tabAndReturnNeverEnterTheText()
    {
        QFETCH(int, modifier);
        QFETCH(int, key);
        QFETCH(QString, focused);
        QFETCH(int, submits);
        QSignalSpy submit(m_page->find("editor"), SIGNAL(submit()));
        m_keys.tap(XKeyInjector::A);
        QTRY_COMPARE(pageText(), QStringLiteral("起点a"));
        if (modifier)
            m_keys.chord(uint8_t(modifier), uint8_t(key));
        else
            m_keys.tap(uint8_t(key));
        QTRY_VERIFY(m_page->find(focused.toUtf8().constData())->hasActiveFocus());
        QTRY_COMPARE(submit.count(), submits);
        QTest::qWait(200);
        QCOMPARE(submit.count(), submits);
        QCOMPARE(shown(), QStringLiteral("起点a"));
        QCOMPARE(pageText(), QStringLiteral("起点a"));
    }

    // While the input method composes, Return is its own (it chooses the letters): the box
    // hands nothing over.
    void returnWhileComposingIsTheInputMethods()
    {
        QSignalSpy submit(m_page->find("editor"), SIGNAL(submit()));
        sendPreedit(m_area, QStringLiteral("ni"));
        m_keys.tap(XKeyInjector::Return);
        QTest::qWait(300);
        QCOMPARE(submit.count(), 0);
        sendCommit(m_area, QStringLiteral("你"));
        QVERIFY(pageText().contains(QStringLiteral("你")));
        m_keys.tap(XKeyInjector::Return);
        QTRY_COMPARE(submit.count(), 1);
    }

    void changingTheTextFromOutsideLeavesTheBox()
    {
        m_page->root()->setProperty("pageText", QStringLiteral("外面改的"));
        QCOMPARE(shown(), QStringLiteral("起点"));
    }

private:
    XKeyInjector m_keys;
    test::FakeInputSources m_sources;
    std::unique_ptr<TypingQmlWindow> m_page;
    QQuickItem *m_area = nullptr;
};

KIVORA_REGISTER_TEST(CommittedTextEditorTest)
#include "CommittedTextEditorTest.moc"
