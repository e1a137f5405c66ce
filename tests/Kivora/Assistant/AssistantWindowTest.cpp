/*
 * Loads the child's chat page and the parents' page in a real QQuickView, works them with
 * synthetic keys and clicks, and checks what the page objects, the stub service and the store hold
 * afterwards. Before a test, init builds a bench and points AssistantWorkspace at its workspace;
 * showPage then loads a page on top of that. Tests that reopen the store or want a failed one call
 * setForTesting again. Replies arrive through the event loop, so the outcome of a send is awaited
 * with the QTRY macros, while local effects are compared at once.
 */
#include "Kivora/Assistant/AssistantWorkspace.h"
#include "Kivora/Assistant/AIChatPage.h"
#include "Kivora/Assistant/AIConnectionEditor.h"
#include "Kivora/Assistant/ParentConfiguration.h"
#include "KivoraAI/Workspace/AIWorkspace.h"
#include "tests/Kivora/Assistant/AssistantTestBench.h"
#include "tests/support/TestRegistry.h"

#include <QAccessible>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QRegularExpression>
#include <QtQml/qqmlextensionplugin.h>

// A statically linked QML module registers its types only if its plugin is imported into the
// executable; without this the pages could not load.
Q_IMPORT_QML_PLUGIN(Kivora_AssistantPlugin)

using namespace kivora;
using namespace kivora::test;

namespace {

// Searches the whole object tree under the root and gives null when no item has that objectName.
// An item that is created on demand can therefore be awaited by calling this inside QTRY_VERIFY.
QQuickItem *namedItem(QQuickView &view, const char *name)
{
    return view.rootObject()->findChild<QQuickItem *>(QString::fromLatin1(name));
}

// Clicks the middle of `item` in its window.
void clickItem(QQuickView &view, QQuickItem *item)
{
    // A failed QVERIFY returns from this helper only; the calling test is marked failed but runs
    // on.
    QVERIFY(item);
    // mouseClick wants window coordinates, so the item's local centre is mapped to the scene
    // first.
    QTest::mouseClick(&view, Qt::LeftButton, {}, item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
}

// Types `text` key by key into the window's focused item.
void typeInto(QQuickView &view, const QString &text)
{
    // toLatin1 limits this to Latin-1 text: a Chinese character would turn into a null key. Tests
    // that need Chinese set it on the page or the workspace instead.
    for (const QChar character : text)
        QTest::keyClick(&view, character.toLatin1());
}

// Visible controls a screen reader cannot name: buttons, fields, switches, pickers.
QStringList unnamedControls(QQuickItem *root)
{
    // Walks the item tree breadth first: items are taken from the front of the queue and their
    // children join at the back. The result is empty when every visible control has a name.
    QStringList unnamed;
    QList<QQuickItem *> items{root};
    while (!items.isEmpty()) {
        QQuickItem *item = items.takeFirst();
        // Skipping a hidden item skips its whole subtree, which is hidden with it, so a closed
        // editor is not examined until it is opened.
        if (!item->isVisible())
            continue;
        items.append(item->childItems());
        // Plain layout items have no accessible interface. Their children are already queued
        // above, so they are still examined.
        QAccessibleInterface *reader = QAccessible::queryAccessibleInterface(item);
        if (!reader)
            continue;
        static const QList<QAccessible::Role> controls{QAccessible::Button, QAccessible::EditableText,
                                                       QAccessible::CheckBox, QAccessible::ComboBox,
                                                       QAccessible::SpinBox};
        // A name of spaces counts as no name. Class and objectName go into the list so that a
        // failed comparison says which control it was.
        if (controls.contains(reader->role()) && reader->text(QAccessible::Name).trimmed().isEmpty())
            unnamed.append(QString::fromLatin1(item->metaObject()->className()) + u' ' + item->objectName());
    }
    return unnamed;
}

} // namespace

// The two pages as windows, driven with keys and clicks, over a real store and the
// loopback AI service.
class AssistantWindowTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        m_bench = std::make_unique<AssistantTestBench>();
        QVERIFY(m_bench->started);
        // The empty string is the failure text: there is a workspace, so there is no failure to
        // show.
        AssistantWorkspace::setForTesting({&m_bench->workspace(), QString()});
    }

    void cleanup()
    {
        // The view goes first, since its page works on the workspace. The shared pointer is
        // cleared next, and only then may the bench destroy the workspace.
        m_view.reset();
        AssistantWorkspace::clearForTesting();
        m_bench.reset();
    }

    void theChildAsksWithCtrlReturnAndPastesAPicture()
    {
        m_bench->addStub();
        showPage("ChildAIChat.qml");
        // value() gives null if the property holds some other type, which the next check catches
        // before the pointer is used.
        AIChatPage *page = m_view->rootObject()->property("page").value<AIChatPage *>();
        QVERIFY(page);
        QCOMPARE(namedItem(*m_view, "emptyStateTitle")->property("text").toString(), QStringLiteral("今天想问点什么？"));
        QQuickItem *editor = namedItem(*m_view, "questionEditor");
        clickItem(*m_view, editor);
        QTRY_VERIFY(editor->hasActiveFocus());

        QImage picture(80, 60, QImage::Format_RGB32);
        picture.fill(Qt::magenta);
        QGuiApplication::clipboard()->setImage(picture);
        // With an image on the clipboard, Ctrl+V must attach a picture and leave the question text
        // empty.
        QTest::keyClick(m_view.get(), Qt::Key_V, Qt::ControlModifier);
        QTRY_COMPARE(page->imageCount(), 1);
        QCOMPARE(editor->property("text").toString(), QString());

        typeInto(*m_view, QStringLiteral("abc"));
        // Return alone adds a line break. The text becomes "abc\n" and no request has reached the
        // stub; Ctrl+Return below is what sends.
        QTest::keyClick(m_view.get(), Qt::Key_Return);
        QCOMPARE(page->text(), QStringLiteral("abc\n"));
        QVERIFY(m_bench->stub.requests().isEmpty());
        QTest::keyClick(m_view.get(), Qt::Key_Return, Qt::ControlModifier);
        // A conversation opens once the reply is in, so after this wait the request list is
        // complete and can be counted.
        QTRY_VERIFY(page->hasCurrent());
        QCOMPARE(m_bench->stub.requests().size(), 1);
        // The clipboard held a raw 80 by 60 image; it leaves as a JPEG data URI inside the request
        // body.
        QVERIFY(m_bench->stub.requests().first().body.contains("data:image/jpeg;base64,"));
        QCOMPARE(page->turns().first().images.size(), 1);
        QCOMPARE(editor->property("text").toString(), QString());
        QCOMPARE(unnamedControls(m_view->rootObject()), QStringList());
    }

    // The warning filter is installed before the page loads, so a binding loop during loading
    // fails the test as well as one caused by typing or sending.
    void theQuestionFieldFollowsItsPageWithoutABindingLoop()
    {
        // The field's text follows the page's; the field's own edits used to make the
        // follower's condition change what it had just written.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("[Bb]inding loop")));
        m_bench->addStub();
        showPage("ChildAIChat.qml");
        AIChatPage *page = m_view->rootObject()->property("page").value<AIChatPage *>();
        QVERIFY(page);
        QQuickItem *editor = namedItem(*m_view, "questionEditor");
        clickItem(*m_view, editor);
        QTRY_VERIFY(editor->hasActiveFocus());
        typeInto(*m_view, QStringLiteral("why is the sky blue"));
        QCOMPARE(page->text(), QStringLiteral("why is the sky blue"));
        QTest::keyClick(m_view.get(), Qt::Key_Return, Qt::ControlModifier);
        QTRY_VERIFY(page->hasCurrent());
        QCOMPARE(editor->property("text").toString(), QString());
        // Sending has just cleared the field from the page's side. Typing again shows that edits
        // still reach the page after that.
        typeInto(*m_view, QStringLiteral("and the sea"));
        QCOMPARE(page->text(), QStringLiteral("and the sea"));
    }

    void blankTextDoesNotSend()
    {
        m_bench->addStub();
        showPage("ChildAIChat.qml");
        QQuickItem *editor = namedItem(*m_view, "questionEditor");
        clickItem(*m_view, editor);
        QTRY_VERIFY(editor->hasActiveFocus());
        typeInto(*m_view, QStringLiteral("   "));
        // Adds a line break to the three spaces, so the text is not empty but still has nothing to
        // send.
        QTest::keyClick(m_view.get(), Qt::Key_Return);
        QVERIFY(!namedItem(*m_view, "sendButton")->isEnabled());
        QTest::keyClick(m_view.get(), Qt::Key_Return, Qt::ControlModifier);
        // A request would arrive through the event loop, so an immediate check could pass too
        // early; the wait gives one time to appear.
        QTest::qWait(100);
        QVERIFY(m_bench->stub.requests().isEmpty());
    }

    void withTheAssistantOffTheChildIsToldToAskTheParents()
    {
        // No connection was added in this test, which is what leaves the assistant off.
        showPage("ChildAIChat.qml");
        QCOMPARE(namedItem(*m_view, "emptyStateTitle")->property("text").toString(),
                 QStringLiteral("请家长帮忙开启 AI 对话"));
        QVERIFY(namedItem(*m_view, "questionEditor")->property("readOnly").toBool());
        // Nothing there takes text or does anything: each is disabled, which a screen reader
        // hears from the control's enabled state.
        for (const char *name : {"questionEditor", "choosePicturesButton", "pastePictureButton", "sendButton",
                                 "historyMenuButton", "newConversationButton"}) {
            QQuickItem *control = namedItem(*m_view, name);
            QVERIFY2(control, name);
            QVERIFY2(!control->isEnabled(), name);
        }
        QCOMPARE(unnamedControls(m_view->rootObject()), QStringList());
    }

    void aFailedStoreShowsOnlyTheFailure()
    {
        // Replaces the workspace from init with none at all plus a failure text; both pages must
        // load in that state.
        AssistantWorkspace::setForTesting({nullptr, QStringLiteral("无法打开数据库。")});
        showPage("ChildAIChat.qml");
        QVERIFY(namedItem(*m_view, "workspaceFailure")->isVisible());
        showPage("ParentAIManagement.qml");
        QVERIFY(namedItem(*m_view, "workspaceFailure")->isVisible());
    }

    void theParentsPageNamesEveryControl()
    {
        // The budget of 5 makes addStub set prices as well, so the page has a priced connection to
        // show.
        m_bench->addStub(200, 5);
        showPage("ParentAIManagement.qml");
        auto *configuration = m_view->rootObject()->property("configuration").value<ParentConfiguration *>();
        QVERIFY(configuration);
        QCOMPARE(namedItem(*m_view, "usageLine")->property("text").toString(),
                 QStringLiteral("0 次 · 输入 0 / 输出 0 tokens"));
        QCOMPARE(unnamedControls(m_view->rootObject()), QStringList());
        // Opens the editor for the bench's one connection. Its controls appear later, hence the
        // waits, and the names are then checked again with the editor showing.
        configuration->edit(0);
        QTRY_VERIFY(namedItem(*m_view, "saveConnectionButton"));
        QTRY_VERIFY(namedItem(*m_view, "saveConnectionButton")->isVisible());
        QCOMPARE(unnamedControls(m_view->rootObject()), QStringList());
        // Escape must close the editor, which shows as a null editor() on the configuration.
        QTest::keyClick(m_view.get(), Qt::Key_Escape);
        QTRY_VERIFY(!configuration->editor());
    }

    // The settings row as the sqlite3 tool leaves it (its replace() stores text): the page
    // opens and names the damage, and the parents' own save on it repairs the limits.
    void theParentsPageShowsAndRepairsDamagedLimits_data()
    {
        QTest::addColumn<QString>("attack");
        QTest::addColumn<bool>("damaged");
        QTest::newRow("limit raised by replace()")
            << QStringLiteral("UPDATE settings SET data=replace(data,'\"dailyLimit\":1','\"dailyLimit\":9')") << true;
        // The same function with equal text: the column becomes text but the content stays the
        // same. This row shows that the change of storage type alone is not reported as damage.
        QTest::newRow("replace() that changes nothing")
            << QStringLiteral("UPDATE settings SET data=replace(data,'\"dailyLimit\":1','\"dailyLimit\":1')") << false;
        QTest::newRow("settings no longer JSON") << QStringLiteral("UPDATE settings SET data='{'") << true;
    }

    void theParentsPageShowsAndRepairsDamagedLimits()
    {
        QFETCH(QString, attack);
        QFETCH(bool, damaged);
        const QString dailyRefusal = QStringLiteral("今天的使用次数已用完。");
        // A limit of one, used up by the question on the next line. If the settings are intact, a
        // further question must meet the daily refusal.
        m_bench->addStub(1);
        QCOMPARE(askOnce(), QString());
        m_bench->fixture->sql(attack);
        // Confirms that the statement really left a text value, the condition these rows are
        // about.
        QCOMPARE(m_bench->fixture->sql(QStringLiteral("SELECT typeof(data) FROM settings")), QStringLiteral("text"));
        m_bench->fixture->reopen();
        AssistantWorkspace::setForTesting({&m_bench->workspace(), QString()});

        showPage("ParentAIManagement.qml");
        QVERIFY(!namedItem(*m_view, "workspaceFailure")->isVisible());
        QQuickItem *damage = namedItem(*m_view, "limitsDamage");
        QCOMPARE(damage->isVisible(), damaged);
        // With damaged limits the refusal is the very sentence the page shows; with intact ones it
        // is the used-up count. Either way the second question is refused.
        QCOMPARE(askOnce(), damaged ? damage->property("text").toString() : dailyRefusal);
        if (!damaged)
            return;
        QCOMPARE(damage->property("text").toString(), QStringLiteral("AI 使用限制记录校验失败，请家长重新保存 AI 设置。"));

        auto *configuration = m_view->rootObject()->property("configuration").value<ParentConfiguration *>();
        // The row with a changed number still has a readable connection to switch off and on. The
        // row holding only '{' has none and takes the other branch.
        if (configuration->hasDefault()) {
            // The parent switches the assistant off and on again on the page.
            QQuickItem *use = namedItem(*m_view, "allowAssistantSwitch");
            // Space toggles the focused switch: the first press turns it off, the second on again.
            for (int i = 0; i < 2; ++i) {
                use->forceActiveFocus();
                QTest::keyClick(m_view.get(), Qt::Key_Space);
            }
            QTRY_VERIFY(configuration->enabled());
        } else {
            // Nothing readable is left: the parent enters the service again.
            configuration->add(3);
            AIConnectionEditor *editor = configuration->editor();
            editor->setName(QStringLiteral("stub"));
            editor->setAddress(m_bench->stub.address(QStringLiteral("/v1")));
            editor->setModel(QStringLiteral("stub-model"));
            editor->setKey(QStringLiteral("sk-parent"));
            editor->save();
            // A successful save closes the editor; one still open here would mean the entries were
            // refused.
            QVERIFY(!configuration->editor());
            configuration->setDailyLimit(1);
            configuration->setUse(true);
        }
        QTRY_VERIFY(!damage->isVisible());
        // Reads the store afresh, so the check below tests what was saved and not what the page
        // held in memory.
        m_bench->fixture->reopen();
        AssistantWorkspace::setForTesting({&m_bench->workspace(), QString()});
        const QString next = askOnce();
        // Both an answer and the daily refusal are accepted, as either shows that the limits can
        // be read again. The damage sentence would fail here.
        QVERIFY2(next.isEmpty() || next == dailyRefusal, qPrintable(next));
    }

private:
    // Sends straight through the workspace, bypassing the page, and returns the failure text,
    // empty when the question was answered. The callback keeps the child signed in throughout.
    QString askOnce()
    {
        return failureOf(m_bench->workspace().send(assistantChild, QStringLiteral("乐乐"), 3, std::nullopt,
                                                   QStringLiteral("问题"), {}, [] { return true; }));
    }

    // Replaces any earlier view with a new one and its own engine, so a test can show two pages in
    // turn. The import path has to be set before setSource, which resolves the page's imports.
    void showPage(const char *file)
    {
        m_view = std::make_unique<QQuickView>();
        m_view->engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
        m_view->setResizeMode(QQuickView::SizeRootObjectToView);
        m_view->resize(720, 640);
        m_view->setSource(QUrl(QStringLiteral("qrc:/qt/qml/Kivora/Assistant/") + QString::fromLatin1(file)));
        QVERIFY2(m_view->status() == QQuickView::Ready, qPrintable(m_view->errors().value(0).toString()));
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
        // Key events reach the focused item only in an active window, so tests may type once this
        // wait is over.
        m_view->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(m_view.get()));
    }

    std::unique_ptr<AssistantTestBench> m_bench;
    std::unique_ptr<QQuickView> m_view;
};

KIVORA_REGISTER_TEST(AssistantWindowTest)
#include "AssistantWindowTest.moc"
