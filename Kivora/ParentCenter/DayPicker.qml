import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kivora.DesignSystem

// A date picker for the day alone: the chosen day between a step back and a step forward.
// `zoneOffset` (seconds east of UTC) names the time zone in which days are counted.
RowLayout {
    id: root

    property string label
    property date date: new Date()
    property int zoneOffset: -new Date().getTimezoneOffset() * 60
    readonly property var kivoraPalette: EnvironmentValues.kivoraPalette

    signal picked(date day)

    function dayText(when) {
        const shifted = new Date(when.getTime() + root.zoneOffset * 1000)
        return shifted.getUTCFullYear() + "年" + (shifted.getUTCMonth() + 1) + "月" + shifted.getUTCDate() + "日"
    }

    function step(days) {
        root.picked(new Date(root.date.getTime() + days * 86400000))
    }

    spacing: 6

    StorybookText {
        text: root.label
        color: root.kivoraPalette.inkPrimary
    }
    StorybookCompactButton {
        objectName: "previousDay"
        text: "‹"
        Accessible.name: "前一天"
        onClicked: root.step(-1)
    }
    StorybookText {
        objectName: "dayText"
        text: root.dayText(root.date)
        color: root.kivoraPalette.inkPrimary
    }
    StorybookCompactButton {
        objectName: "nextDay"
        text: "›"
        Accessible.name: "后一天"
        onClicked: root.step(1)
    }
}
