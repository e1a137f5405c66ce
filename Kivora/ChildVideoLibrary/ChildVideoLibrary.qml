import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kivora.DesignSystem
import Kivora.Learning
import Kivora.ChildVideoLibrary

// The page on which the signed-in child chooses something to watch: four sections (free
// videos, reward videos, video web sites, watch history) under a header, with the time left
// and why viewing is blocked, a tag filter and the videos as cards. A click never plays here:
// the page hands its selection to `open`; "去兑换时长" asks for `redeem`. The section is the
// learning window's; the two tag filters are the page's own and start as every video.
ColumnLayout {
    id: root

    required property TrainingViewState viewState
    property int section: VideoLibrarySection.Free
    readonly property var kivoraPalette: EnvironmentValues.kivoraPalette
    readonly property ChildVideoLibraryState library: page

    signal open(var selection)
    signal redeem()
    signal sectionChosen(int section)

    spacing: 18

    ChildVideoLibraryState {
        id: page
        viewState: root.viewState
    }

    RowLayout {
        spacing: 12
        StorybookIconMedallion {
            icon: "film.stack"
            color: root.kivoraPalette.brandMint
            size: 44
        }
        StorybookText {
            text: "视频库"
            font.pixelSize: StorybookStyle.largeTitleSize
            font.bold: true
            color: root.kivoraPalette.inkPrimary
        }
    }

    // The section control and the tag filter.
    StorybookCardSurface {
        Layout.fillWidth: true
        implicitHeight: controlBar.implicitHeight + 20
        accent: root.kivoraPalette.inkSecondary
        cornerRadius: 18
        highlighted: false

        RowLayout {
            id: controlBar
            anchors.fill: parent
            anchors.margins: 10
            spacing: 12

            StorybookSegmentedPicker {
                objectName: "sectionPicker"
                Accessible.name: "内容分类"
                options: [VideoLibrarySection.Free, VideoLibrarySection.Rewards, VideoLibrarySection.Websites,
                          VideoLibrarySection.History]
                title: option => ["免费视频", "奖励视频", "视频网站", "观看历史"][option]
                accent: root.kivoraPalette.brandMint
                selection: root.section
                onActivated: option => root.sectionChosen(option)
            }
            Item {
                Layout.fillWidth: true
            }
            MenuPicker {
                id: freeTagPicker
                objectName: "freeTagPicker"
                visible: root.section === VideoLibrarySection.Free && page.hasFreeVideos
                Layout.maximumWidth: 220
                Layout.preferredWidth: 220
                Layout.alignment: Qt.AlignRight
                Accessible.name: "标签"
                readonly property var choices: [{ kind: VideoTagFilterKind.All, text: "全部视频" }]
                    .concat(page.freeTagNames.map(name => ({ kind: VideoTagFilterKind.Tag, name: name, text: name })))
                    .concat([{ kind: VideoTagFilterKind.Untagged, text: "无标签" }])
                function indexOfFilter() {
                    const filter = page.freeFilter
                    const kind = VideoTagFilterKind.of(filter)
                    const index = choices.findIndex(choice => choice.kind === kind
                                                    && (kind !== VideoTagFilterKind.Tag || choice.name === filter.name))
                    return Math.max(0, index)
                }
                model: choices.map(choice => choice.text)
                currentIndex: indexOfFilter()
                onActivated: index => {
                    const choice = choices[index]
                    const chosen = VideoTagFilterKind.mapOf(choice.kind)
                    if (choice.kind === VideoTagFilterKind.Tag)
                        chosen.name = choice.name
                    page.freeFilter = chosen
                }
            }
            RewardTagPicker {
                objectName: "rewardTagPicker"
                visible: root.section === VideoLibrarySection.Rewards && page.libraryOpen && page.hasOwnVideos
                Layout.maximumWidth: 220
                Layout.preferredWidth: 220
                Layout.alignment: Qt.AlignRight
                tags: page.rewardTags
                filter: page.rewardFilter
                onPicked: picked => page.rewardFilter = picked
            }
        }
    }

    // The content of the selected section.
    ColumnLayout {
        objectName: "freeSection"
        visible: root.section === VideoLibrarySection.Free
        Layout.fillWidth: true
        spacing: 18

        ReloadStatus {
            visible: page.overviewError !== "" || !page.freeUsageKnown
        }
        ColumnLayout {
            visible: page.overviewError === "" && page.freeUsageKnown
            spacing: 6
            FreeVideoTimeLabels {
                watchedSeconds: page.freeWatchedSeconds
                remainingSeconds: page.freeRemainingSeconds
                color: root.kivoraPalette.inkPrimary
                fontSize: StorybookStyle.headlineSize
            }
            StorybookText {
                visible: text !== ""
                text: page.freeStatusMessage
                font.pixelSize: StorybookStyle.calloutSize
                color: root.kivoraPalette.inkSecondary
            }
        }
        LibraryVideoGrid {
            visible: page.libraryOpen
            Layout.fillWidth: true
            grid: page.freeGrid
            cardsEnabled: page.canWatchFree
            emptyTitle: page.hasFreeVideos ? "没有符合此筛选的视频" : "还没有免费视频"
            emptySymbol: page.hasFreeVideos ? "tag" : "film"
            emptyDescription: page.hasFreeVideos ? "" : "家长可以在这台电脑的家长管理中心添加并审核免费视频。"
            onOpen: videoID => root.open(page.librarySelection(videoID))
        }
        LibraryUnavailable {
            visible: !page.libraryOpen
            Layout.fillWidth: true
        }
    }

    ColumnLayout {
        objectName: "rewardSection"
        visible: root.section === VideoLibrarySection.Rewards
        Layout.fillWidth: true
        spacing: 18
        readonly property bool ready: page.overviewError === "" && page.reportLoaded

        ReloadStatus {
            visible: !parent.ready
        }
        LibraryUnavailable {
            visible: parent.ready && !page.libraryOpen
            Layout.fillWidth: true
        }
        RewardTimeBanner {
            visible: parent.ready && page.libraryOpen && page.hasOwnVideos
            Layout.fillWidth: true
            watchableSeconds: page.watchableSeconds
            blockingReason: page.blockingReason
            onRedeem: root.redeem()
        }
        LibraryVideoGrid {
            visible: parent.ready && page.libraryOpen
            Layout.fillWidth: true
            grid: page.rewardGrid
            cardsEnabled: page.canWatchRewards
            emptyTitle: page.hasOwnVideos ? "没有符合此筛选的视频" : "这里还没有视频"
            emptySymbol: page.hasOwnVideos ? "tag" : "film"
            emptyDescription: page.hasOwnVideos ? "" : "家长可以在家长管理中心添加视频。"
            onOpen: videoID => root.open(page.librarySelection(videoID))
        }
    }

    ColumnLayout {
        objectName: "websiteSection"
        visible: root.section === VideoLibrarySection.Websites
        Layout.fillWidth: true
        spacing: 18
        readonly property bool ready: page.overviewError === "" && page.reportLoaded

        ReloadStatus {
            visible: !parent.ready
        }
        Loader {
            // Made when first shown, so its loader reads the journal only for this section.
            active: parent.ready && parent.visible
            Layout.fillWidth: true
            sourceComponent: WebsiteList {
                profileID: page.profileID
                trainer: root.viewState ? root.viewState.model : null
                watchableSeconds: page.watchableSeconds
                blockingReason: page.blockingReason
                canWatchRewards: page.canWatchRewards
                onOpen: selection => root.open(selection)
                onRedeem: root.redeem()
            }
        }
    }

    ColumnLayout {
        objectName: "historySection"
        visible: root.section === VideoLibrarySection.History
        Layout.fillWidth: true
        spacing: 18

        Loader {
            active: parent.visible
            Layout.fillWidth: true
            sourceComponent: ChildVideoActivity {
                profileID: page.profileID
                content: Component {
                    ChildVideoHistory {
                        profileID: page.profileID
                        videoIDs: page.historyVideoIDs
                        trainer: root.viewState ? root.viewState.model : null
                        canWatchRewards: page.historyCanWatchRewards
                        canWatchFree: page.canWatchFree
                        onOpen: selection => root.open(selection)
                    }
                }
            }
        }
    }

    // Before the reward data are read, or after their reload failed: the indicator, or the
    // button that reads them again.
    component ReloadStatus: Item {
        Layout.fillWidth: true
        implicitHeight: page.overviewError !== "" ? retryButton.implicitHeight : loading.implicitHeight
        StorybookSecondaryButton {
            id: retryButton
            visible: page.overviewError !== ""
            text: "重新读取观看设置"
            onClicked: page.refreshRewards()
        }
        RowLayout {
            id: loading
            visible: page.overviewError === ""
            spacing: 8
            Accessible.role: Accessible.ProgressBar
            Accessible.name: "正在读取观看设置"
            BusyIndicator {
                running: parent.visible
                Layout.preferredWidth: 24
                Layout.preferredHeight: 24
                Accessible.ignored: true
            }
            StorybookText {
                text: "正在读取观看设置"
                color: root.kivoraPalette.inkSecondary
                font.pixelSize: StorybookStyle.calloutSize
                Accessible.ignored: true
            }
        }
    }
}
