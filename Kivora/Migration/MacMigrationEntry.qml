import QtQuick
import QtQuick.Layouts
import Kivora.Migration

// The way into a move to another computer from the running program: the landing, tied to
// the shared controller. Choosing a direction starts the job and reopens the program.
MigrationLanding {
    problem: MacMigration.problem
    enabled: !MacMigration.busy && !MacMigration.restarting
    onBegin: (asOldMac) => MacMigration.startBeginTask(asOldMac)
}
