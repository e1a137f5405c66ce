/*
 * Exercises the parent's editing of rewards from the controls down to the stored rules. An editor
 * works on a draft beside the baseline it opened with, and saving hands the change to a callback;
 * LocalFamilyPanel supplies one that writes to the child's TrainingStore, closes the editor on
 * success and keeps it open with a sentence on refusal. Tests of the controls alone use
 * RecordingCatalogEditor, which has no store behind it. Tests of a save read the rules back from
 * the store, and the last test follows gift orders through hand-over and refund in the same panel.
 */
#include "Kivora/ParentCenter/LearningRewardEditor.h"
#include "Kivora/ParentCenter/LocalFamilyPanel.h"
#include "Kivora/ParentCenter/RewardCatalogEditor.h"
#include "KivoraCore/Profiles/ChildProfiles.h"
#include "KivoraCore/Wallet/RewardRules.h"
#include "tests/Kivora/ParentCenter/ParentCenterTestSupport.h"
#include "tests/support/TestRegistry.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QTest>

using namespace kivora;
using namespace kivora::test;

namespace {

// Gives the id in upper case without braces, the form in which the tests hand a profile to the
// panel and find it again in the journal's profileID.
QString editorsUUID(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

// These two sentences are shared by the refusal tables of the learning editor and the catalogue
// editor, which must word the same failure alike.
const QString validationSentence = QStringLiteral("请检查家庭时区、观看时段、站点、心愿券张数和礼品库存。");
const QString profileChangedSentence = QStringLiteral("孩子档案已经变化。");

/// A catalogue editor over the default rules whose save records the edit it got.
struct RecordingCatalogEditor {
    explicit RecordingCatalogEditor(std::optional<FreeVideoUsage> usage = std::nullopt)
        : editor(RewardRules().catalog(), RewardCatalogEditor::Page::Gifts, usage,
                 [this](const RewardCatalogEdit &edit) { saved.append(edit); })
    {
    }
    // Declared before the editor, so the list exists before the editor's callback can append to it
    // and is destroyed after the editor. The callback holds this object's address, so the object
    // has to stay where it was built.
    QList<RewardCatalogEdit> saved;
    RewardCatalogEditor editor;
};

/// A photo-sized picture with some detail, written as PNG into `folder`.
QString writePicture(const QTemporaryDir &folder, const QString &name, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QPainter painter(&image);
    // Stripes 20 pixels wide start every 40 pixels, with the hue following x, so the background
    // shows between them and the picture is not one flat colour.
    for (int x = 0; x < size.width(); x += 40)
        painter.fillRect(x, 0, 20, size.height(), QColor::fromHsv(x % 360, 200, 230));
    // The painter has to let go of the image before it is saved, so that all drawing is finished.
    painter.end();
    const QString path = folder.filePath(name);
    image.save(path, "PNG");
    return path;
}

} // namespace

/// The parent's reward editors as the gifts section opens them on a child's real training
/// database: the learning reward editor, the catalogue editor (viewing, sites, gifts with
/// their pictures, game prizes) and the gift orders with hand-over and refund.
class RewardEditorsTest : public QObject {
    Q_OBJECT

private slots:
    void init() { prepareCentreData(); }
    void cleanup() { Keychain::setSharedBackendForTesting(nullptr); }

    void learningRulesAreStoredAndJournalled()
    {
        ChildSession session(false);
        MacActivityLog log(UserDefaults::standard());
        // The panel receives the log here because this test reads the journal afterwards; the
        // catalogue tests build their panel without one.
        LocalFamilyPanel panel(session, log);
        panel.setProfileIDText(editorsUUID(xiaoming));
        panel.openLearningEditor();
        LearningRewardEditor *editor = panel.learningEditor();
        QVERIFY(editor);
        QCOMPARE(editor->title(), QStringLiteral("小明的学习奖励规则"));
        // Rules without learning values open with the defaults, the batch shown as 1.
        QCOMPARE((QList<int>{editor->learningCap(), editor->typingCap(), editor->vocabularyCap(), editor->round(),
                             editor->speed(), editor->segment(), editor->quiz(), editor->complete(),
                             editor->vocabularyBatch()}),
                 (QList<int>{60, 25, 20, 3, 2, 2, 1, 2, 1}));

        // The spy starts after the editor is open, so the single signal counted below comes from
        // the save.
        QSignalSpy walletChanged(&session, &ChildSession::walletChanged);
        editor->setTypingCap(40);
        editor->save();
        // A successful save closes the editor, so the pointer taken above must not be used from
        // here on.
        QCOMPARE(panel.learningEditor(), nullptr);
        QCOMPARE(walletChanged.size(), 1);
        // The rules are read from the child's store, not from the panel, which shows that the new
        // cap was written and not just displayed.
        const RewardRules rules = session.catalog()->store(xiaoming)->appliedRules();
        QCOMPARE(rules.typingCap, 40);
        // An untouched batch stays absent.
        QVERIFY(!rules.learningSettings().awards.vocabularyBatch.has_value());
        // The save is the last thing that happened, so its line is the newest in the journal. It
        // names the parent as actor and the child as the profile concerned.
        const QJsonObject line = centreJournal().constLast();
        QCOMPARE(line.value("actor").toString(), QStringLiteral("家长"));
        QCOMPARE(line.value("action").toString(), QStringLiteral("调整学习奖励规则"));
        QCOMPARE(line.value("loggedModule").toString(), QStringLiteral("management"));
        QCOMPARE(line.value("profileID").toString(), editorsUUID(xiaoming));
    }

    void learningRulesRefusals_data()
    {
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QString>("sentence");
        QTest::newRow("unknown time zone") << "zone" << validationSentence;
        QTest::newRow("rules changed since the sheet opened")
            << "stale" << QStringLiteral("学习奖励规则已变化，请重新打开后修改。");
        QTest::newRow("profile relinked since the sheet opened") << "relinked" << profileChangedSentence;
    }

    void learningRulesRefusals()
    {
        // The three cases differ in where the refusal arises: in the values themselves, in rules
        // saved by someone else, or in the profile the editor was opened for.
        QFETCH(QString, refusal);
        QFETCH(QString, sentence);
        ChildSession session(false);
        MacActivityLog log(UserDefaults::standard());
        LocalFamilyPanel panel(session, log);
        panel.setProfileIDText(editorsUUID(xiaoming));
        panel.openLearningEditor();
        LearningRewardEditor *editor = panel.learningEditor();
        const std::shared_ptr<TrainingStore> store = session.catalog()->store(xiaoming);
        // Kept as the state the editor was opened on, because the stale case needs it as the
        // baseline of the competing save.
        const LearningRewardSettings opened = store->appliedRules().learningSettings();
        editor->setLearningCap(80);
        if (refusal == u"zone") {
            editor->setZone(QStringLiteral("Mars/Olympus"));
            editor->save();
        } else if (refusal == u"stale") {
            // A competing save raises the cap from 60 to 70 while the editor still has 60 as its
            // baseline. Writing the draft's 80 would silently overwrite that 70, so the save is
            // refused.
            LearningRewardSettings elsewhere = opened;
            elsewhere.learningCap = 70;
            store->saveLearningEdit(opened, elsewhere);
            editor->save();
        } else {
            ChildProfile relinked = session.profiles().constFirst();
            // A higher generation under the same id means the profile was linked anew. The altered
            // copy goes straight to the panel's save function, since the session itself still
            // holds the old generation.
            relinked.generation += 1;
            try {
                panel.saveLearningRewards(editor->draft(), editor->baseline(), relinked);
                QFAIL("a relinked profile was accepted");
            } catch (const std::exception &failure) {
                QCOMPARE(QString::fromUtf8(failure.what()), sentence);
            }
            // This case bypassed the editor's own save, so no error text was set on it and the
            // checks after the branches do not apply.
            QCOMPARE(store->appliedRules().learningCap, 60);
            return;
        }
        // The sheet stays open with the draft as edited, and nothing new is stored.
        QCOMPARE(panel.learningEditor(), editor);
        QCOMPARE(editor->error(), sentence);
        QCOMPARE(editor->learningCap(), 80);
        // The comparison is with the draft's value because the stored one differs by case: 60
        // after the bad zone, 70 after the competing save.
        QVERIFY(store->appliedRules().learningCap != 80);
        // A refused save leaves no journal line, so the journal may be empty or end with some
        // other action.
        QVERIFY(centreJournal().isEmpty() || centreJournal().constLast().value("action") != "调整学习奖励规则");
    }

    void learningSteppersStopAtTheirEnds_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("written");
        QTest::addColumn<int>("kept");
        // A value beyond an end is pulled back to that end, not rejected: 1001 becomes 1000 and -1
        // becomes 0. Rows written exactly on an end show that the end itself is allowed.
        QTest::newRow("total cap above 1000") << "learningCap" << 1001 << 1000;
        QTest::newRow("typing cap below 0") << "typingCap" << -1 << 0;
        QTest::newRow("vocabulary cap at 0") << "vocabularyCap" << 0 << 0;
        QTest::newRow("round above 100") << "round" << 101 << 100;
        QTest::newRow("quiz below 0") << "quiz" << -5 << 0;
        QTest::newRow("batch at 100") << "vocabularyBatch" << 100 << 100;
    }

    void learningSteppersStopAtTheirEnds()
    {
        QFETCH(QString, field);
        QFETCH(int, written);
        QFETCH(int, kept);
        // The save callback does nothing, since this test reads the values back from the editor
        // and never saves.
        LearningRewardEditor editor(QStringLiteral("小明"), RewardRules().learningSettings(),
                                    [](const LearningRewardSettings &, const LearningRewardSettings &) {});
        // QObject::setProperty returns false for a name that is not a declared property, so a
        // misspelt field in the table fails here instead of creating a dynamic property that would
        // keep the value unclamped.
        QVERIFY(editor.setProperty(field.toLatin1(), written));
        QCOMPARE(editor.property(field.toLatin1()).toInt(), kept);
    }

    // The chooser offers the database's zones by readable names, ordered by their offset,
    // and keeps a zone it does not know so that nothing changes by opening it.
    void timeZoneChoicesAreReadable_data()
    {
        QTest::addColumn<QString>("opened");
        QTest::addColumn<QString>("expectedTitle");
        QTest::newRow("a known zone") << "Asia/Shanghai" << "UTC+08:00 · 中国标准时间 · Asia/Shanghai";
        QTest::newRow("UTC") << "UTC" << "UTC";
        QTest::newRow("an unknown zone") << "Mars/Olympus" << "Mars/Olympus";
    }

    void timeZoneChoicesAreReadable()
    {
        QFETCH(QString, opened);
        QFETCH(QString, expectedTitle);
        LearningRewardSettings settings = RewardRules().learningSettings();
        settings.zone = opened;
        LearningRewardEditor editor(QStringLiteral("小明"), settings,
                                    [](const LearningRewardSettings &, const LearningRewardSettings &) {});
        const QVariantList rows = editor.zoneChoices();
        QVERIFY(rows.size() > 100);
        QString openedTitle;
        // Starting from the smallest int lets the first row pass whatever its offset; from then on
        // the offset may stay equal or grow, never fall.
        int previousOffset = std::numeric_limits<int>::min();
        QSet<QString> ids;
        for (const QVariant &row : rows) {
            const QString id = row.toMap().value("id").toString();
            QVERIFY2(!id.startsWith(QStringLiteral("Etc/")), qPrintable(id));
            ids.insert(id);
            if (id == opened)
                openedTitle = row.toMap().value("title").toString();
            // Offsets are those in force now, so daylight saving time counts. A zone Qt cannot
            // resolve counts as 0, which means "Mars/Olympus" must be listed among the zones at
            // UTC's offset for the order to hold.
            const int offset = QTimeZone(id.toUtf8()).isValid() ? QTimeZone(id.toUtf8()).offsetFromUtc(QDateTime::currentDateTimeUtc()) : 0;
            QVERIFY2(offset >= previousOffset, qPrintable(id));
            previousOffset = offset;
        }
        // A set drops duplicates, so equal sizes prove that no zone is offered twice, including
        // the opened one that is added when unknown.
        QCOMPARE(ids.size(), rows.size());
        QVERIFY(ids.contains(QStringLiteral("Europe/Berlin")));
        // Only the start is compared, which leaves room for further text in the title.
        QVERIFY2(openedTitle.startsWith(expectedTitle), qPrintable(openedTitle));
        QCOMPARE(editor.zone(), opened);
    }

    void catalogueChangesReachTheWallet()
    {
        ChildSession session(false);
        LocalFamilyPanel panel(session);
        panel.setProfileIDText(editorsUUID(xiaohong));
        panel.openCatalogEditor(RewardCatalogEditor::Page::Gifts);
        RewardCatalogEditor *editor = panel.catalogEditor();
        QVERIFY(editor);
        // A freshly opened editor equals its baseline, so there is nothing to save yet.
        QVERIFY(!editor->canSave());
        editor->addGift();
        // A new gift gets an id at once, and later edits address it by that id, not by its
        // position or name.
        const QString gift = editor->giftIDs().constFirst();
        QCOMPARE(editor->giftRow(gift).value("title").toString(), QStringLiteral("新礼品"));
        editor->setGiftName(gift, QStringLiteral("拼图"));
        editor->setStarPrice(2);
        editor->setWeekdayMinutes(45);
        QSignalSpy walletChanged(&session, &ChildSession::walletChanged);
        editor->submit();
        QCOMPARE(panel.catalogEditor(), nullptr);
        QCOMPARE(walletChanged.size(), 1);

        const RewardRules rules = session.catalog()->store(xiaohong)->appliedRules();
        QCOMPARE(rules.starPrice, 2);
        QCOMPARE(rules.weekdayMinutes, 45);
        // The price of 10 and stock of 1 below were never typed: they are what addGift() starts
        // with. The details were left alone, so they stay absent instead of becoming empty text.
        QCOMPARE(rules.gifts.size(), 1);
        QCOMPARE(rules.gifts.constFirst().name, QStringLiteral("拼图"));
        QCOMPARE(rules.gifts.constFirst().price, 10);
        QCOMPARE(rules.gifts.constFirst().stock, 1);
        QVERIFY(!rules.gifts.constFirst().details.has_value());
        // The parent's catalogue is sealed with the rest of the rules.
        QVERIFY(session.catalog()->store(xiaohong)->isLocalWalletIntact());
        // The weekend figure of 60 was not edited and shows that the save left the untouched rules
        // as they were.
        QCOMPARE(panel.rulesLine(), QStringLiteral("规则 · 工作日 45 分钟，周末 60 分钟，每分钟 2 张心愿券"));
    }

    void catalogueRefusalsKeepTheDraft_data()
    {
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QString>("sentence");
        QTest::newRow("gift without a name") << "blank gift" << validationSentence;
        QTest::newRow("price changed elsewhere")
            << "stale" << QStringLiteral("家长设置已在另一端修改，请刷新后重新编辑。");
        QTest::newRow("child no longer available") << "unavailable" << profileChangedSentence;
    }

    void catalogueRefusalsKeepTheDraft()
    {
        QFETCH(QString, refusal);
        QFETCH(QString, sentence);
        ChildSession session(false);
        LocalFamilyPanel panel(session);
        // The household's child is available only while the family assigns it here.
        const QUuid child = refusal == u"unavailable" ? householdChild : xiaohong;
        panel.setProfileIDText(editorsUUID(child));
        panel.openCatalogEditor(RewardCatalogEditor::Page::Gifts);
        RewardCatalogEditor *editor = panel.catalogEditor();
        QVERIFY(editor);
        // The store is taken while the child is still available, so the rules can be read at the
        // end even after the restriction has removed the child.
        const std::shared_ptr<TrainingStore> store = session.catalog()->store(child);
        // Every case carries this change, which gives the refusal something to hold back: a price
        // of 3 must not appear in the store.
        editor->setStarPrice(3);
        if (refusal == u"blank gift") {
            editor->addGift();
            // A space and a line break count as no name.
            editor->setGiftName(editor->giftIDs().constFirst(), QStringLiteral(" \n"));
        } else if (refusal == u"stale") {
            // Someone else saves a price of 5 on the same rules. The editor's edit still starts
            // from the older price, so the two changes collide on one field.
            const RewardCatalog before = store->appliedRules().catalog();
            RewardCatalog elsewhere = before;
            elsewhere.starPrice = 5;
            store->saveCatalogEdit(RewardCatalogEdit::between(before, elsewhere));
        } else {
            // An empty restriction leaves the household's child unassigned, and the reload makes
            // the session notice before the editor submits.
            session.catalog()->restrict({});
            session.reloadProfiles();
        }
        // Copied after the case's own changes and before the save, so the comparison below catches
        // a refusal that alters or clears the draft.
        const RewardCatalog draft = editor->draft();
        editor->submit();
        QCOMPARE(panel.catalogEditor(), editor);
        QCOMPARE(editor->problem(), sentence);
        QCOMPARE(editor->draft(), draft);
        // The saving state has to end on failure too, otherwise the parent could not try again
        // with the editor that stayed open.
        QVERIFY(!editor->saving());
        QVERIFY(editor->canSave());
        QVERIFY(store->appliedRules().starPrice != 3);
    }

    void steppersStayWithinTheRuleCheck_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("written");
        QTest::addColumn<int>("kept");
        // The lowest value differs by field: a minute costs at least 1 and the bank holds at least
        // 1, while the daily minutes may be 0.
        QTest::newRow("minute price 0") << "starPrice" << 0 << 1;
        QTest::newRow("minute price above 1000") << "starPrice" << 1001 << 1000;
        QTest::newRow("weekday above a day") << "weekdayMinutes" << 1441 << 1440;
        QTest::newRow("weekend below 0") << "weekendMinutes" << -1 << 0;
        QTest::newRow("bank 0") << "bankMinutes" << 0 << 1;
        QTest::newRow("bank above 120") << "bankMinutes" << 121 << 120;
        QTest::newRow("free video above a day") << "freeVideoMinutes" << 2000 << 1440;
        QTest::newRow("free video 0") << "freeVideoMinutes" << 0 << 0;
        // Times of day are minutes since midnight, so 23:59 is 23 × 60 + 59 = 1439. A written 1440
        // would be the next midnight and is held at 1439.
        QTest::newRow("opening 23:59") << "opens" << 1439 << 1439;
        QTest::newRow("closing past midnight") << "closes" << 1440 << 1439;
        QTest::newRow("opening 00:00") << "opens" << 0 << 0;
        QTest::newRow("game limit above 1000") << "dailyLimit" << 1001 << 1000;
    }

    void steppersStayWithinTheRuleCheck()
    {
        QFETCH(QString, field);
        QFETCH(int, written);
        QFETCH(int, kept);
        RecordingCatalogEditor recording;
        // The property is written by name, as a control bound to it would do, so the setter's
        // clamping is what is measured.
        QVERIFY(recording.editor.setProperty(field.toLatin1(), written));
        QCOMPARE(recording.editor.property(field.toLatin1()).toInt(), kept);
        recording.editor.submit();
        QCOMPARE(recording.editor.problem(), QString());
        // What the controls can reach, the rule check accepts.
        QCOMPARE(recording.saved.size(), 1);
    }

    void giftSteppersStopAtTheirEnds()
    {
        RecordingCatalogEditor recording;
        RewardCatalogEditor &editor = recording.editor;
        editor.addGift();
        const QString gift = editor.giftIDs().constFirst();
        // The two lower ends are not the same: a gift costs at least 1, but its stock may be 0.
        editor.setGiftPrice(gift, 0);
        editor.setGiftStock(gift, -1);
        QCOMPARE(editor.giftRow(gift).value("priceText").toString(), QStringLiteral("价格 1 张心愿券"));
        QCOMPARE(editor.giftRow(gift).value("stockText").toString(), QStringLiteral("总配额 0 件"));
        editor.setGiftPrice(gift, 100001);
        editor.setGiftStock(gift, 10001);
        // One step beyond the upper ends of 100000 and 10000 falls back to them, read from the
        // draft because that is what a save would carry.
        QCOMPARE(editor.draft().gifts.constFirst().price, 100000);
        QCOMPARE(editor.draft().gifts.constFirst().stock, 10000);
        // A description typed and emptied is kept as empty text.
        editor.setGiftDetails(gift, QStringLiteral("大块"));
        // Text that was typed and removed differs from text never entered: here the optional holds
        // an empty string, while an untouched gift has no value at all.
        editor.setGiftDetails(gift, QString());
        QCOMPARE(editor.draft().gifts.constFirst().details, std::optional<QString>(QString()));
        // Two gifts of one name stay two; removing one leaves the other.
        editor.setGiftName(gift, QStringLiteral("贴纸"));
        editor.addGift();
        // New gifts go to the end of the list, so the last id belongs to the second one.
        const QString twin = editor.giftIDs().constLast();
        editor.setGiftName(twin, QStringLiteral("贴纸"));
        editor.removeGift(gift);
        QCOMPARE(editor.giftIDs(), QStringList{twin});
    }

    void siteForm_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("extraHosts");
        QTest::addColumn<QString>("problem");
        QTest::addColumn<QStringList>("hosts");
        // Two sentences tell two stages apart: the first asks for a name and a complete address,
        // the second reports an address that was complete but fails the rules on scheme, host or
        // path.
        const QString form = QStringLiteral("请填写网站名称和完整的 HTTPS 网址。");
        const QString check = QStringLiteral("请核对 HTTPS 地址、域名和允许的路径。");
        QTest::newRow("name only") << "少儿频道" << "" << "" << "" << form << QStringList();
        QTest::newRow("blank name") << " \n" << "https://kids.example.com/" << "" << "" << form << QStringList();
        // Without a scheme the text gives no host, so it counts as an incomplete address and gets
        // the first sentence.
        QTest::newRow("no host") << "少儿频道" << "kids.example.com" << "" << "" << form << QStringList();
        QTest::newRow("plain http") << "少儿频道" << "http://kids.example.com/" << "" << "" << check << QStringList();
        QTest::newRow("port 8443") << "少儿频道" << "https://kids.example.com:8443/" << "" << "" << check
                                   << QStringList();
        QTest::newRow("user name") << "少儿频道" << "https://me@kids.example.com/" << "" << "" << check
                                   << QStringList();
        QTest::newRow("trailing dot") << "少儿频道" << "https://kids.example.com./" << "" << "" << check
                                      << QStringList();
        QTest::newRow("single label") << "少儿频道" << "https://kids/" << "" << "" << check << QStringList();
        QTest::newRow("underscore in an extra host")
            << "少儿频道" << "https://kids.example.com/" << "" << "cdn_1.example.com" << check << QStringList();
        // The prefix matches whole path segments: "/kidsroom" begins with "/kids" but does not lie
        // below "/kids/", so it is refused.
        QTest::newRow("outside the path prefix")
            << "少儿频道" << "https://kids.example.com/kidsroom" << "/kids/" << "" << check << QStringList();
        // The typed "kids" is treated as "/kids/", and the address "/kids" without its closing
        // slash still counts as inside it.
        QTest::newRow("the prefix itself, typed without slashes")
            << "少儿频道" << "https://kids.example.com/kids" << "kids" << "" << "" << QStringList{"kids.example.com"};
        QTest::newRow("below the prefix")
            << "少儿频道" << "https://kids.example.com/kids/a" << "/kids/" << "" << ""
            << QStringList{"kids.example.com"};
        // Both the Chinese and the ASCII comma separate hosts, and the empty piece between them is
        // dropped. Hosts are put in lower case and sorted, and the address's own host, typed again
        // as an extra, appears once.
        QTest::newRow("extra hosts in any case and separation")
            << " 少儿频道 " << "  https://Kids.Example.com/  " << ""
            << "CDN.example.com，, img.Example.com ,kids.example.com" << ""
            << QStringList{"cdn.example.com", "img.example.com", "kids.example.com"};
    }

    void siteForm()
    {
        QFETCH(QString, name);
        QFETCH(QString, address);
        QFETCH(QString, prefix);
        QFETCH(QString, extraHosts);
        QFETCH(QString, problem);
        QFETCH(QStringList, hosts);
        RecordingCatalogEditor recording;
        RewardCatalogEditor &editor = recording.editor;
        const qsizetype sitesBefore = editor.draft().entries.size();
        editor.setSiteName(name);
        editor.setAddress(address);
        editor.setPathPrefix(prefix);
        editor.setExtraHosts(extraHosts);
        QCOMPARE(editor.addSite(), problem.isEmpty());
        QCOMPARE(editor.problem(), problem);
        if (!problem.isEmpty()) {
            // Nothing added, the typed text stays, and saving stops at the same sentence.
            QCOMPARE(editor.draft().entries.size(), sitesBefore);
            QCOMPARE(editor.address(), address);
            // Saving tries to add the site still standing in the form, so an invalid one blocks
            // the whole save instead of being dropped unnoticed.
            editor.submit();
            QVERIFY(recording.saved.isEmpty());
            return;
        }
        const VideoEntry &site = editor.draft().entries.constLast();
        QCOMPARE(site.name, QStringLiteral("少儿频道"));
        // Only surrounding spaces are removed from the address. Its upper-case letters stay,
        // although the host list beside it is in lower case.
        QCOMPARE(site.url, address.trimmed());
        QCOMPARE(site.hosts, hosts);
        // A site that was added empties the form, otherwise the next save would take the leftover
        // text for another site.
        QCOMPARE(editor.siteName(), QString());
        QCOMPARE(editor.address(), QString());
    }

    void saveAddsAHalfTypedSite()
    {
        RecordingCatalogEditor recording;
        RewardCatalogEditor &editor = recording.editor;
        QVERIFY(!editor.canSave());
        // A single character in the form already counts as unsaved work, although the catalogue
        // draft itself has not changed.
        editor.setSiteName(QStringLiteral("少"));
        QVERIFY(editor.canSave());
        editor.setAddress(QStringLiteral("https://kids.example.com/"));
        // No addSite() call comes before this: submit adds the site from the form first and then
        // saves.
        editor.submit();
        QCOMPARE(recording.saved.size(), 1);
        const QList<VideoEntry> added = recording.saved.constFirst().after.entries;
        // The edit carries what changed, not the full list: the default site is in the draft too,
        // yet only the new one is among the entries sent.
        QCOMPARE(added.size(), 1);
        QCOMPARE(added.constFirst().url, QStringLiteral("https://kids.example.com/"));
    }

    void changingAndChangingBackIsNoChange()
    {
        RecordingCatalogEditor recording;
        RewardCatalogEditor &editor = recording.editor;
        // The default rules store no limit of their own, and the editor shows 60 for that absence.
        QCOMPARE(editor.freeVideoMinutes(), 60);
        editor.setFreeVideoMinutes(61);
        QVERIFY(editor.canSave());
        editor.setFreeVideoMinutes(60);
        // Going back to 60 removes the value again instead of storing an explicit 60, so the draft
        // equals the baseline and there is nothing to save.
        QVERIFY(!editor.draft().freeVideoLimitMinutes.has_value());
        QVERIFY(!editor.canSave());
        editor.setWeekendMinutes(61);
        editor.setWeekendMinutes(60);
        QVERIFY(!editor.canSave());
        const QString site = editor.sites().constFirst().toMap().value("id").toString();
        editor.removeSite(site);
        QVERIFY(editor.canSave());
        // The default rules hold one site, so taking it away leaves an empty list, which the
        // editor treats as a change that can be saved.
        QVERIFY(editor.draft().entries.isEmpty());
    }

    void freeVideoFigures_data()
    {
        QTest::addColumn<qint64>("watchedMilliseconds");
        QTest::addColumn<qint64>("limitMinutes");
        QTest::addColumn<double>("dayStartedSecondsAgo");
        QTest::addColumn<int>("newMinutes");
        QTest::addColumn<QVariantMap>("rows");
        const auto figures = [](const QString &watched, const QString &remaining, const QString &afterSave) {
            return QVariantMap{{"shown", true}, {"watched", watched}, {"remaining", remaining}, {"afterSave", afterSave}};
        };
        // 90,500 ms are 90.5 seconds, and the half second is dropped. With a limit of 1 minute the
        // rest would be negative, so it is shown as 0. The new limit of 60 equals what the editor
        // opened with, so there is no text for after saving.
        QTest::newRow("over the limit") << qint64(90500) << qint64(1) << 3600.0 << 60
                                        << figures("1 分钟 30 秒", "0 秒", "");
        // Of one minute 59,999 ms are left, shown as a full minute and not as 59 seconds, while
        // the single millisecond watched shows as 0.
        QTest::newRow("one millisecond watched") << qint64(1) << qint64(1) << 3600.0 << 60 << figures("0 秒", "1 分钟", "");
        // 600,000 ms are 10 minutes: 60 - 10 leaves 50 now, and the edited limit of 90 leaves 80,
        // shown as 1 hour 20 minutes.
        QTest::newRow("a new limit shows what is left after saving")
            << qint64(600000) << qint64(60) << 3600.0 << 90 << figures("10 分钟", "50 分钟", "1 小时 20 分钟");
        // The day began exactly its own length of 86,400 seconds ago. Its end no longer belongs to
        // it, so the usage is out of date and nothing but the hidden state is returned.
        QTest::newRow("yesterday's use") << qint64(1) << qint64(60) << 86400.0 << 60 << QVariantMap{{"shown", false}};
    }

    void freeVideoFigures()
    {
        QFETCH(qint64, watchedMilliseconds);
        QFETCH(qint64, limitMinutes);
        QFETCH(double, dayStartedSecondsAgo);
        QFETCH(int, newMinutes);
        QFETCH(QVariantMap, rows);
        // One instant serves both for building the day and for asking about it. Reading the clock
        // twice would move the case that sits exactly on the day's end.
        const Date now = Date::now();
        const FreeVideoUsage usage{{now.addingSeconds(-dayStartedSecondsAgo), 86400}, watchedMilliseconds, limitMinutes};
        RecordingCatalogEditor recording(usage);
        recording.editor.setFreeVideoMinutes(newMinutes);
        QCOMPARE(recording.editor.usageRows(now), rows);
    }

    void gamePrizesHoldOnlyWhatDiffers()
    {
        RecordingCatalogEditor recording;
        RewardCatalogEditor &editor = recording.editor;
        // Looks a game up by its key on a fresh list, so the test does not depend on the order of
        // the games. An unknown key gives an empty map, whose texts then fail the comparison.
        const auto rowOf = [&](const QString &key) {
            for (const QVariant &row : editor.games()) {
                if (row.toMap().value("key") == key)
                    return row.toMap();
            }
            return QVariantMap();
        };
        QCOMPARE(editor.games().size(), 15);
        QCOMPARE(editor.dailyLimit(), 5);
        // The wording follows the kind of game: a win, a target reached, a puzzle solved or a
        // first completion.
        QCOMPARE(rowOf("gomoku").value("mediumText").toString(), QStringLiteral("中难度胜局 1 张"));
        QCOMPARE(rowOf("letterRain").value("highText").toString(), QStringLiteral("高难度达标 3 张"));
        QCOMPARE(rowOf("codeBreaker").value("mediumText").toString(), QStringLiteral("中难度解出 1 张"));
        QCOMPARE(rowOf("sokoban").value("mediumText").toString(), QStringLiteral("中难度首次通关 1 张"));

        editor.setGamePrize("gomoku", false, 1, 3);
        QCOMPARE(editor.draft().gameRewards->games.value("gomoku"), (GamePrize{false, 1, 3}));
        // These are gomoku's default values, so its entry disappears, and with no other difference
        // left the whole reward override becomes absent.
        editor.setGamePrize("gomoku", true, 1, 3);
        QVERIFY(!editor.draft().gameRewards.has_value());
        editor.setGamePrize("xiangqi", true, 3, 6);
        QCOMPARE(editor.draft().gameRewards->games.value("xiangqi"), (GamePrize{true, 3, 6}));
        // xiangqi's default pair is 3 and 5, so this takes its entry out again. The changed daily
        // limit next is then enough on its own to keep the override, with no games in it.
        editor.setGamePrize("xiangqi", true, 3, 5);
        editor.setDailyLimit(6);
        QCOMPARE(editor.draft().gameRewards->dailyLimit, 6);
        QVERIFY(editor.draft().gameRewards->games.isEmpty());
        editor.setDailyLimit(5);
        QVERIFY(!editor.draft().gameRewards.has_value());
        QVERIFY(!editor.canSave());
        // A prize above what the rules allow is cut to 100.
        editor.setGamePrize("go", true, 500, 3);
        QCOMPARE(editor.draft().gameRewards->games.value("go").medium, 100);
    }

    void giftPictures_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("problem");
        QTest::newRow("a large photo") << "photo" << QString();
        QTest::newRow("not an image") << "text" << QStringLiteral("无法读取图片。");
        // A picture that starts correctly but breaks off gets the same sentence as a file that was
        // never a picture.
        QTest::newRow("a damaged image") << "damaged" << QStringLiteral("无法读取图片。");
        QTest::newRow("a file too large") << "huge" << QStringLiteral("图片文件太大，请选择 20 MB 以内的图片。");
        QTest::newRow("no file") << "missing" << QStringLiteral("无法读取图片。");
    }

    void giftPictures()
    {
        QFETCH(QString, file);
        QFETCH(QString, problem);
        QTemporaryDir folder;
        // A small valid picture comes first in each case: it is the one already on the gift that a
        // failed import must leave in place.
        const QString small = writePicture(folder, QStringLiteral("old.png"), QSize(60, 40));
        QString path = folder.filePath(file);
        if (file == u"photo") {
            path = writePicture(folder, QStringLiteral("photo.png"), QSize(2400, 1600));
        } else if (file == u"text" || file == u"damaged" || file == u"huge") {
            QFile written(path);
            QVERIFY(written.open(QIODevice::WriteOnly));
            if (file == u"damaged") {
                QFile png(small);
                QVERIFY(png.open(QIODevice::ReadOnly));
                // The PNG signature and header chunk take 33 bytes, so 40 bytes still identify the
                // format and size but hold no complete pixel data. The failure must therefore be
                // noticed while decoding, not from the header.
                written.write(png.read(40));
            } else {
                written.write("not a picture");
            }
            // The file is grown to one byte over the limit. Its content is no picture either, so
            // getting the size sentence shows that the size is checked before any decoding.
            if (file == u"huge")
                QVERIFY(written.resize(RewardCatalogEditor::maximumPictureFileBytes + 1));
        }
        RecordingCatalogEditor recording;
        RewardCatalogEditor &editor = recording.editor;
        editor.addGift();
        const QString gift = editor.giftIDs().constFirst();
        editor.importGiftPicture(gift, QUrl::fromLocalFile(small));
        // A copy of the stored bytes, compared after the second import. Dereferencing the optional
        // relies on the small picture having been accepted.
        const QByteArray old = *editor.draft().gifts.constFirst().thumbnail;

        editor.importGiftPicture(gift, QUrl::fromLocalFile(path));
        QCOMPARE(editor.giftRow(gift).value("problem").toString(), problem);
        const QByteArray stored = *editor.draft().gifts.constFirst().thumbnail;
        if (!problem.isEmpty()) {
            QCOMPARE(stored, old);
            // A good picture afterwards clears the red text.
            editor.importGiftPicture(gift, QUrl::fromLocalFile(small));
            QCOMPARE(editor.giftRow(gift).value("problem").toString(), QString());
            return;
        }
        // The limit on what is stored is separate from the one on the chosen file: a large photo
        // is accepted and then reduced until it fits.
        QVERIFY(stored.size() <= RewardCatalogEditor::maximumPictureBytes);
        QBuffer buffer;
        buffer.setData(stored);
        QImageReader reader(&buffer);
        QCOMPARE(reader.format(), QByteArray("jpeg"));
        // The width is brought to 224 and the height follows the proportions: 1600 × 224 / 2400 is
        // 149.3, kept as 149.
        QCOMPARE(reader.size(), QSize(224, 149));
        // The stored bytes are JPEG, but the row offers the picture to the interface as PNG in a
        // data address.
        QVERIFY(editor.giftRow(gift).value("picture").toString().startsWith("data:image/png;base64,"));
        // "移除图片" takes it away again.
        editor.removeGiftPicture(gift);
        QVERIFY(!editor.draft().gifts.constFirst().thumbnail.has_value());
    }

    void giftOrdersAreHandedOverOrRefunded()
    {
        ChildSession session(false);
        const std::shared_ptr<TrainingStore> store = session.catalog()->store(xiaohong);
        // The state before the change is needed as well, because the store accepts an edit made of
        // the difference between two catalogues.
        const RewardCatalog before = store->appliedRules().catalog();
        RewardCatalog catalog = before;
        catalog.gifts = {GiftItem::make(QStringLiteral("拼图"), 10, 5), GiftItem::make(QStringLiteral("贴纸"), 4, 5)};
        catalog.gifts.first().details = QStringLiteral("一百块");
        store->saveCatalogEdit(RewardCatalogEdit::between(before, catalog));
        // The child starts with 30 vouchers given by hand, enough for both orders.
        store->localAdjustment(30, QStringLiteral("读完一本书"), QUuid::createUuid(), Date::now());
        // Read after the catalogue edit and the adjustment, so the orders refer to the current
        // state. Both use this one number: the first order does not make it out of date for the
        // second.
        const qint64 revision = store->rewardReport().revision;
        store->orderGift(catalog.gifts.at(0), QUuid::createUuid(), 0, revision, Date::now());
        store->orderGift(catalog.gifts.at(1), QUuid::createUuid(), 0, revision, Date::now());

        LocalFamilyPanel panel(session);
        panel.setProfileIDText(editorsUUID(xiaohong));
        // 30 - 10 - 4 leaves 16. Vouchers given by hand are not learning income, so today's
        // learning figure stays 0.
        QCOMPARE(panel.balanceLine(), QStringLiteral("心愿券余额 16 张 · 今日学习获得 0 张"));
        QCOMPARE(panel.orderRows().size(), 2);
        // The report lists the orders as the wallet keeps them; find each by its gift.
        const auto orderOf = [&](const QString &gift) {
            for (const QVariant &row : panel.orderRows()) {
                if (row.toMap().value("title").toString().startsWith(gift))
                    return row.toMap();
            }
            return QVariantMap();
        };
        QVariantMap puzzle = orderOf(QStringLiteral("拼图"));
        QCOMPARE(puzzle.value("title").toString(), QStringLiteral("拼图 · 10 张心愿券"));
        // Only the end of the line is compared, as the part before it is not fixed by this test.
        QVERIFY(puzzle.value("statusLine").toString().endsWith(QStringLiteral(" · 已兑换 · 待交付")));
        QCOMPARE(puzzle.value("details").toString(), QStringLiteral("一百块"));
        QVERIFY(puzzle.value("pending").toBool());

        panel.handOver(puzzle.value("orderID").toString());
        // The map is a copy taken before the hand-over, so the order has to be looked up again to
        // see its new state.
        puzzle = orderOf(QStringLiteral("拼图"));
        QVERIFY(puzzle.value("statusLine").toString().endsWith(QStringLiteral(" · 已交付")));
        QCOMPARE(puzzle.value("message").toString(), QStringLiteral("已当面交付"));
        QVERIFY(!puzzle.value("pending").toBool());

        // A refund needs a reason; spaces and line breaks alone do not count.
        panel.setReason(QStringLiteral(" \n"));
        QVERIFY(!panel.canRefund());
        panel.setReason(QStringLiteral("买重了"));
        QVERIFY(panel.canRefund());
        // The refund uses the reason set on the panel just before, and that text becomes the
        // order's message.
        panel.refund(orderOf(QStringLiteral("贴纸")).value("orderID").toString());
        const QVariantMap stickers = orderOf(QStringLiteral("贴纸"));
        QVERIFY(stickers.value("statusLine").toString().endsWith(QStringLiteral(" · 已退券")));
        QCOMPARE(stickers.value("message").toString(), QStringLiteral("买重了"));
        // The 4 vouchers for the stickers come back, 16 + 4 = 20, while the puzzle that was handed
        // over stays paid.
        QCOMPARE(panel.balanceLine(), QStringLiteral("心愿券余额 20 张 · 今日学习获得 0 张"));
        QCOMPARE(panel.message(), QString());
        // Orders, hand-over and refund all changed the wallet, and its seal must still match after
        // the last of them.
        QVERIFY(store->isLocalWalletIntact());
    }
};

KIVORA_REGISTER_TEST(RewardEditorsTest)
#include "RewardEditorsTest.moc"
