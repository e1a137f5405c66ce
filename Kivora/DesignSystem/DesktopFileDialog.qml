import QtQuick
import QtQuick.Dialogs
import Kivora.DesignSystem

// The program's file chooser: the desktop's own where the session has one, otherwise Qt's in
// Chinese. It opens in the person's folder for what is chosen (`startIn`: "videos",
// "pictures" or "documents"), never in the program's working folder. While it shows, the
// program being inactive does not mean the person left (SystemDialogState).
FileDialog {
    id: root

    property string startIn: "documents"

    currentFolder: startIn === "videos" ? DesktopFileChooser.videosFolder
                 : startIn === "pictures" ? DesktopFileChooser.picturesFolder
                 : DesktopFileChooser.documentsFolder
    onVisibleChanged: SystemDialogState.open = visible
}
