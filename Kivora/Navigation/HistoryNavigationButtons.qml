import QtQuick
import Kivora.DesignSystem
import Kivora.Navigation

// The back and forward buttons of a screen's navigator, back first. Each is off while its
// way is closed; its help text names the target ("后退到「学习大厅」"). `tint` colours
// icons and fills; left undefined it is the palette's inkSecondary.
Row {
    id: root

    property HistoryNavigation navigator
    property var tint
    property var kivoraPalette: EnvironmentValues.kivoraPalette

    readonly property color effectiveTint: tint !== undefined && tint !== null ? tint : kivoraPalette.inkSecondary

    // "后退" or "前进", with "到「title」" when the target has a title.
    function helpText(word, title) {
        return title !== "" ? word + "到「" + title + "」" : word
    }

    spacing: 6

    HistoryIconButton {
        objectName: "historyBack"
        anchors.verticalCenter: parent.verticalCenter
        symbol: "chevron.backward"
        tint: root.effectiveTint
        enabled: root.navigator !== null && root.navigator.canGoBack
        helpText: root.helpText("后退", root.navigator ? root.navigator.backTitle : "")
        Accessible.name: "后退"
        onClicked: root.navigator.back()
    }

    HistoryIconButton {
        objectName: "historyForward"
        anchors.verticalCenter: parent.verticalCenter
        symbol: "chevron.forward"
        tint: root.effectiveTint
        enabled: root.navigator !== null && root.navigator.canGoForward
        helpText: root.helpText("前进", root.navigator ? root.navigator.forwardTitle : "")
        Accessible.name: "前进"
        onClicked: root.navigator.forward()
    }
}
