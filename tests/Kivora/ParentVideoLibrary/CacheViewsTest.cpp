/*
 * Tests what parents see of the video cache, from single labels up to the management sheet. The
 * label tests build transfers in memory and need no folder. The sheet tests put a cache store and
 * a library in a temporary folder under one random key, act through the sheet, and then compare
 * its texts with the store's own state. A deletion takes two steps, opening a confirmation and
 * closing it with yes or no. A size limit is applied as typed text and read back from the store as
 * bytes.
 */
#include "Kivora/ParentVideoLibrary/CacheSpaceSummary.h"
#include "Kivora/ParentVideoLibrary/CacheTransferStatus.h"
#include "Kivora/ParentVideoLibrary/VideoCacheManagement.h"
#include "KivoraCore/VideoCache/VideoCacheStore.h"
#include "tests/KivoraCore/VideoCache/CacheTestKit.h"
#include "tests/support/TestRegistry.h"

#include <QLocale>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace kivora;
using namespace kivora::test;

namespace {

VideoCacheTransfer transferIn(VideoCachePhase phase, bool usesCache, qint64 received = 0, qint64 expected = 0)
{
    LibraryVideo video = cacheWebVideo(u"熊"_qs, u"https://v.example/1"_qs, std::nullopt);
    // Having a family id is what separates the two failed rows below; the id itself is random, so
    // no label can depend on its value.
    if (usesCache)
        video.sharedFamily = QUuid::createUuid();
    return VideoCacheTransfer{QUuid::createUuid(), video, phase, received, expected};
}

// Gives one text per row even where the key is missing, so the size of the list also counts the
// rows.
QStringList cacheRowTexts(const QVariantList &rows, const QString &key)
{
    QStringList texts;
    for (const QVariant &row : rows)
        texts << row.toMap().value(key).toString();
    return texts;
}

} // namespace

// The parents' view of the video cache: each transfer's label and buttons, the storage
// figures, and the selection and deletion of stored copies over a real cache folder.
class CacheViewsTest : public QObject {
    Q_OBJECT

private slots:
    void transferLabels_data()
    {
        using Kind = VideoCachePhase::Kind;
        // The phase travels as an int and is cast back in the test, which spares the enum a
        // metatype of its own. Column types must match both the streamed values and QFETCH
        // exactly, which is why the byte counts are written as 0LL and not 0.
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("usesCache");
        QTest::addColumn<qint64>("received");
        QTest::addColumn<qint64>("expected");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<QStringList>("buttons");
        const QStringList cancel{u"取消"_qs};
        const QStringList again{u"重新缓存"_qs};
        QTest::newRow("failed, own video") << int(Kind::failed) << false << 0LL << 0LL << u"缓存失败"_qs
                                           << u"exclamationmark.circle"_qs << QStringList{u"移除记录"_qs};
        QTest::newRow("failed, shared video") << int(Kind::failed) << true << 0LL << 0LL << u"缓存失败，稍后重试"_qs
                                              << u"exclamationmark.circle"_qs << QStringList{u"重新缓存"_qs, u"取消"_qs};
        QTest::newRow("queued") << int(Kind::queued) << true << 0LL << 0LL << u"等待缓存"_qs << u"clock"_qs << cancel;
        QTest::newRow("preparing") << int(Kind::preparing) << true << 0LL << 0LL << u"正在准备缓存"_qs << u"arrow.down.circle"_qs << cancel;
        QTest::newRow("one of three") << int(Kind::downloading) << true << 1LL << 3LL << u"正在缓存 33%"_qs << u"arrow.down.circle"_qs << cancel;
        // Percentages are cut, not rounded: 999 of 1000 is 99.9 and reads 99%, so 100% does not
        // appear while bytes are still due.
        QTest::newRow("999 of 1000") << int(Kind::downloading) << true << 999LL << 1000LL << u"正在缓存 99%"_qs << u"arrow.down.circle"_qs << cancel;
        // 1200 of 1000 would be 120%; the label stops at 100%.
        QTest::newRow("more than expected") << int(Kind::downloading) << true << 1200LL << 1000LL << u"正在缓存 100%"_qs << u"arrow.down.circle"_qs << cancel;
        QTest::newRow("no size, nothing yet") << int(Kind::downloading) << true << 0LL << 0LL << u"正在缓存"_qs << u"arrow.down.circle"_qs << cancel;
        // Without a positive expected size there is no percentage to work out, so the label gives
        // the bytes received, or just the plain text while that is still zero.
        QTest::newRow("no size, some bytes") << int(Kind::downloading) << true << 1500000LL << -1LL
                                             << u"正在缓存 · 已下载 "_qs + cacheByteText(1500000) << u"arrow.down.circle"_qs << cancel;
        QTest::newRow("verifying") << int(Kind::verifying) << true << 0LL << 0LL << u"正在加密并校验"_qs << u"checkmark.shield"_qs << cancel;
        QTest::newRow("online only") << int(Kind::onlineOnly) << true << 0LL << 0LL << u"仅支持在线播放"_qs << u"network"_qs << again;
        QTest::newRow("paused") << int(Kind::paused) << true << 0LL << 0LL << u"自动缓存已暂停"_qs << u"pause.circle"_qs << again;
    }

    void transferLabels()
    {
        QFETCH(int, kind);
        QFETCH(bool, usesCache);
        QFETCH(qint64, received);
        QFETCH(qint64, expected);
        QFETCH(QString, text);
        QFETCH(QString, symbol);
        // The same extra text goes into each phase, and no expected label contains it, so this
        // also proves that it stays out of the status text.
        const VideoCachePhase phase{VideoCachePhase::Kind(kind), u"网络中断"_qs, {}};
        const CacheTransferStatus status = CacheTransferStatus::of(transferIn(phase, usesCache, received, expected));
        QCOMPARE(status.text, text);
        QCOMPARE(status.symbol, symbol);
        QCOMPARE(status.failed, phase.kind == VideoCachePhase::Kind::failed);
    }

    void byteTexts()
    {
        QCOMPARE(cacheByteText(0), u"0 B"_qs);
        // 1,500,000 bytes read as 1.5 only in decimal units; steps of 1024 would give about 1.43.
        // The unit's wording is left open.
        QVERIFY(cacheByteText(1500000).contains(u"1.5"_qs));
    }

    // Two stored copies, one still under review: ticking, "全选", a deletion the cache refuses
    // whole, and a single deletion that keeps the other tick.
    void selectingAndDeletingCopies()
    {
        // Declared first so that it is destroyed last: the folder must outlive the store, library
        // and sheet that work in it.
        QTemporaryDir root;
        const QByteArray key = Crypto::randomBytes(32);
        const QString folder = root.filePath(u"VideoCache"_qs);
        const QUuid clearID = QUuid::createUuid();
        const QUuid lockedID = QUuid::createUuid();
        // Both copies are written before the store is created, with the key the store is given,
        // because the test expects it to find them on opening.
        makeCacheCopy(cacheItem(folder, clearID), clearID, key, cacheWebVideo(u"Clear"_qs, u"https://v.example/c"_qs),
                      QByteArray(4000, 'c'), VideoReview::State::clear);
        makeCacheCopy(cacheItem(folder, lockedID), lockedID, key, cacheWebVideo(u"Locked"_qs, u"https://v.example/l"_qs),
                      QByteArray(3000, 'l'), VideoReview::State::pending);
        VideoCacheStore cache(folder, key, VideoCacheServices{});
        QCOMPARE(cache.entries().size(), 2);
        auto library = std::make_shared<VideoLibrary>(root.filePath(u"VideoLibrary"_qs), key);
        VideoCacheManagement sheet(library, cache);

        QCOMPARE(sheet.summary()->imported(), u"0 B"_qs);
        QVERIFY(sheet.summary()->cached() != u"0 B"_qs);
        QVERIFY(!sheet.summary()->showsTemporary());
        QVERIFY(!sheet.summary()->ticking());
        QVERIFY(sheet.transfers().isEmpty());
        QCOMPARE(cacheRowTexts(sheet.entries(), u"name"_qs).size(), 2);

        // Ticking all includes the copy under review; the refusal comes at deletion, not at
        // selection.
        sheet.toggleAll();
        QVERIFY(sheet.allSelected());
        QCOMPARE(sheet.selectedCount(), 2);
        sheet.confirmSelected();
        QCOMPARE(sheet.confirmingCount(), 2);
        // One pending copy stops the whole batch: the clear one stays too, and both ticks are kept
        // so that the parent can change the choice.
        sheet.closeConfirmation(true);
        QCOMPARE(sheet.confirmingCount(), 0);
        QCOMPARE(sheet.problem(), u"此视频受审核限制。请移除视频库条目以撤回视频。"_qs);
        QCOMPARE(cache.entries().size(), 2);
        QCOMPARE(sheet.selectedCount(), 2);

        // Confirming one row ignores the ticks, so the count is 1 while two copies are still
        // ticked.
        sheet.confirmOne(clearID.toString());
        QCOMPARE(sheet.confirmingCount(), 1);
        sheet.closeConfirmation(true);
        QCOMPARE(sheet.problem(), QString());
        QCOMPARE(cacheRowTexts(sheet.entries(), u"name"_qs), QStringList{u"Locked"_qs});
        // The deleted copy leaves the selection with its entry. The remaining tick covers 1 of 1
        // copies, so all counts as selected and the next toggle clears it instead of ticking.
        QCOMPARE(sheet.selected(), QSet<QUuid>{lockedID});
        QVERIFY(sheet.allSelected());
        sheet.toggleAll();
        QCOMPARE(sheet.selectedCount(), 0);

        sheet.confirmOne(lockedID.toString());
        // Closing with false does not try the deletion, so even a copy under review gives no
        // problem text.
        sheet.closeConfirmation(false);
        QCOMPARE(cache.entries().size(), 1);
        QCOMPARE(sheet.problem(), QString());
    }

    // The parents' size limit typed in gigabytes: kept sealed in the cache folder when it is a
    // positive number, refused with its sentence otherwise, the limit before left in place.
    void theSizeLimitIsSetInGigabytes_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<qint64>("kept");
        QTest::addColumn<QString>("problem");
        QTest::addColumn<QString>("shown");
        // A gigabyte is 2^30 bytes here, unlike the decimal units of the byte texts: 1.5 is kept
        // as 1,610,612,736.
        const qint64 gigabyte = qint64(1) << 30;
        const qint64 before = 3 * gigabyte;
        const QString invalid = u"缓存大小上限无效。"_qs;
        const QString notPositive = u"缓存大小上限必须大于 0。"_qs;
        QTest::newRow("whole") << u"2"_qs << 2 * gigabyte << QString() << u"2"_qs;
        QTest::newRow("fraction, blanks around") << u" 1.5 "_qs << 3 * gigabyte / 2 << QString() << u"1.5"_qs;
        // 1.23456 times 2^30 is 1,325,598,706.2; the whole bytes are kept, while the field shows
        // two decimals.
        QTest::newRow("long fraction, shown short") << u"1.23456"_qs << 1'325'598'706LL << QString() << u"1.23"_qs;
        // This is 1.07 bytes, so one byte is kept although the field shows 0. A tenth of it, in
        // the row below one byte, comes to zero bytes and is refused as not positive.
        QTest::newRow("one byte") << u"0.000000001"_qs << 1LL << QString() << u"0"_qs;
        QTest::newRow("large") << u"4000"_qs << 4000 * gigabyte << QString() << u"4000"_qs;
        QTest::newRow("zero") << u"0"_qs << before << notPositive << u"3"_qs;
        QTest::newRow("negative") << u"-1"_qs << before << notPositive << u"3"_qs;
        QTest::newRow("below one byte") << u"0.0000000001"_qs << before << notPositive << u"3"_qs;
        QTest::newRow("comma") << u"1,5"_qs << before << invalid << u"3"_qs;
        QTest::newRow("word") << u"八"_qs << before << invalid << u"3"_qs;
        QTest::newRow("unit typed") << u"2GB"_qs << before << invalid << u"3"_qs;
        QTest::newRow("empty") << QString() << before << invalid << u"3"_qs;
        // Qt's number parsing accepts inf and nan, so a successful parse alone is not enough to
        // take a limit.
        QTest::newRow("infinite") << u"inf"_qs << before << invalid << u"3"_qs;
        QTest::newRow("not a number") << u"nan"_qs << before << invalid << u"3"_qs;
        // 1e10 gigabytes are about 1.07e19 bytes, more than the 9.22e18 a qint64 can hold.
        QTest::newRow("beyond the byte count") << u"1e10"_qs << before << invalid << u"3"_qs;
    }

    void theSizeLimitIsSetInGigabytes()
    {
        QFETCH(QString, typed);
        QFETCH(qint64, kept);
        QFETCH(QString, problem);
        QFETCH(QString, shown);
        QTemporaryDir root;
        const QByteArray key = Crypto::randomBytes(32);
        const QString folder = root.filePath(u"VideoCache"_qs);
        auto library = std::make_shared<VideoLibrary>(root.filePath(u"VideoLibrary"_qs), key);
        {
            VideoCacheStore cache(folder, key, VideoCacheServices{});
            VideoCacheManagement sheet(library, cache);
            // Starts from a limit that differs from the default of 8, so a refused text can be
            // seen to leave the earlier value and not reset it.
            sheet.applySizeLimit(u"3"_qs);
            QCOMPARE(sheet.problem(), QString());
            QCOMPARE(sheet.sizeLimitGigabytes(), u"3"_qs);
            // Created after the first limit so that it records only the typed one. A refusal must
            // signal too, or the sheet would not show its problem.
            QSignalSpy changes(&sheet, &VideoCacheManagement::changed);
            sheet.applySizeLimit(typed);
            QCOMPARE(sheet.problem(), problem);
            QCOMPARE(cache.sizeLimit(), kept);
            QCOMPARE(sheet.sizeLimit(), shown + u" GB"_qs);
            QVERIFY(!changes.isEmpty());
        }
        // Kept across a restart, exactly; the field's rounded text saved again keeps it.
        VideoCacheStore reopened(folder, key, VideoCacheServices{});
        QCOMPARE(reopened.sizeLimit(), kept);
        VideoCacheManagement sheet(library, reopened);
        QCOMPARE(sheet.sizeLimitGigabytes(), shown);
        // Saving the unchanged field must not round the limit: 1.23 taken literally would be about
        // 4.9 million bytes less than the 1,325,598,706 kept. For the one-byte row the field reads
        // 0, which is accepted here though a newly typed 0 is refused.
        sheet.applySizeLimit(sheet.sizeLimitGigabytes());
        QCOMPARE(sheet.problem(), QString());
        QCOMPARE(reopened.sizeLimit(), kept);
    }

    // The default limit reads back exactly from its field text, and a failed try's sentence is
    // cleared by the next good one.
    void theFieldTextRoundTripsAndAGoodLimitClearsTheProblem()
    {
        QTemporaryDir root;
        const QByteArray key = Crypto::randomBytes(32);
        VideoCacheStore cache(root.filePath(u"VideoCache"_qs), key, VideoCacheServices{});
        auto library = std::make_shared<VideoLibrary>(root.filePath(u"VideoLibrary"_qs), key);
        VideoCacheManagement sheet(library, cache);
        const qint64 standard = cache.sizeLimit();
        QCOMPARE(sheet.sizeLimitGigabytes(), u"8"_qs);
        QCOMPARE(sheet.sizeLimit(), u"8 GB"_qs);
        sheet.applySizeLimit(u"abc"_qs);
        QCOMPARE(sheet.problem(), u"缓存大小上限无效。"_qs);
        // Applying the value already in force still counts as a good try and clears the sentence.
        sheet.applySizeLimit(sheet.sizeLimitGigabytes());
        QCOMPARE(sheet.problem(), QString());
        QCOMPARE(cache.sizeLimit(), standard);
    }
};

KIVORA_REGISTER_TEST(CacheViewsTest)
#include "CacheViewsTest.moc"
