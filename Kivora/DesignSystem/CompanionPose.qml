pragma Singleton
import QtQuick

// The mascot's poses; each value is the pose's column in the "LearningCompanions" sheet.
QtObject {
    readonly property int standing: 0
    readonly property int hiking: 1
    readonly property int cheering: 2
    readonly property var allCases: [standing, hiking, cheering]
}
