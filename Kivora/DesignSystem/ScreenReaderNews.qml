import QtQuick

// News for a screen reader where a change has no control of its own to say it (a cell chosen
// on a board, a message arriving): each piece shows as a notification of its own, which a
// reader speaks as it appears. Each keeps its words, so news that follows fast does not
// change what an earlier piece says; the last few stay. Nothing of them is drawn. Place it
// over the item the news is about.
Item {
    id: root

    // How many pieces stay in the reader's tree.
    property int kept: 3

    function tell(text) {
        if (text === "")
            return
        news.append({ text: text })
        while (news.count > root.kept)
            news.remove(0)
    }

    ListModel {
        id: news
    }
    Repeater {
        model: news

        Item {
            required property string text
            objectName: "screenReaderNews"
            anchors.fill: parent
            z: -1
            visible: false
            Accessible.role: Accessible.Notification
            Accessible.name: text
            // Shown once made, so that it appears to a reader.
            Component.onCompleted: visible = true
        }
    }
}
