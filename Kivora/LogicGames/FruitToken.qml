import QtQuick

// One fruit's picture (0 apple, 1 pear, 2 grapes, 3 cherries, 4 lemon, 5 peach), fitted
// into the item, hidden from assistive technologies.
Image {
    property int fruit: 0

    readonly property var pictures: ["CodeApple", "CodePear", "CodeGrapes", "CodeCherries", "CodeLemon", "CodePeach"]

    source: fruit >= 0 && fruit < pictures.length ? "images/" + pictures[fruit] + ".svg" : ""
    sourceSize: Qt.size(Math.max(1, width) * 2, Math.max(1, height) * 2)
    fillMode: Image.PreserveAspectFit
    smooth: true
    Accessible.ignored: true
}
