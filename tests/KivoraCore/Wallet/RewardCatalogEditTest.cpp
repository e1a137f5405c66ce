/*
 * Builds compact edits from two catalogues with RewardCatalogEdit::between() and applies them to a
 * third, which may have changed in the meantime. A strict merge refuses when the current value
 * matches neither side of the edit, while a forgiving merge lets the edit win. Both kinds still
 * refuse a catalogue with values out of range, in the target as well as in the merged result.
 * Nearly all tests go through merge(), which turns the outcome into either a catalogue or a
 * refusal text.
 */
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Puzzles/MiniGameKind.h"
#include "KivoraCore/Wallet/RewardCatalogEdit.h"
#include "tests/KivoraCore/Wallet/WalletSamples.h"
#include "tests/support/FailureMessage.h"
#include "tests/support/TestRegistry.h"

#include <QTest>

using namespace kivora;
using namespace kivora::testing;

namespace {

// The refusals are told apart by their text alone: this one for a clash between two edits, the
// next for a catalogue whose values are not allowed.
const QString conflict = QStringLiteral("家长设置已在另一端修改，请刷新后重新编辑。");
const QString invalid = QStringLiteral("请检查家庭时区、观看时段、站点、心愿券张数和礼品库存。");

RewardCatalog base()
{
    RewardCatalog catalog = RewardRules().catalog();
    // The ids are fixed, so catalogues from separate calls compare equal and their gifts can be
    // matched by id. Gifts from GiftItem::make() get an id of their own, so a test must keep the
    // item to compare it later.
    catalog.gifts = {{uuid("1A2B3C4D-0000-4000-8000-000000000001"), QStringLiteral("拼图"), {}, 30, {}, 2},
                     {uuid("1A2B3C4D-0000-4000-8000-000000000002"), QStringLiteral("画笔"), {}, 10, {}, 5}};
    return catalog;
}

// Like the two helpers below, changes a copy, so one base catalogue can serve as all three sides
// of a merge.
RewardCatalog withStarPrice(RewardCatalog catalog, qint64 price)
{
    catalog.starPrice = price;
    return catalog;
}

RewardCatalog withGiftName(RewardCatalog catalog, int index, const QString &name)
{
    catalog.gifts[index].name = name;
    return catalog;
}

RewardCatalog withoutGift(RewardCatalog catalog, int index)
{
    catalog.gifts.removeAt(index);
    return catalog;
}

/// The result of applying the edit from `from` to `to` onto `current`, or the refusal.
struct Outcome {
    // Set only when apply() returns. After a refusal the assignment never happens and this stays
    // empty.
    std::optional<RewardCatalog> catalog;
    QString refusal;
};

// Both building and applying the edit run inside the guarded call, so a refusal from either ends
// up in the outcome. A merge that succeeds leaves the refusal empty.
Outcome merge(const RewardCatalog &from, const RewardCatalog &to, const RewardCatalog &current, bool forgiving)
{
    Outcome outcome;
    outcome.refusal = test::pairingFailureOf(
        [&] { outcome.catalog = RewardCatalogEdit::between(from, to).apply(current, forgiving); });
    return outcome;
}

} // namespace

// Qt Test needs these types known to the meta-type system before they can be columns of a data
// table.
Q_DECLARE_METATYPE(kivora::RewardCatalog)
Q_DECLARE_METATYPE(std::optional<kivora::RewardCatalog>)

class RewardCatalogEditTest : public QObject {
    Q_OBJECT

private slots:
    void compactEditHoldsOnlyTheItemsThatDiffer()
    {
        const RewardCatalog from = base();
        RewardCatalog to = withGiftName(from, 0, QStringLiteral("大拼图"));
        to.gifts.removeAt(1);
        const GiftItem added = GiftItem::make(QStringLiteral("绘本"), 20, 1);
        to.gifts.append(added);
        to.starPrice = 2;
        const RewardCatalogEdit edit = RewardCatalogEdit::between(from, to);
        // The renamed gift appears on both sides, the removed one only before and the new one only
        // after. Entries did not change, so they are left out of the edit altogether.
        QCOMPARE(edit.before.gifts, (QList<GiftItem>{from.gifts.at(0), from.gifts.at(1)}));
        QCOMPARE(edit.after.gifts, (QList<GiftItem>{to.gifts.at(0), added}));
        QVERIFY(edit.before.entries.isEmpty() && edit.after.entries.isEmpty());
        QCOMPARE(edit.before.starPrice, 1);
        QCOMPARE(edit.after.starPrice, 2);
        QVERIFY(added.details == std::nullopt && added.thumbnail == std::nullopt && !added.id.isNull());
    }

    void threeWayMerge_data()
    {
        QTest::addColumn<RewardCatalog>("from");
        QTest::addColumn<RewardCatalog>("to");
        QTest::addColumn<RewardCatalog>("current");
        QTest::addColumn<bool>("forgiving");
        QTest::addColumn<std::optional<RewardCatalog>>("expected");
        const RewardCatalog b = base();
        // The base price is 1, so price(1) equals the base catalogue, and the rows can be read as
        // from, to and current price.
        const auto price = [&b](qint64 value) { return withStarPrice(b, value); };
        // An empty expectation stands for a refusal with the conflict text.
        const std::optional<RewardCatalog> refused;
        QTest::newRow("untouched edit keeps the current catalogue") << b << b << price(3) << false << std::optional(price(3));
        // The edit goes from 1 to 2 but finds 3, which is neither its start nor its target. In the
        // next row it finds 2, its own target, and there is nothing left to clash over.
        QTest::newRow("price changed elsewhere to another value") << price(1) << price(2) << price(3) << false << refused;
        QTest::newRow("price changed elsewhere the same way") << price(1) << price(2) << price(2) << false
                                                              << std::optional(price(2));
        QTest::newRow("price left alone elsewhere") << price(1) << price(2) << price(1) << false << std::optional(price(2));
        QTest::newRow("forgiving: the edit wins") << price(1) << price(2) << price(3) << true << std::optional(price(2));

        const RewardCatalog renamedHere = withGiftName(b, 0, QStringLiteral("新拼图"));
        // The edit would remove the gift under its old name, but the current catalogue holds it
        // under another, so a strict merge does not throw that change away.
        QTest::newRow("removing a gift renamed elsewhere") << b << withoutGift(b, 0) << renamedHere << false << refused;
        QTest::newRow("forgiving: the removal wins") << b << withoutGift(b, 0) << renamedHere << true
                                                     << std::optional(withoutGift(b, 0));
        const RewardCatalog renamed = withGiftName(b, 0, QStringLiteral("大拼图"));
        QTest::newRow("renaming a gift removed elsewhere") << b << renamed << withoutGift(b, 0) << false << refused;
        // The gift's old place is lost with its removal, so the expected order is the second gift
        // first, then the renamed one.
        RewardCatalog comesBack = withoutGift(b, 0);
        comesBack.gifts.append(renamed.gifts.at(0));
        QTest::newRow("forgiving: the renamed gift comes back at the end")
            << b << renamed << withoutGift(b, 0) << true << std::optional(comesBack);
        QTest::newRow("both removed the gift") << b << withoutGift(b, 1) << withoutGift(b, 1) << false
                                               << std::optional(withoutGift(b, 1));
        // An edit follows gifts by id and records only differing content. A mere swap leaves it
        // empty, and the current order stands.
        RewardCatalog reordered = b;
        reordered.gifts.swapItemsAt(0, 1);
        QTest::newRow("reordering changes nothing") << b << reordered << b << false << std::optional(b);

        RewardCatalog mine = b;
        mine.gifts.append(GiftItem::make(QStringLiteral("贴纸"), 5, 9));
        RewardCatalog theirs = b;
        theirs.gifts.append(GiftItem::make(QStringLiteral("风筝"), 15, 1));
        // Here `mine` is the receiving catalogue and `theirs` the target of the edit. The
        // receiver's own addition keeps its place and the incoming gift is appended after it.
        RewardCatalog both = mine;
        both.gifts.append(theirs.gifts.constLast());
        QTest::newRow("two added gifts both stay, the received one last") << b << theirs << mine << false
                                                                           << std::optional(both);
        // Puts the incoming gift's id on the receiver's sticker, so that one id stands for two
        // different gifts.
        RewardCatalog sameIDOtherContent = mine;
        sameIDOtherContent.gifts.last().id = theirs.gifts.constLast().id;
        QTest::newRow("added gift whose id stands with other content") << b << theirs << sameIDOtherContent << false
                                                                        << refused;
        // The replacement happens in place, so the result equals the edit's target, order
        // included.
        QTest::newRow("forgiving: the added gift takes the place of the other content")
            << b << theirs << sameIDOtherContent << true << std::optional(theirs);
    }

    void threeWayMerge()
    {
        QFETCH(RewardCatalog, from);
        QFETCH(RewardCatalog, to);
        QFETCH(RewardCatalog, current);
        QFETCH(bool, forgiving);
        QFETCH(std::optional<RewardCatalog>, expected);
        const Outcome outcome = merge(from, to, current, forgiving);
        QCOMPARE(outcome.catalog, expected);
        // The conflict text is the only refusal accepted in this table; a refusal for invalid
        // values would fail the row.
        QCOMPARE(outcome.refusal, expected ? QString() : conflict);
    }

    void freeVideoLimitMergesThroughItsDefault()
    {
        RewardCatalog limited = base();
        limited.freeVideoLimitMinutes = 45;
        QCOMPARE(merge(base(), limited, base(), false).catalog->freeVideoLimitMinutes, std::optional<qint64>(45));
        RewardCatalog sixty = limited;
        sixty.freeVideoLimitMinutes = 60;
        // Sixty minutes is the default limit, and the merged catalogue expresses it as no value at
        // all. Code that reads the field must take an empty limit as the default, not as zero.
        QCOMPARE(merge(limited, sixty, limited, false).catalog->freeVideoLimitMinutes, std::nullopt);
    }

    void gamePrizesBackAtTheirDefaultLeaveTheTable()
    {
        const MiniGameKind sudoku = MiniGameKind::sudoku();
        const MiniGameKind sokoban = MiniGameKind::sokoban();
        RewardCatalog changed = base();
        GameRewards rewards;
        rewards.setPrize(sudoku, {false, 1, 1});
        rewards.setPrize(sokoban, {true, 7, 9});
        changed.gameRewards = rewards;

        // The prize is set to its default explicitly instead of being taken out of the table, so
        // it is the merge that must drop the entry. The other game, which the edit does not touch,
        // keeps its prize.
        RewardCatalog sudokuBack = changed;
        sudokuBack.gameRewards->setPrize(sudoku, GameRewards::defaultPrize(sudoku));
        const RewardCatalog merged = *merge(changed, sudokuBack, changed, false).catalog;
        QVERIFY(!merged.gameRewards->games.contains(sudoku.id()));
        QCOMPARE(merged.gameRewards->prize(sokoban), (GamePrize{true, 7, 9}));

        // An unknown key of the current table stays; every game back at its default with the
        // default limit leaves no game rewards at all.
        RewardCatalog current = changed;
        current.gameRewards->games.insert(QStringLiteral("retiredGame"), GamePrize{true, 1, 2});
        // Going from the changed catalogue to the base takes back both known games. The extra key
        // is on neither side of the edit, so it is not the edit's to remove.
        const RewardCatalog untouchedKey = *merge(changed, base(), current, false).catalog;
        QCOMPARE(untouchedKey.gameRewards->games.keys(), QStringList{QStringLiteral("retiredGame")});
        QCOMPARE(merge(changed, base(), changed, false).catalog->gameRewards, std::nullopt);
    }

    void invalidTargetIsRefusedBeforeAnyMerge_data()
    {
        QTest::addColumn<bool>("forgiving");
        QTest::newRow("strict") << false;
        QTest::newRow("forgiving") << true;
    }

    void invalidTargetIsRefusedBeforeAnyMerge()
    {
        QFETCH(bool, forgiving);
        RewardCatalog free = withStarPrice(base(), 2);
        // A price of 0 makes the edit's target invalid in itself, whatever the receiving catalogue
        // holds.
        free.gifts[0].price = 0;
        // A conflicting star price would be met first if the merge ran before the check.
        QCOMPARE(merge(base(), free, withStarPrice(base(), 3), forgiving).refusal, invalid);
    }

    void invalidMergedCatalogueIsRefused()
    {
        // The receiving side holds a gift that the edit does not touch, stocked beyond the limit.
        RewardCatalog current = base();
        // The edit only moves the star price from 1 to 2 and its target is valid, with no clash.
        // The excess stock shows up only when the merged result is checked, and a forgiving merge
        // does not excuse it.
        current.gifts[1].stock = 10001;
        QCOMPARE(merge(base(), withStarPrice(base(), 2), current, true).refusal, invalid);
    }
};

KIVORA_REGISTER_TEST(RewardCatalogEditTest)
#include "RewardCatalogEditTest.moc"
