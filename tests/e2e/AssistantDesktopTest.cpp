#include "tests/KivoraAI/Support/AIServiceStub.h"
#include "tests/e2e/KivoraProcess.h"
#include "tests/e2e/LearningDesktop.h"
#include "tests/e2e/SelectionRequests.h"
#include "tests/support/DesktopSession.h"
#include "tests/support/ScreenReader.h"
#include "tests/support/TestRegistry.h"
#include "tests/support/XKeyInjector.h"
#include "tests/support/XWindowProbe.h"

#include "KivoraPlatform/Paths/AppPaths.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <algorithm>

using namespace kivora;
using namespace kivora::test;

namespace {

const QString assistantChildName = QStringLiteral("小舟");
const QString assistantParentPIN = QStringLiteral("2580");
const QString assistantKey = QStringLiteral("sk-family-test-key");
const QString assistantReply = QStringLiteral("本周学习很认真，建议每天读十分钟。");

QByteArray assistantJournal()
{
    QFile file(AppPaths::dataRoot() + QStringLiteral("/activity.jsonl"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The text parts of the last message of a chat-completions body, and whether it carries a picture.
QString assistantQuestionText(const QByteArray &body, bool *picture)
{
    const QJsonArray messages = QJsonDocument::fromJson(body).object().value(QStringLiteral("messages")).toArray();
    const QJsonValue content = messages.last().toObject().value(QStringLiteral("content"));
    *picture = body.contains("data:image/jpeg;base64,");
    if (content.isString())
        return content.toString();
    QString text;
    for (const QJsonValue &part : content.toArray())
        text += part.toObject().value(QStringLiteral("text")).toString();
    return text;
}

} // namespace

/// The AI assistant in the real program on a desktop with a session bus and a keyring: the
/// parent adds a connection to the loopback AI service in the unlocked settings, tests it
/// and allows one question a day; the signed-in child pastes a picture and asks with
/// Ctrl+Return, the service receives the question without the child's name and number, and
/// the reply shows; the second question is refused. The parent sees the month's usage; the
/// weekly report, one of the child's questions of the day, is refused as well until the
/// parent allows more, and then generated; removing the connection while the child's
/// question is on its way ends that question cleanly.
class AssistantDesktopTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(m_display.isConnected(), "no X display: run this test under xvfb-run");
        QVERIFY(m_input.isConnected());
    }

    void parentSetsUpTheAssistantAndTheChildAsks()
    {
        DesktopSession desktop;
        QVERIFY2(desktop.isReady(), qPrintable(desktop.failure()));
        desktop.enter();
        LearningDesktop::setUpComputer(assistantParentPIN, assistantChildName);
        QString error;
        QVERIFY2(m_stub.start(&error), qPrintable(error));
        m_stub.answer = [](const AIStubRequest &) { return AIStubAnswer{200, AIServiceStub::chatReply(assistantReply), {}, {}}; };

        ScreenReader reader(desktop.variables().value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")));
        QVERIFY(reader.isConnected());
        LearningDesktop window(reader, m_input, m_display);
        m_reader = &reader;
        KivoraProcess kivora(QStringList{});
        kivora.setEnvironment(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), QStringLiteral("disabled:"));
        kivora.setEnvironment(QStringLiteral("KIVORA_TEST_AUTHORITY_FILE"), m_stub.caFile());
        QVERIFY(kivora.startOnDesktop(desktop));
        window.findWindow(kivora);
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(LearningDesktop::waitUntil([] { return assistantJournal().contains("学习大厅"); }, 30000),
                 "the child was never signed in");
        placeWindow(window.window(), QStringLiteral("Kivora"), QRect(0, 0, 940, 1100));
        m_childWindow = window.window();

        openParentSettings();
        if (QTest::currentTestFailed())
            return;
        addTheConnection();
        if (QTest::currentTestFailed())
            return;
        clickNamed(QStringLiteral("允许本机使用 AI"), true);
        setDailyLimit(1);
        if (QTest::currentTestFailed())
            return;

        // The child asks with a pasted picture and Ctrl+Return.
        window.clickButton(QStringLiteral("AI 对话"));
        window.waitFor(QStringLiteral("今天想问点什么？"));
        QImage picture(320, 240, QImage::Format_RGB32);
        picture.fill(QColor(90, 160, 220));
        QGuiApplication::clipboard()->setImage(picture);
        clickNamed(QStringLiteral("问题"), false, QString(), true);
        m_input.focus(*m_childWindow);
        {
            // The program asks for the clipboard's formats, then the picture: this process
            // answers them before it asks the program anything.
            SelectionRequests requests;
            m_input.chord(XKeyInjector::ControlL, XKeyInjector::V);
            QTRY_VERIFY_WITH_TIMEOUT(requests.settled(2, 1000), 20000);
        }
        window.waitFor(QStringLiteral("移除第 1 张图片"));
        if (QTest::currentTestFailed())
            return;
        QVERIFY(m_input.typeText(QStringLiteral("wo shi ") + assistantChildName + QStringLiteral(" 12345678")));
        m_input.chord(XKeyInjector::ControlL, XKeyInjector::Return);
        QVERIFY2(LearningDesktop::waitUntil([&] { return window.shows(assistantReply); }, 30000),
                 kivora.errorOutput().right(3000).constData());
        window.waitFor(QStringLiteral("AI 助手"));
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(m_stub.requests().size(), 2);
        bool withPicture = false;
        const QString sent = assistantQuestionText(m_stub.requests().last().body, &withPicture);
        QVERIFY2(withPicture, "the pasted picture did not go out");
        QVERIFY2(!sent.contains(assistantChildName), qPrintable(sent));
        QVERIFY2(!sent.contains(QStringLiteral("12345678")), qPrintable(sent));
        QVERIFY2(sent.startsWith(QStringLiteral("wo shi 小明")), qPrintable(sent));

        // The second question of the day is refused.
        clickNamed(QStringLiteral("问题"), false, QString(), true);
        m_input.focus(*m_childWindow);
        QVERIFY(m_input.typeText(QStringLiteral("again")));
        m_input.chord(XKeyInjector::ControlL, XKeyInjector::Return);
        window.waitFor(QStringLiteral("今天的使用次数已用完。"));
        QCOMPARE(m_stub.requests().size(), 2);

        // The parent sees the usage. A weekly report is one of the child's questions of the
        // day, refused too until the parent allows more.
        waitFor(QStringLiteral("1 次 · 输入 10 / 输出 20 tokens"));
        clickNamed(QStringLiteral("生成本周周报"), true);
        QVERIFY2(LearningDesktop::waitUntil([this] { return showsInParent(QStringLiteral("今天的使用次数已用完。")); }, 30000),
                 qPrintable(describe()));
        QCOMPARE(m_stub.requests().size(), 2);
        setDailyLimit(5);
        clickNamed(QStringLiteral("生成本周周报"), true);
        waitFor(QStringLiteral("重新生成本周周报"));
        if (QTest::currentTestFailed())
            return;
        QVERIFY(showsInParent(assistantReply));
        QVERIFY(!showsInParent(QStringLiteral("今天的使用次数已用完。")));
        QCOMPARE(m_stub.requests().size(), 3);

        // Removing the connection while a question is on its way ends the question.
        m_stub.answer = [](const AIStubRequest &) { return AIStubAnswer{200, {}, {}, AIStubAnswer::Delivery::never}; };
        const qsizetype before = m_stub.requests().size();
        window.clickButton(QStringLiteral("新对话"));
        clickNamed(QStringLiteral("问题"), false, QString(), true);
        m_input.focus(*m_childWindow);
        QVERIFY(m_input.typeText(QStringLiteral("slow")));
        m_input.chord(XKeyInjector::ControlL, XKeyInjector::Return);
        QVERIFY2(LearningDesktop::waitUntil([&] { return m_stub.requests().size() > before; }, 30000),
                 "the third question never reached the service");
        window.waitFor(QStringLiteral("停止"));
        clickNamed(QStringLiteral("自定义的操作"), true);
        clickNamed(QStringLiteral("删除"), true);
        clickNamed(QStringLiteral("删除配置"), true);
        waitFor(QStringLiteral("请先添加配置。"));
        window.waitFor(QStringLiteral("请家长帮忙开启 AI 对话"));
        // The grey question field is read as disabled, as it shows.
        QVERIFY2(LearningDesktop::waitUntil([this] { return readAsDisabled(QStringLiteral("问题")); }, 10000),
                 qPrintable(describe()));
        QVERIFY(!window.shows(QStringLiteral("停止")));
        QVERIFY(!window.shows(QStringLiteral("正在回答…")));
        // The parent locks the settings again; the child goes back to the hall (a click, which
        // makes the child's window the active one again) and the window quits only with the PIN.
        clickNamed(QStringLiteral("锁定家长设置"), true, ScreenReader::button);
        waitFor(QStringLiteral("解锁家长设置"));
        window.clickButton(QStringLiteral("学习大厅"));
        window.quitWithPIN(kivora, assistantParentPIN);
    }

private:
    /// The program's menu "设置…", unlocked with the parent PIN, moved beside the child's
    /// window, on the section "AI 设置".
    void openParentSettings()
    {
        clickNamed(QStringLiteral("Kivora"), false, QStringLiteral("menu bar"));
        clickNamed(QStringLiteral("设置…"), false);
        std::optional<uint32_t> settings;
        QTRY_VERIFY_WITH_TIMEOUT((settings = m_display.findWindow(QStringLiteral("设置"))).has_value(), 20000);
        placeWindow(*settings, QStringLiteral("设置"), QRect(960, 0, 940, 1150));
        m_settingsWindow = *settings;
        clickNamed(QStringLiteral("解锁家长设置"), true);
        waitFor(QStringLiteral("请输入管理员 PIN"));
        QTRY_VERIFY_WITH_TIMEOUT(m_reader->find(LearningDesktop::application, ScreenReader::button,
                                                QStringLiteral("确认")).has_value(), 20000);
        QTest::qWait(300);
        m_input.typeDigits(assistantParentPIN);
        m_input.tap(XKeyInjector::Return);
        waitFor(QStringLiteral("家长管理菜单"));
        clickNamed(QStringLiteral("AI 设置"), true);
        waitFor(QStringLiteral("添加家长自己的服务配置后，即可启用对话。"));
    }

    /// Gives the window titled `title` its place on the screen and waits until the program
    /// has taken it, so that the places the reader reports next are those of the new layout.
    void placeWindow(uint32_t window, const QString &title, const QRect &geometry)
    {
        m_display.setGeometry(window, geometry);
        QVERIFY2(LearningDesktop::waitUntil([&] {
                     return m_reader->find(LearningDesktop::application, QStringLiteral("frame"), title) == geometry;
                 }, 20000),
                 qPrintable(QStringLiteral("the window %1 did not take its new place").arg(title)));
    }

    /// A connection "自定义" to the loopback service, its model read and its test passed.
    void addTheConnection()
    {
        clickNamed(QStringLiteral("添加配置"), true);
        clickNamed(QStringLiteral("自定义"), true);
        waitFor(QStringLiteral("添加 API 配置"));
        if (QTest::currentTestFailed())
            return;
        typeInto(QStringLiteral("根地址"), m_stub.address(QStringLiteral("/v1")));
        typeInto(QStringLiteral("API Key"), assistantKey);
        typeInto(QStringLiteral("模型"), QStringLiteral("stub-model"));
        clickNamed(QStringLiteral("测试连接"), true);
        waitFor(QStringLiteral("连接成功"));
        QCOMPARE(m_stub.requests().size(), 1);
        QCOMPARE(m_stub.requests().constFirst().headers.value("authorization"), QByteArray("Bearer " + assistantKey.toLatin1()));
        clickNamed(QStringLiteral("保存"), true);
        QVERIFY2(LearningDesktop::waitUntil([this] { return !shows(QStringLiteral("添加 API 配置")); }, 20000),
                 "the connection editor stayed open");
        waitFor(QStringLiteral("自定义的操作"));
    }

    void setDailyLimit(int limit)
    {
        const QList<ScreenReader::Control> controls = m_reader->controls(LearningDesktop::application);
        const auto stepper = std::find_if(controls.cbegin(), controls.cend(), [](const ScreenReader::Control &control) {
            return control.name.startsWith(QStringLiteral("每个孩子每天最多 ")) && control.place.left() >= 950
                   && control.role != QStringLiteral("label");
        });
        QVERIFY2(stepper != controls.cend(), "no daily limit stepper");
        typeInto(stepper->name, QString::number(limit));
        m_input.tap(XKeyInjector::Return);
        waitFor(QStringLiteral("每个孩子每天最多 %1 次").arg(limit));
    }

    /// Clicks the field `name` of the parent's window, empties it and types `text`.
    void typeInto(const QString &name, const QString &text)
    {
        clickNamed(name, true, QString(), true);
        m_input.focus(*m_settingsWindow);
        m_input.chord(XKeyInjector::ControlL, XKeyInjector::A);
        m_input.tap(XKeyInjector::Delete);
        QVERIFY(m_input.typeText(text));
    }

    bool shows(const QString &name)
    {
        const QList<ScreenReader::Control> controls = m_reader->controls(LearningDesktop::application);
        return std::any_of(controls.cbegin(), controls.cend(),
                           [&](const ScreenReader::Control &control) { return control.name == name; });
    }

    /// Whether the control `name` shows and the reader hears it is not enabled.
    bool readAsDisabled(const QString &name)
    {
        const QList<ScreenReader::Control> controls = m_reader->controls(LearningDesktop::application);
        return std::any_of(controls.cbegin(), controls.cend(), [&](const ScreenReader::Control &control) {
            return control.name == name && !control.has(ScreenReader::Enabled);
        });
    }

    bool showsInParent(const QString &name)
    {
        const QList<ScreenReader::Control> controls = m_reader->controls(LearningDesktop::application);
        return std::any_of(controls.cbegin(), controls.cend(), [&](const ScreenReader::Control &control) {
            return control.name == name && control.place.left() >= 950;
        });
    }

    void waitFor(const QString &name)
    {
        if (LearningDesktop::waitUntil([&] { return shows(name); }, 30000))
            return;
        photograph(name);
        QFAIL(qPrintable(QStringLiteral("%1 not among: %2").arg(name, describe())));
    }

    /// The names the screen reader hears, with their roles, for a failure's message.
    QString describe()
    {
        QStringList names;
        for (const ScreenReader::Control &control : m_reader->controls(LearningDesktop::application)) {
            if (!control.name.isEmpty())
                names.append(control.role + u':' + control.name);
        }
        return names.join(QStringLiteral(" | "));
    }

    /// Clicks the control named `name` (with the role `role`, when one is given) in the
    /// parent's window (`parent`) or the child's.
    /// A field's label reads like the field: `fieldOnly` skips labels.
    void clickNamed(const QString &name, bool parent, const QString &role = QString(), bool fieldOnly = false)
    {
        std::optional<QRect> place;
        const auto locate = [&] {
            for (const ScreenReader::Control &control : m_reader->controls(LearningDesktop::application)) {
                const bool inParent = control.place.left() >= 950;
                if (control.name == name && !control.place.isEmpty() && (role.isEmpty() || control.role == role)
                    && (!fieldOnly || control.role != QStringLiteral("label"))
                    && (!m_settingsWindow || inParent == parent)) {
                    // Clicked where two reads in a row found it: a page still being laid out
                    // (a window just resized, a page just opened) moves its controls.
                    const bool settled = place == control.place;
                    place = control.place;
                    return settled;
                }
            }
            place.reset();
            return false;
        };
        if (!LearningDesktop::waitUntil(locate, 30000)) {
            photograph(name);
            QFAIL(qPrintable(QStringLiteral("nothing named %1 among: %2").arg(name, describe())));
        }
        m_input.click(place->center(), 1);
        QTest::qWait(300);
    }

    void photograph(const QString &name)
    {
        QDir().mkpath(QStringLiteral(KIVORA_SCREENSHOT_DIR));
        if (m_settingsWindow)
            m_display.grab(*m_settingsWindow).save(QStringLiteral(KIVORA_SCREENSHOT_DIR "/assistant-parent-%1.png").arg(name));
        if (m_childWindow)
            m_display.grab(*m_childWindow).save(QStringLiteral(KIVORA_SCREENSHOT_DIR "/assistant-child-%1.png").arg(name));
    }

    XWindowProbe m_display;
    XKeyInjector m_input;
    AIServiceStub m_stub;
    ScreenReader *m_reader = nullptr;
    std::optional<uint32_t> m_settingsWindow;
    std::optional<uint32_t> m_childWindow;
};

KIVORA_REGISTER_TEST(AssistantDesktopTest)
#include "AssistantDesktopTest.moc"
