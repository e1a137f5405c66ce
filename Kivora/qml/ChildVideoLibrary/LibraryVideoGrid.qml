import QtQuick
import QtQuick.Layouts
import Kivora.DesignSystem
import Kivora.ChildVideoLibrary

// The grid of library videos of the free or the reward section: columns 188 to 290 wide,
// 16 apart, rows 18 apart; or, with no video listed, the section's empty state. A card
// opens its video unless the cards are disabled.
Item {
    id: root

    required property LibraryVideoGridModel grid
    property bool cardsEnabled: false
    property string emptyTitle
    property string emptySymbol
    property string emptyDescription

    signal open(string videoID)

    readonly property int columns: Math.max(1, Math.floor((width + 16) / (188 + 16)))
    readonly property real cellWidth: Math.min(290, (width - 16 * (columns - 1)) / columns)

    implicitHeight: grid.count > 0 ? cards.implicitHeight : empty.implicitHeight

    VideoEmptyState {
        id: empty
        visible: root.grid.count === 0
        width: parent.width
        title: root.emptyTitle
        symbol: root.emptySymbol
        description: root.emptyDescription
    }
    Flow {
        id: cards
        objectName: "videoGrid"
        visible: root.grid.count > 0
        width: parent.width
        spacing: 16
        // Rows lie 18 apart: each card carries the difference below it.
        Repeater {
            model: root.grid
            Item {
                required property var model
                width: root.cellWidth
                height: card.implicitHeight + 2
                LibraryVideoCardView {
                    id: card
                    width: parent.width
                    height: implicitHeight
                    enabled: root.cardsEnabled
                    videoID: parent.model.videoID
                    name: parent.model.name
                    coverSource: parent.model.coverSource
                    lengthText: parent.model.lengthText
                    progressText: parent.model.progressText
                    progressSymbol: parent.model.progressSymbol
                    tagText: parent.model.tagText
                    cacheText: parent.model.cacheText
                    cacheSymbol: parent.model.cacheSymbol
                    cacheFailed: parent.model.cacheFailed
                    resumeNote: parent.model.resumeNote
                    onChosen: id => root.open(id)
                }
            }
        }
    }
}
