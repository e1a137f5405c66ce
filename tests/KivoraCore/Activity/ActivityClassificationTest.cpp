/*
 * Pins down how the action and detail texts of a journal entry lead to a module, how modules fall
 * into two categories, and which modules a filter admits. Texts are matched exactly, so a stray
 * space or another letter case leads to a fallback module or to no value. The two name lists below
 * give the expected order for both the full module list and the filters. Slots ending in _data
 * supply the rows for the slot of the same name, which runs once per row.
 */
#include "KivoraCore/Activity/ActivityCategory.h"
#include "KivoraCore/Activity/ActivityFilter.h"
#include "KivoraCore/Activity/ActivityModule.h"
#include "KivoraCore/Foundation/JsonError.h"
#include "tests/KivoraCore/Activity/ActivityTestSupport.h"
#include "tests/support/TestRegistry.h"

#include <QJsonValue>
#include <QSet>
#include <QTest>

using namespace kivora;

namespace {

// Keeps the order of the modules, so comparing the result checks sequence as well as membership.
QStringList rawValuesOf(const std::vector<ActivityModule> &modules)
{
    QStringList names;
    for (const ActivityModule module : modules)
        names.append(module.rawValue());
    return names;
}

// The order is part of the expectation: these twelve names followed by the three application names
// must equal allCases().
const QStringList usageModules{"videoWatching", "videoLibrary", "fileLibrary", "typing", "reading", "vocabulary",
                               "games",         "rewards",      "map",         "messages", "home",   "childSession"};
const QStringList applicationModules{"lifecycle", "security", "management"};

} // namespace

class ActivityClassificationTest : public QObject {
    Q_OBJECT

private slots:
    // Under the learning action the detail picks the module, and an unknown detail falls back to
    // home. Under the other actions listed the detail has no effect, and an unknown action falls
    // back to lifecycle.
    void classifiesByActionAndDetail_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<QString>("module");

        const QString learning = "学习活动";
        QTest::newRow("learning: video library") << learning << "正在查看视频库" << "videoLibrary";
        QTest::newRow("learning: fingering") << learning << "正在查看键盘指法" << "typing";
        QTest::newRow("learning: typing practice") << learning << "正在练习打字" << "typing";
        QTest::newRow("learning: English") << learning << "正在练打英文" << "reading";
        QTest::newRow("learning: Chinese") << learning << "正在练打中文" << "reading";
        QTest::newRow("learning: words") << learning << "正在背单词" << "vocabulary";
        QTest::newRow("learning: games") << learning << "正在玩小游戏" << "games";
        QTest::newRow("learning: rewards") << learning << "正在查看奖励" << "rewards";
        QTest::newRow("learning: map") << learning << "正在查看地图" << "map";
        QTest::newRow("learning: messages") << learning << "正在查看家人消息" << "messages";
        QTest::newRow("learning: empty detail") << learning << "" << "home";
        // fileLibrary is a module of its own, yet this detail does not lead to it; the same goes
        // for the next two page details, which have no entry either.
        QTest::newRow("learning: file library falls to home") << learning << "正在查看文件库" << "home";
        QTest::newRow("learning: family link falls to home") << learning << "正在查看连接家人" << "home";
        QTest::newRow("learning: AI chat falls to home") << learning << "正在使用 AI 对话" << "home";
        QTest::newRow("learning: trailing space") << learning << "正在练习打字 " << "home";
        // The two fallbacks differ: a space after the detail still gives home, while a space after
        // the action misses the learning branch altogether and gives lifecycle.
        QTest::newRow("learning action with a space") << "学习活动 " << "正在练习打字" << "lifecycle";

        QTest::newRow("sign-in") << "孩子登录" << "" << "childSession";
        QTest::newRow("sign-out") << "孩子退出" << "超时" << "childSession";
        QTest::newRow("sign-in detail is ignored") << "孩子登录" << "正在练习打字" << "childSession";

        // Several of these begin with a shorter action: "孩子登录失败" starts with "孩子登录", which is
        // childSession. Whole texts must be compared, as a prefix match would file failed sign-ins
        // under the wrong module. The map detail would show up as "map" if the detail were
        // consulted here.
        for (const char *action :
             {"设备安全事件", "孩子登录失败", "孩子登录取消", "家长验证通过", "家长验证取消", "家长验证失败",
              "设置家长 PIN", "修改家长 PIN", "重置家长 PIN", "绑定家长 Touch ID", "关闭家长 Touch ID",
              "保存安全问题", "修改管理中心验证方式", "关闭孩子 PIN", "保存孩子 PIN", "修改孩子 PIN 失败"}) {
            // The row name takes the raw bytes through %s, while the column needs a QString, as
            // the type of each value must match its declared column.
            QTest::addRow("security: %s", action) << QString::fromUtf8(action) << "正在查看地图" << "security";
        }
        for (const char *action : {"创建孩子档案", "管理档案", "修改孩子昵称", "修改学习年级", "修改中文输入法跟打",
                                   "提前解锁阅读打字", "启用登录时启动", "关闭登录时启动"}) {
            QTest::addRow("management: %s", action) << QString::fromUtf8(action) << "" << "management";
        }

        QTest::newRow("app start") << "应用启动" << "" << "lifecycle";
        // The same detail gives typing under the learning action, so the action has to be checked
        // first.
        QTest::newRow("page use with a page detail") << "使用模块" << "正在练习打字" << "lifecycle";
        QTest::newRow("video watch is never classified as one") << "观看视频" << "" << "lifecycle";
        QTest::newRow("parent resets child PIN is not in the table") << "家长重置孩子 PIN" << "" << "lifecycle";
        // "设置家长 PIN" is among the security actions above; in lower case it is a different, unknown
        // text.
        QTest::newRow("case is not folded") << "设置家长 pin" << "" << "lifecycle";
        QTest::newRow("empty action") << "" << "" << "lifecycle";
    }

    void classifiesByActionAndDetail()
    {
        QFETCH(QString, action);
        QFETCH(QString, detail);
        QFETCH(QString, module);
        QCOMPARE(ActivityModule::classify(action, detail).rawValue(), module);
    }

    // Modules are stored under ASCII names and shown under Chinese titles, whereas a category's
    // raw value is itself the Chinese text.
    void modulesHaveTitlesCategoriesAndRawValues_data()
    {
        QTest::addColumn<QString>("rawValue");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("category");

        const QString usage = "使用日志";
        const QString application = "Kivora 应用日志";
        QTest::newRow("videoWatching") << "videoWatching" << "视频观看" << usage;
        QTest::newRow("videoLibrary") << "videoLibrary" << "视频库" << usage;
        QTest::newRow("fileLibrary") << "fileLibrary" << "文件库" << usage;
        // Titles do not mirror the raw names: typing is shown as "键盘指法" and reading as "打字练习", so
        // neither can be derived from the other.
        QTest::newRow("typing") << "typing" << "键盘指法" << usage;
        QTest::newRow("reading") << "reading" << "打字练习" << usage;
        QTest::newRow("vocabulary") << "vocabulary" << "背单词" << usage;
        QTest::newRow("games") << "games" << "小游戏" << usage;
        QTest::newRow("rewards") << "rewards" << "我的奖励" << usage;
        QTest::newRow("map") << "map" << "地图" << usage;
        QTest::newRow("messages") << "messages" << "家人消息" << usage;
        QTest::newRow("home") << "home" << "学习大厅" << usage;
        QTest::newRow("childSession") << "childSession" << "孩子登录与退出" << usage;
        QTest::newRow("lifecycle") << "lifecycle" << "应用运行" << application;
        QTest::newRow("security") << "security" << "验证与安全" << application;
        QTest::newRow("management") << "management" << "家长管理" << application;
    }

    void modulesHaveTitlesCategoriesAndRawValues()
    {
        QFETCH(QString, rawValue);
        QFETCH(QString, title);
        QFETCH(QString, category);
        const std::optional<ActivityModule> module = ActivityModule::fromRawValue(rawValue);
        // QVERIFY leaves the slot on failure, which keeps the dereferences below from touching an
        // empty optional.
        QVERIFY(module);
        QCOMPARE(module->rawValue(), rawValue);
        QCOMPARE(module->title(), title);
        QCOMPARE(module->category().rawValue(), category);
        // The JSON form has to lead back to an equal module.
        QCOMPARE(ActivityModule::fromJson(module->toJson()), *module);
    }

    void modulesComeInTheirOrder()
    {
        const auto all = ActivityModule::allCases();
        QCOMPARE(rawValuesOf({all.begin(), all.end()}), usageModules + applicationModules);
        // A set drops duplicates, so equal sizes mean that no module is listed twice and that
        // equality tells them all apart.
        QSet<ActivityModule> distinct(all.begin(), all.end());
        // The cast gives both sides one type, which QCOMPARE requires.
        QCOMPARE(distinct.size(), qsizetype(all.size()));
    }

    // Neither titles nor other spellings are accepted in place of the raw value, and a number is
    // not taken as an index into the cases.
    void unknownModuleTextsDoNotDecode_data()
    {
        QTest::addColumn<QJsonValue>("json");
        QTest::newRow("title instead of raw value") << QJsonValue("视频观看");
        QTest::newRow("other case") << QJsonValue("Typing");
        QTest::newRow("empty") << QJsonValue("");
        QTest::newRow("case number") << QJsonValue(3);
    }

    void unknownModuleTextsDoNotDecode()
    {
        QFETCH(QJsonValue, json);
        // For the number row toString() yields an empty string, so this line repeats the empty
        // case; the number itself is put to the test by fromJson below.
        QVERIFY(!ActivityModule::fromRawValue(json.toString()));
        // The two ways in report failure differently: fromRawValue returns no value, fromJson
        // throws.
        QVERIFY_THROWS_EXCEPTION(DecodingError, ActivityModule::fromJson(json));
    }

    // Identifiers such as "usage" are not raw values, and both the inner space of "Kivora 应用日志"
    // and the lack of a trailing one count.
    void categoriesAcceptExactlyTheirRawValues()
    {
        QCOMPARE(ActivityCategory::allCases().size(), std::size_t(2));
        QCOMPARE(ActivityCategory::allCases()[0], ActivityCategory(ActivityCategory::usage));
        QCOMPARE(ActivityCategory::fromRawValue(u"使用日志"), ActivityCategory(ActivityCategory::usage));
        QCOMPARE(ActivityCategory::fromRawValue(u"Kivora 应用日志"), ActivityCategory(ActivityCategory::application));
        QVERIFY(!ActivityCategory::fromRawValue(u"usage"));
        QVERIFY(!ActivityCategory::fromRawValue(u"Kivora应用日志"));
        QVERIFY(!ActivityCategory::fromRawValue(u"使用日志 "));
    }

    // A filter expands to a list of modules in the order of allCases(); a single module gives a
    // list of one.
    void filtersAdmitTheirModules_data()
    {
        QTest::addColumn<ActivityFilter>("filter");
        QTest::addColumn<QStringList>("modules");
        QTest::newRow("all") << ActivityFilter::all() << usageModules + applicationModules;
        QTest::newRow("usage") << ActivityFilter::category(ActivityCategory::usage) << usageModules;
        QTest::newRow("application") << ActivityFilter::category(ActivityCategory::application) << applicationModules;
        QTest::newRow("one module") << ActivityFilter::module(ActivityModule::games) << QStringList{"games"};
    }

    void filtersAdmitTheirModules()
    {
        QFETCH(ActivityFilter, filter);
        QFETCH(QStringList, modules);
        QCOMPARE(rawValuesOf(filter.modules()), modules);
    }

    void filtersAreEqualByCaseAndValue()
    {
        // A default-constructed filter admits everything.
        QCOMPARE(ActivityFilter(), ActivityFilter::all());
        QCOMPARE(ActivityFilter::module(ActivityModule::map), ActivityFilter::module(ActivityModule::map));
        QVERIFY(ActivityFilter::module(ActivityModule::map) != ActivityFilter::module(ActivityModule::games));
        QVERIFY(ActivityFilter::category(ActivityCategory::usage) != ActivityFilter::category(ActivityCategory::application));
        // The case counts, not only the number behind it: usage and videoWatching are both 0.
        QVERIFY(ActivityFilter::category(ActivityCategory::usage) != ActivityFilter::module(ActivityModule::videoWatching));
        // "All" must stay distinct as well from the module whose number is 0.
        QVERIFY(ActivityFilter::all() != ActivityFilter::module(ActivityModule::videoWatching));

        // Five filters go in and the map module appears twice, so four remain. This holds only if
        // equal filters also have equal hashes.
        const QSet<ActivityFilter> filters{ActivityFilter::all(), ActivityFilter::category(ActivityCategory::usage),
                                           ActivityFilter::module(ActivityModule::videoWatching), ActivityFilter::module(ActivityModule::map),
                                           ActivityFilter::module(ActivityModule::map)};
        QCOMPARE(filters.size(), 4);
    }
};

KIVORA_REGISTER_TEST(ActivityClassificationTest)
#include "ActivityClassificationTest.moc"
