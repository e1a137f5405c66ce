import QtQuick
import QtTest
import Kivora.DesignSystem
import Kivora.Learning
import KivoraTest

// The reward dashboard over a child's real training database: the child buys viewing
// minutes and orders a gift through the confirmation sheet, and both land in the signed
// ledger and on the page.
Item {
    id: root
    width: 920
    height: 640

    PageHost {
        id: host
        anchors.fill: parent
    }
    Component {
        id: dashboardPage
        RewardDashboardPage {}
    }

    TestCase {
        id: testCase
        name: "RewardDashboardPage"
        when: windowShown

        function findNamed(item, name) {
            if (item.objectName === name)
                return item
            const children = item.children !== undefined ? item.children : []
            for (let i = 0; i < children.length; ++i) {
                const found = findNamed(children[i], name)
                if (found)
                    return found
            }
            if (item.contentItem !== undefined && item.contentItem && item.contentItem !== item) {
                const inContent = findNamed(item.contentItem, name)
                if (inContent)
                    return inContent
            }
            return null
        }

        function openPage(window) {
            const page = createTemporaryObject(dashboardPage, host.pageParent,
                                               { viewState: window, x: 24, y: 24, width: host.pageWidth })
            host.pageItem = page
            verify(waitForRendering(page))
            return page
        }

        // Scrolls `item` into the window and clicks it.
        function clickOn(item) {
            const scroll = findNamed(host, "pageScroll")
            const inHolder = item.mapToItem(host.pageParent, 0, 0)
            const flick = scroll.contentItem
            flick.contentY = Math.max(0, Math.min(inHolder.y - 100, host.pageParent.height - scroll.height))
            wait(50)
            mouseClick(item)
        }

        function sheetButton(name) {
            return findNamed(host.pageItem.confirmationSheet.contentItem, name)
        }

        function test_buyingMinutesThroughTheSheet() {
            const window = LearningTest.newWindow("小明")
            LearningTest.setStarPrice(window, 2)
            LearningTest.adjust(window, 12, "认真练字")
            const page = openPage(window)
            compare(findNamed(page, "balanceTile").Accessible.name, "心愿券余额 12 张")

            clickOn(findNamed(page, "minutesOption5"))
            const sheet = page.confirmationSheet
            tryVerify(() => sheet.opened)
            verify(sheet.width >= 350 + 48)
            compare(findNamed(sheet.contentItem, "purchaseTitle").text, "视频观看时长 · 5 分钟")
            compare(findNamed(sheet.contentItem, "purchaseCost").text, "使用 10 张心愿券，兑换后还剩 2 张")
            mouseClick(sheetButton("confirmPurchaseButton"))

            tryVerify(() => !sheet.visible)
            compare(findNamed(page, "dashboardMessageText").text, "已兑换 5 分钟观看时长。")
            // A screen reader hears how the purchase went.
            compare(findNamed(page, "dashboardMessageText").Accessible.name, "已兑换 5 分钟观看时长。")
            const ledger = LearningTest.signedLedger(window)
            compare(ledger.length, 2)
            verify(ledger[1].id.startsWith("redeem:"))
            compare(ledger[1].stars, -10)
            compare(ledger[1].seconds, 300)
            compare(findNamed(page, "balanceTile").Accessible.name, "心愿券余额 2 张")
            compare(findNamed(page, "bankedTile").Accessible.name, "剩余待用 0:05:00")
            compare(findNamed(page, "ledgerNote").text, "兑换 5 分钟")
        }

        function test_orderingAGiftThroughTheSheet() {
            const window = LearningTest.newWindow("小红")
            const gift = LearningTest.addGift(window, "恐龙拼图", 20, 1, true)
            LearningTest.adjust(window, 30, "期末考试")
            const page = openPage(window)
            const row = findNamed(page, "giftRow-" + gift)
            verify(row)
            verify(findNamed(row, "giftImage-" + gift).visible)
            compare(findNamed(row, "giftDescription-" + gift).text, "家长准备的小礼物")

            clickOn(findNamed(row, "exchangeButton"))
            const sheet = page.confirmationSheet
            tryVerify(() => sheet.opened)
            compare(findNamed(sheet.contentItem, "purchaseTitle").text, "恐龙拼图")
            compare(findNamed(sheet.contentItem, "purchaseCost").text, "使用 20 张心愿券，兑换后还剩 10 张")
            mouseClick(sheetButton("confirmPurchaseButton"))

            tryVerify(() => !sheet.visible)
            compare(findNamed(page, "dashboardMessageText").text, "已兑换恐龙拼图，等待家长交付。")
            const orders = LearningTest.giftOrders(window)
            compare(orders.length, 1)
            const ledger = LearningTest.signedLedger(window)
            compare(ledger[ledger.length - 1].id, "gift_order:" + orders[0])
            compare(ledger[ledger.length - 1].stars, -20)
            // The shop and the order history follow.
            const soldOut = findNamed(findNamed(page, "giftRow-" + gift), "exchangeButton")
            compare(soldOut.text, "已兑完")
            verify(!soldOut.enabled)
            compare(findNamed(page, "order-" + orders[0]) !== null, true)
            compare(findNamed(findNamed(page, "order-" + orders[0]), "orderStatus").text, "已兑换 · 待交付")
        }

        // By keyboard: Return on an option opens the sheet with the keyboard on its first
        // button; Tab stays inside, Escape drops the pick and the option has the keyboard
        // again; Tab to "确认兑换" and Space buy.
        function test_buyingMinutesByKeyboard() {
            const window = LearningTest.newWindow("小丽")
            LearningTest.setStarPrice(window, 2)
            LearningTest.adjust(window, 12, "认真练字")
            const page = openPage(window)
            const option = findNamed(page, "minutesOption5")
            const sheet = page.confirmationSheet
            const keyboard = () => page.Window.activeFocusItem
            const inSheet = () => {
                for (let at = keyboard(); at; at = at.parent) {
                    if (at === sheet.contentItem)
                        return true
                }
                return false
            }
            page.Window.window.requestActivate()
            tryVerify(() => page.Window.active)

            option.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Return)
            tryVerify(() => sheet.opened)
            tryCompare(keyboard(), "objectName", "cancelPurchaseButton")
            for (let tab = 0; tab < 6; ++tab) {
                keyClick(Qt.Key_Tab)
                verify(inSheet(), "Tab " + (tab + 1) + " left the sheet")
            }
            keyClick(Qt.Key_Escape)
            tryVerify(() => !sheet.visible)
            compare(keyboard(), option)
            compare(LearningTest.signedLedger(window).length, 1)

            keyClick(Qt.Key_Return)
            tryVerify(() => sheet.opened)
            compare(findNamed(sheet.contentItem, "purchaseCost").text, "使用 10 张心愿券，兑换后还剩 2 张")
            tryCompare(keyboard(), "objectName", "cancelPurchaseButton")
            keyClick(Qt.Key_Tab)
            compare(keyboard().objectName, "confirmPurchaseButton")
            keyClick(Qt.Key_Space)
            tryVerify(() => !sheet.visible)
            compare(findNamed(page, "dashboardMessageText").text, "已兑换 5 分钟观看时长。")
            compare(LearningTest.signedLedger(window).length, 2)
        }

        function test_cancelBuysNothing() {
            const window = LearningTest.newWindow("小刚")
            LearningTest.adjust(window, 5, "认真练字")
            const page = openPage(window)
            clickOn(findNamed(page, "minutesOption1"))
            const sheet = page.confirmationSheet
            tryVerify(() => sheet.opened)
            mouseClick(sheetButton("cancelPurchaseButton"))
            tryVerify(() => !sheet.visible)
            compare(LearningTest.signedLedger(window).length, 1)
            compare(findNamed(page, "dashboardMessage").visible, false)
        }

        function test_disabledOptionOpensNoSheet() {
            const window = LearningTest.newWindow("小丽")
            LearningTest.setStarPrice(window, 2)
            LearningTest.adjust(window, 10, "认真练字")
            const page = openPage(window)
            const option = findNamed(page, "minutesOption10")
            compare(findNamed(option, "optionStatus").text, "还差 10 张")
            clickOn(option)
            wait(100)
            verify(!page.confirmationSheet.visible)
        }
    }
}
