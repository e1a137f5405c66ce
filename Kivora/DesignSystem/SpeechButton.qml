import QtQuick
import Kivora.DesignSystem

// The read-aloud capsule. A click reads `text` in the voice for `language` (the default
// voice when the machine has none for it) and shows "停止朗读"; a click while reading stops
// at once. The button notices the end of the text within about 0.3 s, and stops reading
// when it is hidden or destroyed. Without a speech engine it says "无法朗读" and does nothing.
Item {
    id: root

    property var kivoraPalette: EnvironmentValues.kivoraPalette
    property string text
    property string language: "zh-CN"
    property string title: "朗读"
    // The synthesizer's state as last seen.
    property bool speaking: false

    readonly property bool available: voice.available
    readonly property string caption: !available ? "无法朗读" : (speaking ? "停止朗读" : title)

    implicitWidth: button.implicitWidth
    implicitHeight: button.implicitHeight

    function toggle() {
        if (voice.isSpeaking()) {
            voice.stop()
            speaking = false
        } else {
            speaking = voice.speak(text, language)
        }
    }

    function stop() {
        voice.stop()
        speaking = false
    }

    onVisibleChanged: {
        if (!visible)
            stop()
    }
    Component.onDestruction: voice.stop()

    SpeechVoice {
        id: voice
    }

    // While reading, look at the synthesizer every 0.3 s until it has finished.
    Timer {
        interval: 300
        repeat: true
        running: root.speaking
        onTriggered: root.speaking = voice.isSpeaking()
    }

    CapsuleButton {
        id: button
        anchors.fill: parent
        enabled: root.available
        horizontalPadding: 12
        verticalPadding: 6
        font.weight: Font.DemiBold
        text: root.caption
        symbol: !root.available ? "speaker.slash.fill" : (root.speaking ? "stop.circle.fill" : "speaker.wave.2.fill")
        symbolColor: !root.available ? root.kivoraPalette.inkMuted
                                     : (root.speaking ? root.kivoraPalette.brandMint : root.kivoraPalette.brandPrimary)
        textColor: root.available ? root.kivoraPalette.inkPrimary : root.kivoraPalette.inkMuted
        fillColor: root.speaking ? StorybookStyle.withOpacity(root.kivoraPalette.brandMint, 0.16) : root.kivoraPalette.cardSubtle
        outlineColor: root.speaking ? root.kivoraPalette.brandMint : root.kivoraPalette.cardBorder
        Accessible.name: root.caption
        Accessible.description: root.available ? "" : "这台电脑没有可用的朗读语音"
        onClicked: root.toggle()
    }
}
