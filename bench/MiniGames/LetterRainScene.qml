import QtQuick
import Kivora.MiniGames

// The letter-rain page of the program over a real training database, shown and active.
Item {
    id: root

    required property QtObject trainer
    required property LetterRainSession session
    readonly property LetterRainPageModel model: page.model

    LetterRainPage {
        id: page
        anchors.fill: parent
        trainer: root.trainer
        session: root.session
        active: true
    }
}
