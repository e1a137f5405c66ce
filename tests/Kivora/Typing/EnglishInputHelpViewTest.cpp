// The English input help view in a real window over a fake input source.
#include "Kivora/Typing/InputSources.h"
#include "tests/Kivora/Typing/FakeInputSources.h"
#include "tests/Kivora/Typing/TypingQml.h"
#include "tests/support/TestRegistry.h"

#include <QQuickWindow>
#include <QtTest>

using namespace kivora;
using kivora::test::FakeInputSources;
using kivora::test::TypingQmlWindow;

namespace {

const QByteArray helpPage = R"(
import QtQuick
import QtQuick.Layouts
import Kivora.Typing
Item {
    width: 500; height: 400
    ColumnLayout {
        width: parent.width
        EnglishInputHelp { objectName: "help"; Layout.fillWidth: true }
        Rectangle { objectName: "work"; Layout.preferredHeight: 50; Layout.fillWidth: true }
    }
}
)";

QPoint centreOf(QQuickItem *item)
{
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

} // namespace

class EnglishInputHelpViewTest : public QObject {
    Q_OBJECT

private slots:
    void init() { InputSources::setShared(&m_sources); }
    void cleanup()
    {
        m_page.reset();
        InputSources::setShared(nullptr);
        m_sources.installed = {FakeInputSources::pinyin(), FakeInputSources::english()};
    }

    void englishSourceShowsNothingAndTakesNoSpace()
    {
        m_sources.switchTo(FakeInputSources::english());
        show();
        QVERIFY(!help()->isVisible());
        QCOMPARE(m_page->find("work")->y(), 0.0);
    }

    void chineseSourceShowsTheNoticeAndTheButtonSwitches()
    {
        m_sources.switchTo(FakeInputSources::pinyin());
        show();
        QVERIFY(help()->isVisible());
        QVERIFY(m_page->find("work")->y() > 0);
        QCOMPARE(m_page->find("headline")->property("text").toString(), QStringLiteral("这道练习要用英文字母。"));
        QVERIFY(!m_page->find("stepOpen")->isVisible());

        QTest::mouseClick(&m_page->window(), Qt::LeftButton, {}, centreOf(m_page->find("switchButton")));
        QTRY_VERIFY(!help()->isVisible());
        QCOMPARE(m_sources.currentSource(), FakeInputSources::english());
    }

    void withoutEnglishSourceTheStepsOpenWithTheFailureLine()
    {
        m_sources.installed = {FakeInputSources::pinyin()};
        m_sources.switchTo(FakeInputSources::pinyin());
        show();
        QQuickItem *steps = m_page->find("stepsButton");
        QCOMPARE(steps->property("text").toString(), QStringLiteral("怎么手动切换？"));
        QTest::mouseClick(&m_page->window(), Qt::LeftButton, {}, centreOf(m_page->find("switchButton")));
        QTRY_VERIFY(m_page->find("failureLine")->isVisible());
        QVERIFY(m_page->find("stepOpen")->isVisible());
        QVERIFY(m_page->find("parentHint")->isVisible());
        QCOMPARE(steps->property("text").toString(), QStringLiteral("收起步骤"));

        QTest::mouseClick(&m_page->window(), Qt::LeftButton, {}, centreOf(steps));
        QTRY_VERIFY(!m_page->find("stepOpen")->isVisible());
        QCOMPARE(steps->property("text").toString(), QStringLiteral("怎么手动切换？"));
        QTest::mouseClick(&m_page->window(), Qt::LeftButton, {}, centreOf(steps));
        QTRY_VERIFY(m_page->find("failureLine")->isVisible());

        m_sources.switchTo(FakeInputSources::english());
        QVERIFY(!help()->isVisible());
    }

private:
    void show()
    {
        m_page = std::make_unique<TypingQmlWindow>(helpPage);
        QVERIFY(m_page->root());
        QVERIFY(m_page->showActive());
    }
    QQuickItem *help() const { return m_page->find("help"); }

    FakeInputSources m_sources;
    std::unique_ptr<TypingQmlWindow> m_page;
};

KIVORA_REGISTER_TEST(EnglishInputHelpViewTest)
#include "EnglishInputHelpViewTest.moc"
