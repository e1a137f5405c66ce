import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kivora.DesignSystem
import Kivora.ChildVideoLibrary

// The video web sites of the child's library: without allowed sites, only the notice that
// parents add them; otherwise the reward-time banner and, below it, one card per site (its
// selection goes to `open`) with the pages of that site the child watched last, each of
// which reopens the site at that page. Site and page cards are disabled unless reward viewing
// can start.
ColumnLayout {
    id: root

    // The child, as UUID text.
    property string profileID
    // The learning window's model: its rules name the allowed sites, its training database
    // holds the saved points.
    property alias trainer: siteModel.trainer
    property int watchableSeconds: 0
    property string blockingReason
    property bool canWatchRewards: false
    readonly property var kivoraPalette: EnvironmentValues.kivoraPalette

    signal open(var selection)
    signal redeem()

    spacing: 18

    WebsiteListModel {
        id: siteModel
    }

    VideoEmptyState {
        objectName: "websitesEmptyState"
        visible: siteModel.empty
        Layout.fillWidth: true
        Layout.topMargin: 40
        symbol: "globe"
        title: "还没有可访问的网站"
        description: "家长可以在奖励设置中添加允许观看的网站。"
    }
    RewardTimeBanner {
        visible: !siteModel.empty
        Layout.fillWidth: true
        watchableSeconds: root.watchableSeconds
        blockingReason: root.blockingReason
        onRedeem: root.redeem()
    }
    Loader {
        active: !siteModel.empty && root.profileID !== ""
        Layout.fillWidth: true
        Layout.fillHeight: true
        sourceComponent: ChildVideoActivity {
            profileID: root.profileID
            content: siteList
        }
    }

    Component {
        id: siteList

        ListView {
            id: list

            property VideoActivityLoader activity

            implicitHeight: contentHeight
            spacing: 22
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            Component.onCompleted: siteModel.activity = Qt.binding(() => list.activity)
            model: siteModel

            delegate: ColumnLayout {
                id: group

                required property int index
                required property string entry
                required property string name
                required property string host
                required property string address
                required property var recentPages
                required property bool noRecentPages

                width: ListView.view.width
                spacing: 10

                AbstractButton {
                    id: siteCard
                    Layout.preferredWidth: Math.min(300, group.width)
                    enabled: root.canWatchRewards
                    hoverEnabled: true
                    Accessible.role: Accessible.Button
                    Accessible.name: "观看 " + group.name
                    onClicked: root.open(siteModel.selection(group.index))

                    contentItem: InteractiveCard {
                        accent: root.kivoraPalette.brandMint
                        cornerRadius: 16
                        implicitWidth: siteRow.implicitWidth + 28
                        implicitHeight: siteRow.implicitHeight + 28
                        opacity: siteCard.enabled ? 1 : 0.5

                        RowLayout {
                            id: siteRow
                            anchors.fill: parent
                            anchors.margins: 14
                            spacing: 12

                            WebsiteIcon {
                                url: group.address
                            }
                            ColumnLayout {
                                Layout.fillWidth: true
                                spacing: 4

                                StorybookText {
                                    Layout.fillWidth: true
                                    text: group.name
                                    font.pixelSize: StorybookStyle.headlineSize
                                    font.bold: true
                                    color: root.kivoraPalette.inkPrimary
                                    maximumLineCount: 2
                                    wrapMode: Text.Wrap
                                    elide: Text.ElideRight
                                    Accessible.ignored: true
                                }
                                StorybookText {
                                    Layout.fillWidth: true
                                    text: group.host
                                    font.pixelSize: StorybookStyle.subheadlineSize
                                    color: root.kivoraPalette.inkSecondary
                                    elide: Text.ElideRight
                                    maximumLineCount: 1
                                    Accessible.ignored: true
                                }
                            }
                            SymbolIcon {
                                name: "chevron.right"
                                size: StorybookStyle.subheadlineSize
                                color: root.kivoraPalette.inkMuted
                            }
                        }
                    }
                }
                StorybookText {
                    visible: group.recentPages.length > 0
                    text: "最近观看"
                    font.pixelSize: StorybookStyle.subheadlineSize
                    font.weight: Font.DemiBold
                    color: root.kivoraPalette.inkSecondary
                }
                GridLayout {
                    id: pageGrid

                    // As many columns of at least 210 as fit, sharing the width.
                    readonly property int columnCount: Math.max(1, Math.floor((group.width + 10) / (210 + 10)))
                    readonly property real columnWidth: (group.width - (columnCount - 1) * 10) / columnCount

                    visible: group.recentPages.length > 0
                    Layout.fillWidth: true
                    columns: columnCount
                    columnSpacing: 10
                    rowSpacing: 8

                    Repeater {
                        model: group.recentPages

                        RecentWebsiteButton {
                            required property var modelData
                            Layout.preferredWidth: pageGrid.columnWidth
                            Layout.alignment: Qt.AlignTop | Qt.AlignLeft
                            trainer: root.trainer
                            entry: group.entry
                            pageUrl: modelData.url
                            pageTitle: modelData.title
                            enabled: root.canWatchRewards
                            onOpen: root.open(siteModel.pageSelection(group.index, modelData.url))
                        }
                    }
                }
                StorybookText {
                    objectName: "noRecentPages"
                    visible: group.noRecentPages
                    text: "还没有可继续观看的视频"
                    font.pixelSize: StorybookStyle.subheadlineSize
                    color: root.kivoraPalette.inkSecondary
                }
            }
        }
    }
}
