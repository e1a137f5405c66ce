#pragma once

// The family peer's commands of a child's study-file library, as the parents' phone runs them
// (see FamilyPeer.cpp for the line protocol). Part of the tests, not of the program.

#include "KivoraCore/Files/FileRecipient.h"
#include "KivoraCore/Files/StudyFile.h"

#include <QCoroTask>

#include <QMap>
#include <QNetworkAccessManager>
#include <QString>
#include <QStringList>
#include <QUuid>

namespace kivora {

class FamilyPairing;

namespace test {

/// What the parents' side knows of the children's libraries: each child's recipient (from the
/// last "files-access") and the files it published, by id.
struct PeerFileLibrary {
    QMap<QUuid, FileRecipient> recipients;
    QMap<QUuid, StudyFile> published;
    QNetworkAccessManager network;
};

/// Runs `words` when its first word is a file-library command and answers its line; false
/// when it is none of them. Failures are thrown for the caller to answer.
QCoro::Task<bool> runFileLibraryCommand(FamilyPairing &pairing, PeerFileLibrary &library, QStringList words);

} // namespace test
} // namespace kivora
