import QtQuick
import QtTest
import Kivora.App
import Kivora.ParentCenter
import Kivora.ParentAccess
import Kivora.RewardPlayer
import KivoraParentCenterTest
import KivoraTest

// The centre's shell: the sections whose pages exist, moving between them with history,
// the leave button, and the pages it hosts reading real data.
Item {
    id: scene
    width: 1100
    height: 760

    // The child window's centre, opened for set-up: no parent was verified.
    Component {
        id: setupCentreComponent
        ParentCenter {
            anchors.fill: parent
            returnTitle: "返回学习"
            access: ParentCenterEntry.Setup
        }
    }

    Component {
        id: centreComponent
        ParentCenter {
            anchors.fill: parent
            returnTitle: "返回学习"
        }
    }

    SignalSpy {
        id: leaveSpy
        signalName: "leaveRequested"
    }

    SignalSpy {
        id: quitSpy
        signalName: "quitRequested"
    }

    TestCase {
        name: "ParentCenter"
        when: windowShown

        function makeCentre() {
            const centre = createTemporaryObject(centreComponent, scene)
            verify(centre)
            return centre
        }

        function row(centre, title) {
            return findChild(centre, "section_" + title)
        }

        function test_sidebarListsTheSectionsWithPages() {
            const centre = makeCentre()
            for (const title of ["孩子档案与学习", "学习简报", "学习文件", "连接家人", "礼品与兑换", "心愿券流水", "应急控制", "AI 设置", "视频库", "操作日志", "安全与系统", "数据同步", "关于"])
                verify(row(centre, title), title)
            compare(centre.centre.currentSection, ParentManagementSection.Profiles)
        }

        function test_sectionsOpenTheirPagesWithHistory() {
            const centre = makeCentre()
            mouseClick(row(centre, "操作日志"))
            compare(centre.centre.currentSection, ParentManagementSection.Activity)
            const page = findChild(centre, "sectionPage")
            tryVerify(() => findChild(page.item, "activityList") !== null)
            const list = findChild(page.item, "activityList")
            // The start line written before the centre opened is among the rows drawn.
            tryVerify(() => {
                for (let i = 0; i < list.count; ++i) {
                    const item = list.itemAtIndex(i)
                    if (item && findChild(item, "rowTitle").text === "应用启动")
                        return true
                }
                return false
            })

            mouseClick(row(centre, "应急控制"))
            tryVerify(() => findChild(page.item, "balanceLine") !== null)
            tryVerify(() => findChild(page.item, "balanceLine").text.startsWith("心愿券余额 "))
            centre.centre.navigator.back()
            compare(centre.centre.currentSection, ParentManagementSection.Activity)
            verify(centre.centre.navigator.canGoForward)
        }

        function test_emergencyBookingShowsOnTheLedgerPage() {
            const centre = makeCentre()
            mouseClick(row(centre, "应急控制"))
            const page = findChild(centre, "sectionPage")
            tryVerify(() => findChild(page.item, "reasonField") !== null)
            const panel = page.item.panel
            panel.amount = 9
            panel.reason = "帮忙做家务"
            verify(findChild(page.item, "bookButton").enabled)
            mouseClick(findChild(page.item, "bookButton"))
            compare(panel.message, "")
            compare(panel.reason, "")

            mouseClick(findChild(page.item, "openLedgerButton"))
            compare(centre.centre.currentSection, ParentManagementSection.Ledger)
            tryVerify(() => findChild(page.item, "ledgerList") !== null)
            const list = findChild(page.item, "ledgerList")
            tryVerify(() => list.count >= 1)
            compare(findChild(list, "entryStars").text, "+9 张")
        }

        // The wallet sections hand their panel the program's reward player, whose tabs close
        // when the panel stops the signed-in child's viewing.
        function test_walletSectionsHandThePanelTheProgramsPlayer_data() {
            return [{ tag: "gifts", section: "礼品与兑换" }, { tag: "emergency", section: "应急控制" }]
        }
        function test_walletSectionsHandThePanelTheProgramsPlayer(data) {
            const centre = makeCentre()
            mouseClick(row(centre, data.section))
            const page = findChild(centre, "sectionPage")
            tryVerify(() => page.item && page.item.panel)
            verify(page.item.panel.rewardPlayer === RewardPlayer)
        }

        // The study brief of the chosen child loads and shows its summary and trend cards.
        function test_studyBriefShowsTheChosenChild() {
            const centre = makeCentre()
            mouseClick(row(centre, "学习简报"))
            compare(centre.centre.currentSection, ParentManagementSection.Brief)
            const page = findChild(centre, "sectionPage")
            tryVerify(() => findChild(page.item, "briefTitle") !== null)
            tryCompare(findChild(page.item, "briefTitle"), "text", "小明的一周学习简报")
            tryCompare(findChild(page.item, "briefSummary"), "visible", true)
            compare(findChild(page.item, "briefTrend").visible, true)
            verify(findChild(page.item, "briefPeriod").text.indexOf(" – ") > 0)
            compare(findChild(page.item, "briefVocabulary").text, "新学 0 词 · 隔日巩固 0 词")
        }

        // The gifts section opens both editors as sheets; a save closes its sheet and the
        // panel shows the rules as stored.
        function test_giftsSectionOpensTheRewardEditors() {
            const centre = makeCentre()
            mouseClick(row(centre, "礼品与兑换"))
            const page = findChild(centre, "sectionPage")
            tryVerify(() => page.item && page.item.panel && page.item.panel.hasReport)
            const panel = page.item.panel
            compare(panel.watchableLine.startsWith("当前可看 "), true)

            panel.openCatalogEditor(RewardCatalogEditor.Gifts)
            const sheet = findChild(page.item, "rewardCatalogSheet")
            tryCompare(sheet, "opened", true)
            const editor = panel.catalogEditor
            compare(editor.title, "礼品与观看设置")
            editor.addGift()
            // The new gift's form opens by itself.
            tryVerify(() => findChild(sheet.contentItem, "giftForm") !== null)
            const form = findChild(sheet.contentItem, "giftForm")
            verify(form.expanded)
            // Typing the name retitles the gift's group.
            findChild(form, "giftNameField").text = "拼图"
            compare(editor.giftRow(editor.giftIDs[0]).name, "拼图")
            compare(form.gift.title, "拼图")
            findChild(form, "giftPictureDialog").open()
            wait(300)
            findChild(form, "giftPictureDialog").close()
            editor.starPrice = 3
            editor.submit()
            compare(editor.problem, "")
            tryCompare(sheet, "visible", false)
            compare(panel.catalogEditor, null)

            panel.openLearningEditor()
            const learning = findChild(page.item, "learningRewardSheet")
            tryCompare(learning, "opened", true)
            panel.learningEditor.zone = "Nowhere/Land"
            panel.learningEditor.save()
            compare(findChild(learning, "learningEditorError").text,
                    "请检查家庭时区、观看时段、站点、心愿券张数和礼品库存。")
            verify(learning.visible)
            learning.close()
            tryCompare(panel, "learningEditor", null)
        }

        // "保存" answers at once with "正在保存…" and stores after the sheet has shown it.
        function test_giftSheetShowsThatItSavesBeforeTheStore() {
            const centre = makeCentre()
            mouseClick(row(centre, "礼品与兑换"))
            const page = findChild(centre, "sectionPage")
            tryVerify(() => page.item && page.item.panel && page.item.panel.hasReport)
            const panel = page.item.panel
            panel.openCatalogEditor(RewardCatalogEditor.Gifts)
            const sheet = findChild(page.item, "rewardCatalogSheet")
            tryCompare(sheet, "opened", true)
            const editor = panel.catalogEditor
            const price = editor.starPrice + 1
            editor.starPrice = price
            const save = findChild(sheet.contentItem, "catalogSaveButton")
            waitForItemPolished(save)
            mouseClick(save)
            compare(editor.saving, true)
            compare(save.text, "正在保存…")
            compare(panel.catalogEditor, editor)
            tryCompare(sheet, "visible", false)
            compare(panel.catalogEditor, null)
            panel.openCatalogEditor(RewardCatalogEditor.Gifts)
            compare(panel.catalogEditor.starPrice, price)
            panel.closeCatalogEditor()
        }

        // The picker over a child's page names the child whose page it shows.
        function test_childPickerNamesTheChildShown() {
            const centre = makeCentre()
            mouseClick(row(centre, "心愿券流水"))
            const page = findChild(centre, "sectionPage")
            tryVerify(() => findChild(page.item, "ledgerTitle") !== null)
            const picker = findChild(page.item, "childPicker")
            tryCompare(findChild(page.item, "ledgerTitle"), "text", "小明的心愿券流水")
            compare(picker.currentText, "小明")

            centre.centre.selectedChild = "00000000-0000-4000-8000-000000000002"
            tryCompare(findChild(page.item, "ledgerTitle"), "text", "小红的心愿券流水")
            compare(picker.currentText, "小红")
        }

        // The study-file section is the chosen child's files page in the parents' form: a
        // parent adds a file (journaled), removes it after confirming, and another child
        // gets a page of its own.
        function test_studyFilesSectionManagesTheChosenChildsFiles() {
            const centre = makeCentre()
            mouseClick(row(centre, "学习文件"))
            compare(centre.centre.currentSection, ParentManagementSection.Files)
            const section = findChild(centre, "sectionPage")
            tryVerify(() => findChild(section.item, "childFilesPage") !== null)
            const page = findChild(section.item, "childFilesPage")
            verify(page.managing)
            compare(page.profileId, "00000000-0000-4000-8000-000000000001")
            compare(page.model.title, "学习文件")
            compare(findChild(page, "addFilesButton").text, "添加文件…")
            const empty = findChild(page, "filesEmptyState")
            tryCompare(empty, "visible", true)
            compare(empty.subtitle, "为「小明」添加电脑上的学习资料。")

            const picked = TestSupport.homeFile("分数练习.txt", "1/2 + 1/3 = 5/6")
            page.model.addFiles([picked])
            const grid = findChild(page, "filesGrid")
            tryCompare(grid, "count", 1)
            tryCompare(page.model, "adding", false)
            compare(page.model.fileError, "")
            const remove = findChild(grid, "removeFileButton")
            tryCompare(remove, "visible", true)
            compare(remove.Accessible.name, "移除《分数练习.txt》")

            // The card's layout places the button at the next polish: click where it settled.
            waitForItemPolished(remove.parent)
            waitForRendering(grid)
            mouseClick(remove)
            const dialog = findChild(page, "fileRemovalDialog")
            tryCompare(dialog, "opened", true)
            compare(dialog.title, "从「小明」的本机文件库移除？")
            compare(dialog.message, "将移除《分数练习.txt》在这台电脑上的档案副本，原始文件仍在原位置。")
            mouseClick(findChild(dialog, "confirmFileRemoval"))
            tryCompare(grid, "count", 0)
            compare(page.model.fileError, "")
            tryCompare(empty, "visible", true)

            // Another child: a new page for that child.
            centre.centre.selectedChild = "00000000-0000-4000-8000-000000000002"
            tryVerify(() => findChild(section.item, "childFilesPage") !== null
                            && findChild(section.item, "childFilesPage") !== page)
            const other = findChild(section.item, "childFilesPage")
            compare(other.profileId, "00000000-0000-4000-8000-000000000002")
            tryCompare(findChild(other, "filesEmptyState"), "subtitle", "为「小红」添加电脑上的学习资料。")

            // The parent's addition is in the journal the activity section shows.
            mouseClick(row(centre, "操作日志"))
            tryVerify(() => findChild(section.item, "activityList") !== null)
            const list = findChild(section.item, "activityList")
            tryVerify(() => {
                for (let i = 0; i < list.count; ++i) {
                    const item = list.itemAtIndex(i)
                    if (item && findChild(item, "rowTitle").text === "添加学习文件")
                        return true
                }
                return false
            })
        }

        function test_damagedLedgerIsRestoredFromTheLedgerView() {
            const centre = makeCentre()
            centre.centre.selectedChild = "00000000-0000-4000-8000-000000000002"
            mouseClick(row(centre, "心愿券流水"))
            const page = findChild(centre, "sectionPage")
            tryVerify(() => findChild(page.item, "restoreButton") !== null)
            const restore = findChild(page.item, "restoreButton")
            tryCompare(restore, "visible", true)
            compare(findChild(page.item, "ledgerTitle").text, "小红的心愿券流水")
            compare(findChild(page.item, "ledgerProblem").visible, false)

            mouseClick(restore)
            const dialog = findChild(page.item, "restoreConfirmation")
            tryCompare(dialog, "opened", true)
            compare(dialog.title, "恢复「小红」的本机账本？")
            mouseClick(findChild(dialog, "confirmRestore"))
            tryCompare(restore, "visible", false)
            const list = findChild(page.item, "ledgerList")
            tryCompare(list, "count", 2)
            verify(centre.centre.allLedgerDates)
        }

        // All days come a page at a time: the list is reached by Tab, and walking it to its
        // end with the keyboard brings the older pages, the row walked to in view.
        function test_ledgerListPagesAsTheKeyboardWalksIt() {
            const centre = makeCentre()
            centre.centre.selectedChild = "00000000-0000-4000-8000-000000000001"
            centre.centre.allLedgerDates = true
            mouseClick(row(centre, "心愿券流水"))
            const page = findChild(centre, "sectionPage")
            tryVerify(() => page.item && findChild(page.item, "ledgerList") !== null)
            const list = findChild(page.item, "ledgerList")
            tryVerify(() => list.count > 0)
            verify(list.count <= 100, list.count)

            findChild(page.item, "ledgerRefresh").forceActiveFocus()
            keyClick(Qt.Key_Tab)
            verify(list.activeFocus)
            compare(list.currentIndex, 0)
            keyClick(Qt.Key_Down)
            compare(list.currentIndex, 1)
            verify(list.currentItem.Accessible.name.includes(" 张"), list.currentItem.Accessible.name)
            // Each walk to the end shows the next older page, until the oldest row.
            tryVerify(() => {
                keyClick(Qt.Key_End)
                return list.count >= 230 && list.currentIndex === list.count - 1 && !list.model.loading
            }, 10000)
            wait(100)
            keyClick(Qt.Key_End)
            compare(list.currentIndex, list.count - 1)
            compare(list.count, list.model.count)
            const item = list.currentItem
            verify(item.y >= list.contentY - 1 && item.y + item.height <= list.contentY + list.height + 1,
                   item.y + " " + list.contentY)
            keyClick(Qt.Key_Home)
            compare(list.currentIndex, 0)
            verify(list.contentY <= list.originY + 1)
        }

        // The first PIN, set on the first-run page, leads straight on to the sections.
        function test_firstPINLeadsToTheSectionsWithoutVerifyingAgain() {
            ParentPINRecord.remove()
            try {
                const centre = createTemporaryObject(setupCentreComponent, scene)
                const setup = findChild(centre, "macGeneral")
                verify(setup !== null && setup.visible && setup.setup)
                verify(!findChild(centre, "sectionPage").active)
                const form = findChild(setup, "pinEditor").form
                compare(form.primaryTitle, "设置 PIN")
                form.newPIN = "2468"
                form.confirmation = "2468"
                form.submit()
                tryVerify(function () { return MacAdmin.configured }, 10000)
                tryVerify(function () { return findChild(centre, "sectionPage").active })
                verify(!findChild(centre, "verifyAndEnterButton").visible)
                compare(findChild(centre, "setupPage").active, false)
                compare(centre.centre.currentSection, ParentManagementSection.Profiles)
            } finally {
                ParentPINRecord.store(false)
            }
        }

        // The centre's own entry asks the program's parent access.
        function test_centreIsHandedTheProgramsParentAccess() {
            compare(makeCentre().centre.admin, MacAdmin)
        }

        function test_leaveButtonAsksTheHost() {
            const centre = makeCentre()
            leaveSpy.target = centre
            leaveSpy.clear()
            mouseClick(findChild(centre, "leaveButton"))
            compare(leaveSpy.count, 1)
        }

        // "退出 Kivora" of the first setup asks the host, which ends the program.
        function test_setupQuitButtonAsksTheHost() {
            ParentPINRecord.remove()
            try {
                const centre = createTemporaryObject(setupCentreComponent, scene)
                quitSpy.target = centre
                quitSpy.clear()
                const quit = findChild(centre, "quitButton")
                tryVerify(() => quit.visible)
                // The button may lie below the fold of the setup page: its press, as a screen reader gives it.
                quit.clicked()
                compare(quitSpy.count, 1)
            } finally {
                ParentPINRecord.store(false)
            }
        }
    }
}
