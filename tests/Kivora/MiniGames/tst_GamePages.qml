import QtQuick
import QtTest
import Kivora.DesignSystem
import Kivora.MiniGames

// Each kind of the shelf opens its own page.
Item {
    id: root
    width: 800
    height: 600

    Component {
        id: areaComponent
        MiniGames {
            anchors.fill: parent
        }
    }

    TestCase {
        name: "GamePages"
        when: windowShown

        function test_eachKindOpensItsPage_data() {
            return [
                { tag: "a board game", kind: "junqi", page: MiniGameCatalog.Board,
                  address: "qrc:/qt/qml/Kivora/MiniGames/GameTablePage.qml" },
                { tag: "letter rain", kind: "letterRain", page: MiniGameCatalog.LetterRain,
                  address: "qrc:/qt/qml/Kivora/MiniGames/LetterRainPage.qml" },
                { tag: "sudoku", kind: "sudoku", page: MiniGameCatalog.Sudoku,
                  address: "qrc:/qt/qml/Kivora/MiniGames/SudokuPage.qml" },
                { tag: "sokoban", kind: "sokoban", page: MiniGameCatalog.Sokoban,
                  address: "qrc:/qt/qml/Kivora/MiniGames/SokobanPage.qml" },
                { tag: "huarong", kind: "huarong", page: MiniGameCatalog.Huarong,
                  address: "qrc:/qt/qml/Kivora/MiniGames/HuarongPage.qml" },
                { tag: "a logic puzzle", kind: "nonogram", page: MiniGameCatalog.Logic,
                  address: "qrc:/qt/qml/Kivora/LogicGames/LogicGamePage.qml" },
                { tag: "an unknown kind", kind: "nosuchgame", page: MiniGameCatalog.None, address: "" }
            ]
        }

        function test_eachKindOpensItsPage(data) {
            compare(MiniGameCatalog.pageOf(data.kind), data.page)
            const area = createTemporaryObject(areaComponent, root)
            verify(area)
            compare(area.pageFor(data.kind), data.address)
        }
    }
}
