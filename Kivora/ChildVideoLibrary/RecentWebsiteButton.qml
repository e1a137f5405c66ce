import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kivora.DesignSystem
import Kivora.RewardPlayer
import Kivora.ChildVideoLibrary

// The card of one recently watched page of an allowed site: its title, its address and,
// once known, where the child stopped. A click calls `open`; the caller may disable it.
AbstractButton {
    id: root

    // The learning window's model, whose training database holds the saved points.
    property Trainer trainer
    // The site's id, as UUID text.
    property string entry
    property string pageUrl
    property string pageTitle
    readonly property alias position: savedPoint
    readonly property var kivoraPalette: EnvironmentValues.kivoraPalette

    signal open()

    hoverEnabled: true
    Accessible.role: Accessible.Button
    Accessible.name: pageTitle
    Accessible.description: savedPoint.known ? pageUrl + " · " + savedPoint.text : pageUrl
    StorybookToolTip {
        visible: root.hovered
        text: root.pageTitle + "\n" + root.pageUrl
        delay: 600
    }
    onClicked: open()

    RecentWebsitePosition {
        id: savedPoint
        rewardPlayer: RewardPlayer
        trainer: root.trainer
        entry: root.entry
        page: root.pageUrl
    }

    contentItem: InteractiveCard {
        accent: root.kivoraPalette.brandMint
        cornerRadius: 16
        implicitWidth: cardRow.implicitWidth + 24
        implicitHeight: cardRow.implicitHeight + 24
        opacity: root.enabled ? 1 : 0.5

        RowLayout {
            id: cardRow
            anchors.fill: parent
            anchors.margins: 12
            spacing: 9

            StorybookIconMedallion {
                icon: "play.fill"
                color: root.kivoraPalette.brandMint
                size: 32
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 4

                StorybookText {
                    Layout.fillWidth: true
                    text: root.pageTitle
                    font.pixelSize: StorybookStyle.headlineSize
                    font.bold: true
                    color: root.kivoraPalette.inkPrimary
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    Accessible.ignored: true
                }
                StorybookText {
                    Layout.fillWidth: true
                    text: root.pageUrl
                    font.pixelSize: StorybookStyle.subheadlineSize
                    color: root.kivoraPalette.inkMuted
                    elide: Text.ElideMiddle
                    maximumLineCount: 1
                    Accessible.ignored: true
                }
                StorybookText {
                    objectName: "recentPagePosition"
                    visible: savedPoint.known
                    text: savedPoint.text
                    font.pixelSize: StorybookStyle.subheadlineSize
                    font.family: "monospace"
                    color: root.kivoraPalette.inkSecondary
                    Accessible.ignored: true
                }
            }
        }
    }
}
