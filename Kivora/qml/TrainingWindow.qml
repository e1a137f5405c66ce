import QtQuick
import QtQuick.Window

// The main window, id "training": the child's learning window lives in it.
Window {
    id: trainingWindow
    objectName: "training"
    title: "Kivora"
    width: 1120
    height: 780
    minimumWidth: 920
    minimumHeight: 640
    visible: true
}
