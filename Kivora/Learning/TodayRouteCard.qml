import QtQuick
import QtQuick.Layouts
import Kivora.DesignSystem
import Kivora.Learning
import Kivora.Practice
import "qrc:/qt/qml/Kivora/DesignSystem/FocusMoves.js" as FocusMoves

// Today's learning route: four steps from finger lessons to the rewards, the recommended
// one marked; "收起" hides the card for this child.
StorybookCard {
    id: root

    required property TodayOverview overview
    readonly property var palette: EnvironmentValues.kivoraPalette
    readonly property var steps: [
        { title: "键盘指法", page: LearningStates.Typing },
        { title: "打字练习", page: LearningStates.Reading },
        { title: "背单词", page: LearningStates.Vocabulary },
        { title: "兑换奖励", page: LearningStates.Rewards }
    ]

    signal openPage(int page)

    objectName: "todayRouteCard"
    accent: palette.brandWarm
    padding: 11

    ColumnLayout {
        width: parent.width
        spacing: 6

        RowLayout {
            Layout.fillWidth: true
            SymbolIcon {
                name: "map.fill"
                size: StorybookStyle.headlineSize + 3
                color: root.palette.brandWarm
            }
            StorybookText {
                text: "今日学习路线"
                color: root.palette.inkPrimary
                font.pixelSize: StorybookStyle.headlineSize
                font.bold: true
            }
            Item { Layout.fillWidth: true }
            LinkButton {
                objectName: "hideRouteButton"
                text: "收起"
                color: root.palette.brandPrimary
                font.pixelSize: StorybookStyle.subheadlineSize
                onClicked: root.overview.routeGuideHidden = true
            }
        }
        Flow {
            Layout.fillWidth: true
            spacing: 6

            Repeater {
                model: root.steps
                delegate: Row {
                    id: step
                    required property var modelData
                    required property int index
                    readonly property bool recommended: modelData.page === root.overview.recommendedPage
                    spacing: 6

                    SymbolIcon {
                        visible: step.index > 0
                        anchors.verticalCenter: parent.verticalCenter
                        name: "chevron.right"
                        size: 12
                        color: root.palette.inkMuted
                    }
                    Rectangle {
                        objectName: "routeStep" + (step.index + 1)
                        implicitWidth: stepLabel.implicitWidth + 20
                        implicitHeight: stepLabel.implicitHeight + 10
                        radius: height / 2
                        color: step.recommended ? root.palette.brandPrimary : root.palette.cardSubtle
                        Accessible.role: Accessible.Button
                        Accessible.name: step.modelData.title
                        Accessible.description: step.recommended ? "今日推荐" : ""
                        readonly property bool recommended: step.recommended

                        activeFocusOnTab: true
                        Keys.onPressed: event => {
                            if (FocusMoves.activates(event)) {
                                event.accepted = true
                                root.openPage(step.modelData.page)
                            }
                        }
                        TapHandler { onTapped: root.openPage(step.modelData.page) }
                        HoverHandler { cursorShape: Qt.PointingHandCursor }

                        Row {
                            id: stepLabel
                            anchors.centerIn: parent
                            spacing: 6
                            Rectangle {
                                width: 19
                                height: 19
                                radius: 9.5
                                color: step.recommended ? Qt.rgba(1, 1, 1, 0.18)
                                                        : StorybookStyle.withOpacity(root.palette.brandWarm, 0.18)
                                StorybookText {
                                    anchors.centerIn: parent
                                    text: step.index + 1
                                    color: step.recommended ? "white" : root.palette.inkPrimary
                                    font.pixelSize: StorybookStyle.calloutSize
                                    font.bold: true
                                }
                            }
                            StorybookText {
                                anchors.verticalCenter: parent.verticalCenter
                                text: step.modelData.title
                                color: step.recommended ? "white" : root.palette.inkPrimary
                                font.pixelSize: StorybookStyle.subheadlineSize + 1
                                font.weight: step.recommended ? Font.Bold : Font.Medium
                            }
                        }
                    }
                }
            }
        }
    }
}
