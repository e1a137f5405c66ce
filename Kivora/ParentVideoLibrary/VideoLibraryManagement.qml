import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtQuick.Layouts
import Kivora.DesignSystem
import Kivora.RewardPlayer
import Kivora.ParentVideoLibrary

// The parents' video library: the reward, free and review sections of this computer's
// library, narrowed by tag and by name, with the import of local video files into the
// vault, the deletion of a video and the storage line. A fresh screen at every visit.
Item {
    id: root
    objectName: "videoLibraryManagement"

    readonly property var kivoraPalette: EnvironmentValues.kivoraPalette
    readonly property VideoLibraryScreen screen: VideoLibraryScreen {
        rewardPlayer: RewardPlayer
    }

    // No library open: the notice with its retry stands for the whole screen.
    ColumnLayout {
        objectName: "libraryUnavailable"
        visible: !root.screen.available
        anchors.centerIn: parent
        width: Math.min(parent.width - 44, 420)
        spacing: 10

        SymbolIcon {
            Layout.alignment: Qt.AlignHCenter
            name: "lock.rectangle"
            size: 40
            color: root.kivoraPalette.inkSecondary
        }
        StorybookText {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: "视频库暂时无法打开"
            font.pixelSize: StorybookStyle.title3Size
            font.bold: true
            color: root.kivoraPalette.inkPrimary
        }
        StorybookText {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: root.screen.unavailableReason
            color: root.kivoraPalette.inkSecondary
        }
        StorybookSecondaryButton {
            Layout.alignment: Qt.AlignHCenter
            text: "重试"
            onClicked: root.screen.retryOpening()
        }
    }

    ColumnLayout {
        visible: root.screen.available
        anchors.fill: parent
        anchors.margins: 22
        spacing: 16

        RowLayout {
            Layout.fillWidth: true
            spacing: 16

            ColumnLayout {
                spacing: 5
                StorybookText {
                    text: "视频库"
                    font.pixelSize: StorybookStyle.largeTitleSize
                    font.bold: true
                    color: root.kivoraPalette.inkPrimary
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                }
                StorybookText {
                    objectName: "sectionExplanation"
                    text: root.screen.explanation
                    font.pixelSize: StorybookStyle.calloutSize
                    color: root.kivoraPalette.inkSecondary
                }
            }
            Item { Layout.fillWidth: true }
            RowLayout {
                visible: !root.screen.sectionEmpty && root.screen.section !== 2
                spacing: 8

                StorybookPrimaryButton {
                    text: "导入视频"
                    enabled: !root.screen.importRunning
                    onClicked: chooser.open()
                }
                StorybookSecondaryButton {
                    objectName: "addAddressButton"
                    text: "添加网址"
                    onClicked: root.screen.openRoute("add")
                }
            }
        }

        StorybookSegmentedPicker {
            objectName: "sectionPicker"
            Accessible.name: "视频分类"
            enabled: !root.screen.importRunning
            options: [0, 1, 2]
            title: function (option) { return root.screen.sectionTitles[option] }
            selection: root.screen.section
            onActivated: function (option) { root.screen.section = option }
        }

        // The import's progress and report, and failed deletions.
        Rectangle {
            objectName: "importBanner"
            visible: root.screen.importMessage !== ""
            Layout.fillWidth: true
            implicitHeight: bannerRow.implicitHeight + 20
            radius: 8
            color: StorybookStyle.withOpacity(root.kivoraPalette.inkSecondary, 0.12)

            RowLayout {
                id: bannerRow
                anchors.fill: parent
                anchors.margins: 10
                spacing: 8

                BusyIndicator {
                    visible: root.screen.importRunning
                    running: visible
                    Layout.preferredWidth: 18
                    Layout.preferredHeight: 18
                    Layout.alignment: Qt.AlignTop
                }
                ScrollView {
                    // A focus scope, which would report the keyboard's focus as an unnamed panel beside
                    // the control that has it.
                    Accessible.ignored: true
                    Layout.fillWidth: true
                    // Three lines high; a longer report scrolls inside.
                    Layout.preferredHeight: Math.min(bannerText.implicitHeight, bannerText.font.pixelSize * 1.4 * 3)
                    contentWidth: availableWidth

                    TextEdit {
                        id: bannerText
                        objectName: "importMessage"
                        width: parent.width
                        readOnly: true
                        selectByMouse: true
                        wrapMode: Text.Wrap
                        text: root.screen.importMessage
                        font.pixelSize: StorybookStyle.calloutSize
                        color: root.kivoraPalette.inkPrimary
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                }
                ToolButton {
                    visible: !root.screen.importRunning
                    Layout.alignment: Qt.AlignTop
                    Accessible.name: "关闭提示"
                    contentItem: SymbolIcon { name: "xmark"; size: 14; color: root.kivoraPalette.inkSecondary }
                    onClicked: root.screen.importMessage = ""
                }
            }
        }

        // What the openings of the library kept aside and of the cache set aside, until the
        // parent closes the notice.
        Rectangle {
            objectName: "keptAsideBanner"
            visible: root.screen.keptAsideNotice !== ""
            Layout.fillWidth: true
            implicitHeight: keptAsideRow.implicitHeight + 20
            radius: 8
            color: StorybookStyle.withOpacity(root.kivoraPalette.inkSecondary, 0.12)

            RowLayout {
                id: keptAsideRow
                anchors.fill: parent
                anchors.margins: 10
                spacing: 8

                // Selectable, so that the parent can copy the folder's path.
                TextEdit {
                    objectName: "keptAsideNotice"
                    Layout.fillWidth: true
                    readOnly: true
                    selectByMouse: true
                    wrapMode: Text.Wrap
                    textFormat: TextEdit.PlainText
                    text: root.screen.keptAsideNotice
                    font.pixelSize: StorybookStyle.calloutSize
                    color: root.kivoraPalette.inkPrimary
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                StorybookSecondaryButton {
                    Layout.alignment: Qt.AlignTop
                    text: "知道了"
                    onClicked: root.screen.dismissKeptAsideNotice()
                }
            }
        }

        // The library box: the list header, then the rows or an empty state.
        Rectangle {
            Layout.fillWidth: true
            Layout.fillHeight: true
            radius: 12
            color: root.kivoraPalette.card
            border.color: root.kivoraPalette.cardBorder
            clip: true

            ColumnLayout {
                anchors.fill: parent
                spacing: 0

                RowLayout {
                    Layout.fillWidth: true
                    Layout.leftMargin: 16
                    Layout.rightMargin: 16
                    Layout.topMargin: 12
                    Layout.bottomMargin: 12
                    spacing: 12

                    StorybookText {
                        text: root.screen.sectionTitles[root.screen.section]
                        font.pixelSize: StorybookStyle.headlineSize
                        font.bold: true
                        color: root.kivoraPalette.inkPrimary
                    }
                    StorybookText {
                        objectName: "shownCount"
                        text: root.screen.rows.length + " 部"
                        font.pixelSize: StorybookStyle.calloutSize
                        color: root.kivoraPalette.inkSecondary
                    }
                    Item { Layout.fillWidth: true }
                    RowLayout {
                        visible: !root.screen.sectionEmpty
                        spacing: 5
                        Layout.preferredWidth: 180
                        Layout.minimumWidth: 100

                        SymbolIcon { name: "magnifyingglass"; size: 14; color: root.kivoraPalette.inkSecondary }
                        StorybookTextField {
                            objectName: "searchField"
                            Layout.fillWidth: true
                            implicitWidth: 100
                            placeholderText: "搜索视频名称"
                            Accessible.name: "搜索视频名称"
                            text: root.screen.search
                            onTextEdited: root.screen.search = text
                        }
                        ToolButton {
                            visible: root.screen.search !== ""
                            Accessible.name: "清除搜索"
                            contentItem: SymbolIcon { name: "xmark.circle.fill"; size: 14; color: root.kivoraPalette.inkSecondary }
                            onClicked: root.screen.search = ""
                        }
                    }
                    MenuPicker {
                        objectName: "tagPicker"
                        visible: !(root.screen.sectionEmpty && !root.screen.hasTags && root.screen.filterIndex === 0)
                        Layout.maximumWidth: 130
                        Accessible.name: "标签"
                        model: root.screen.filterTitles
                        currentIndex: root.screen.filterIndex
                        onActivated: function (index) { root.screen.filterIndex = index }
                    }
                    StorybookSecondaryButton {
                        text: "管理标签"
                        onClicked: root.screen.openRoute("tags")
                    }
                }

                Rectangle {
                    Layout.fillWidth: true
                    Layout.preferredHeight: 1
                    color: root.kivoraPalette.cardBorder
                }

                ListView {
                    id: list
                    objectName: "videoList"
                    visible: root.screen.rows.length > 0
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    clip: true
                    model: root.screen.rows
                    ScrollBar.vertical: ScrollBar {}
                    // One stop of the Tab order, then the buttons of the row it is on: the arrows,
                    // Page Up/Down, Home and End move among all rows (the view scrolls to the row
                    // and keeps it made), Return or Space shows the row's progress.
                    activeFocusOnTab: count > 0
                    keyNavigationEnabled: false
                    onCurrentIndexChanged: positionViewAtIndex(currentIndex, ListView.Contain)

                    function rowMove(key) {
                        const page = Math.max(1, Math.floor(height / (currentItem ? currentItem.height : 80)))
                        switch (key) {
                        case Qt.Key_Up: return currentIndex - 1
                        case Qt.Key_Down: return currentIndex + 1
                        case Qt.Key_PageUp: return currentIndex - page
                        case Qt.Key_PageDown: return currentIndex + page
                        case Qt.Key_Home: return 0
                        case Qt.Key_End: return count - 1
                        }
                        return -1
                    }
                    Keys.onPressed: event => {
                        const target = list.rowMove(event.key)
                        if (target < 0 || event.modifiers & (Qt.ControlModifier | Qt.AltModifier))
                            return
                        // A button of the row left behind gives the keyboard back to the list.
                        const focused = list.Window.activeFocusItem
                        if (focused && focused !== list)
                            focused.focus = false
                        list.currentIndex = Math.max(0, Math.min(count - 1, target))
                        event.accepted = true
                    }
                    Keys.onReturnPressed: if (currentItem) currentItem.progressRequested()
                    Keys.onEnterPressed: if (currentItem) currentItem.progressRequested()
                    Keys.onSpacePressed: if (currentItem) currentItem.progressRequested()

                    delegate: VideoLibraryRow {
                        required property var modelData
                        required property int index

                        width: list.width
                        row: modelData
                        last: index === list.count - 1
                        keyboardRow: ListView.isCurrentItem
                        framed: ListView.isCurrentItem && list.activeFocus
                        onRemoveRequested: root.screen.askRemoval(modelData.id)
                        onReviewRequested: root.screen.openRoute("review", modelData.id)
                        onEditRequested: root.screen.openRoute("edit", modelData.id)
                        onProgressRequested: root.screen.openRoute("progress", modelData.id)
                    }
                }

                ColumnLayout {
                    objectName: "noReviewNotice"
                    visible: root.screen.rows.length === 0 && root.screen.section === 2 && root.screen.sectionEmpty
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    spacing: 8

                    Item { Layout.fillHeight: true }
                    SymbolIcon {
                        Layout.alignment: Qt.AlignHCenter
                        name: "checkmark.circle"
                        size: 36
                        color: root.kivoraPalette.inkSecondary
                    }
                    StorybookText {
                        Layout.alignment: Qt.AlignHCenter
                        text: "没有待审核视频"
                        font.pixelSize: StorybookStyle.title3Size
                        font.bold: true
                        color: root.kivoraPalette.inkPrimary
                    }
                    Item { Layout.fillHeight: true }
                }

                VideoLibraryEmptyState {
                    visible: root.screen.rows.length === 0 && !(root.screen.section === 2 && root.screen.sectionEmpty)
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    screen: root.screen
                    onImportRequested: chooser.open()
                }
            }
        }

        CacheSpaceCard {
            objectName: "storageCard"
            visible: root.screen.storage !== null
            Layout.fillWidth: true
            summary: root.screen.storage
            manageable: true
            onManageRequested: root.screen.openRoute("cache")
        }

        Label {
            objectName: "cacheLine"
            visible: root.screen.cacheLine !== ""
            text: root.screen.cacheLine
            font.pixelSize: StorybookStyle.calloutSize
            color: root.kivoraPalette.inkSecondary
            leftPadding: 22
            Accessible.name: text

            SymbolIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: "exclamationmark.triangle"
                size: 14
                color: root.kivoraPalette.inkSecondary
            }
        }
    }

    // The one sheet of the screen's route: a new route closes the sheet that is up and opens
    // its own with fresh state; a sheet that closes ends its route.
    property string shownRoute: ""

    function showRoute() {
        const route = root.screen.editorID
        if (route === root.shownRoute)
            return
        root.shownRoute = route
        for (const sheet of [tagEditor, reviewSheet, editorSheet, progressSheet, cacheSheet]) {
            if (sheet.opened || sheet.visible)
                sheet.close()
        }
        switch (root.screen.editorKind) {
        case "edit":
        case "add":
            editorSheet.openFor(root.screen.makeEditor())
            break
        case "review": {
            const review = root.screen.openReview(root.screen.routeVideoID())
            if (review)
                reviewSheet.openFor(review)
            else
                root.screen.closeRoute()
            break
        }
        case "progress":
            progressSheet.openFor(root.screen.makeProgress())
            break
        case "tags":
            tagEditor.open()
            break
        case "cache": {
            const management = root.screen.makeCacheManagement()
            if (management)
                cacheSheet.openFor(management)
            else
                root.screen.closeRoute()
            break
        }
        }
    }

    function sheetClosed() {
        // Only when no other route has taken the place of the one that closed.
        Qt.callLater(function () {
            const anyOpen = [tagEditor, reviewSheet, editorSheet, progressSheet, cacheSheet].some(sheet => sheet.visible)
            if (!anyOpen)
                root.screen.closeRoute()
        })
    }

    Connections {
        target: root.screen
        function onEditorChanged() { root.showRoute() }
    }

    TagEditor {
        id: tagEditor
        onClosed: root.sheetClosed()
    }

    VideoReviewSheet {
        id: reviewSheet
        onClosed: root.sheetClosed()
    }

    VideoEditorSheet {
        id: editorSheet
        onClosed: root.sheetClosed()
    }

    ParentVideoProgressSheet {
        id: progressSheet
        onClosed: root.sheetClosed()
    }

    VideoCacheSheet {
        id: cacheSheet
        onClosed: root.sheetClosed()
    }

    DesktopFileDialog {
        id: chooser
        startIn: DesktopFileChooser.Videos
        title: "导入视频"
        fileMode: FileDialog.OpenFiles
        nameFilters: ["视频文件 (*.mp4 *.m4v *.mov *.qt *.mpg *.mpeg *.3gp *.mkv *.webm *.avi *.ts *.flv *.wmv)"]
        onAccepted: root.screen.importFiles(selectedFiles)
    }

    StorybookDialog {
        id: removal
        objectName: "removalConfirmation"
        anchors.centerIn: parent
        width: Math.min(root.width - 80, 440)
        modal: true
        visible: root.screen.removing
        title: "删除这部视频？"
        message: "将移除《" + root.screen.removingName + "》及所有孩子的观看进度。"
        closePolicy: Popup.CloseOnEscape

        buttons: [
            StorybookSecondaryButton {
                text: "取消"
                onClicked: removal.reject()
            },
            StorybookPrimaryButton {
                text: "删除"
                color: root.kivoraPalette.brandCoral
                onClicked: removal.accept()
            }
        ]
        onAccepted: root.screen.closeRemoval(true)
        onRejected: root.screen.closeRemoval(false)
    }
}
