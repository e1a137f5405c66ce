/*
 * Checks that the category picker and the module picker are two views of one ActivityFilter:
 * labels and indexes follow from the filter, and a choice in either picker replaces it. Entry 0 of
 * each picker stands for "all", so the real entries start at 1. Choices that leave the filter as
 * it was, or that are out of range, must send no filterChanged.
 */
#include "KivoraCore/Activity/ActivityFilterPickers.h"
#include "tests/KivoraCore/Activity/ActivityTestSupport.h"
#include "tests/support/TestRegistry.h"

#include <QSignalSpy>
#include <QTest>

using namespace kivora;

class ActivityFilterPickersTest : public QObject {
    Q_OBJECT

private slots:
    void picksShowTheFilter_data()
    {
        QTest::addColumn<ActivityFilter>("filter");
        QTest::addColumn<QString>("category");
        QTest::addColumn<bool>("showsModules");
        QTest::addColumn<QStringList>("moduleLabels");
        QTest::addColumn<QString>("module");

        // "全部模块" plus the twelve usage modules make thirteen labels, so valid indexes run from 0
        // to 12.
        const QStringList usageLabels{"全部模块", "视频观看", "视频库",   "文件库",   "键盘指法", "打字练习", "背单词",
                                      "小游戏",   "我的奖励", "地图",     "家人消息", "学习大厅", "孩子登录与退出"};
        const QStringList applicationLabels{"全部模块", "应用运行", "验证与安全", "家长管理"};
        QTest::newRow("all") << ActivityFilter::all() << "全部日志" << false << QStringList() << QString();
        QTest::newRow("usage") << ActivityFilter::category(ActivityCategory::usage) << "使用日志" << true
                               << usageLabels << "全部模块";
        // A module filter names no category, so the picker has to derive "使用日志" from the module.
        QTest::newRow("games") << ActivityFilter::module(ActivityModule::games) << "使用日志" << true << usageLabels
                               << "小游戏";
        QTest::newRow("security") << ActivityFilter::module(ActivityModule::security) << "Kivora 应用日志" << true
                                  << applicationLabels << "验证与安全";
    }

    void picksShowTheFilter()
    {
        QFETCH(ActivityFilter, filter);
        QFETCH(QString, category);
        QFETCH(bool, showsModules);
        QFETCH(QStringList, moduleLabels);
        QFETCH(QString, module);

        ActivityFilterPickers pickers;
        pickers.setFilter(filter);
        QCOMPARE(pickers.categoryLabels(), QStringList({"全部日志", "使用日志", "Kivora 应用日志"}));
        QCOMPARE(pickers.categoryLabels().at(pickers.categoryIndex()), category);
        QCOMPARE(pickers.showsModulePicker(), showsModules);
        QCOMPARE(pickers.moduleLabels(), moduleLabels);
        // A negative index means that no module entry is selected; it is mapped to an empty text
        // here because at() must not be called with it.
        QCOMPARE(pickers.moduleIndex() < 0 ? QString() : moduleLabels.at(pickers.moduleIndex()), module);
    }

    void choosingACategoryDropsTheModule()
    {
        ActivityFilterPickers pickers;
        pickers.setFilter(ActivityFilter::module(ActivityModule::games));
        // The spy is attached after setFilter, so the starting filter is not counted.
        QSignalSpy changes(&pickers, &ActivityFilterPickers::filterChanged);

        // Writing the property by name takes the route that bindings use, and it must act like
        // chooseCategoryAt.
        pickers.setProperty("categoryIndex", 2); // "Kivora 应用日志"
        QCOMPARE(pickers.filter(), ActivityFilter::category(ActivityCategory::application));
        QCOMPARE(pickers.property("moduleLabels").toStringList(),
                 QStringList({"全部模块", "应用运行", "验证与安全", "家长管理"}));
        // Games does not belong to the new category, so the selection falls back to "全部模块".
        QCOMPARE(pickers.moduleIndex(), 0);

        // Picking the category a chosen module belongs to also widens to the whole category.
        pickers.chooseModuleAt(3);
        // Index 3 of the four application labels is "家长管理".
        QCOMPARE(pickers.filter(), ActivityFilter::module(ActivityModule::management));
        pickers.chooseCategoryAt(2);
        QCOMPARE(pickers.filter(), ActivityFilter::category(ActivityCategory::application));
        // One signal each for the category, the module and the widening back to the category.
        QCOMPARE(changes.count(), 3);
    }

    void choosingAllHidesTheModulePicker()
    {
        ActivityFilterPickers pickers;
        pickers.setFilter(ActivityFilter::module(ActivityModule::map));
        pickers.chooseCategoryAt(0);
        QCOMPARE(pickers.filter(), ActivityFilter::all());
        QVERIFY(!pickers.showsModulePicker());
        QCOMPARE(pickers.moduleIndex(), -1);
    }

    void onlyRealChangesNotify()
    {
        ActivityFilterPickers pickers;
        QSignalSpy changes(&pickers, &ActivityFilterPickers::filterChanged);
        // New pickers already stand at "all", so setting it again changes nothing.
        pickers.setFilter(ActivityFilter::all());
        pickers.chooseCategoryAt(0);
        // Only indexes 0 to 2 exist; 7 is ignored.
        pickers.chooseCategoryAt(7);
        pickers.chooseModuleAt(0); // no module picker while the filter is "all"
        QCOMPARE(changes.count(), 0);
        QCOMPARE(pickers.filter(), ActivityFilter::all());

        // The only call in this slot that changes the filter.
        pickers.chooseCategoryAt(1);
        pickers.chooseModuleAt(-1);
        // One past the last of the thirteen usage labels.
        pickers.chooseModuleAt(13);
        // Choosing the category again is silent here because no module is selected; with one
        // selected it would widen the filter and notify.
        pickers.chooseCategoryAt(1);
        QCOMPARE(changes.count(), 1);
        QCOMPARE(pickers.filter(), ActivityFilter::category(ActivityCategory::usage));
    }
};

KIVORA_REGISTER_TEST(ActivityFilterPickersTest)
#include "ActivityFilterPickersTest.moc"
