import QtQuick
import QtQuick.Dialogs
import Kivora.DesignSystem

// The program's file chooser: the desktop's own where the session has one, otherwise Qt's in
// Chinese. It opens in the person's folder for what is chosen (`startIn`:
// `DesktopFileChooser.Videos`, `Pictures` or `Documents`), never in the program's working
// folder. While it shows, the program being inactive does not mean the person left
// (SystemDialogState). A screen reader hears each of Qt's controls by its name
// (FileChooserReaderNames).
FileDialog {
    id: root

    property int startIn: DesktopFileChooser.Documents

    currentFolder: DesktopFileChooser.folder(startIn)
    onVisibleChanged: {
        SystemDialogState.open = visible
        if (visible)
            FileChooserReaderNames.nameControls(root)
    }
}
