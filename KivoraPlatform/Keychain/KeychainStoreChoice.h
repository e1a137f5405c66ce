#pragma once

#include <QString>

namespace kivora {

class SecretServiceKeychainBackend;

/// Which store holds this user's keychain items: chosen once and remembered in the small
/// marker file "keychain-store" of the keychain root, so that later starts use the same store.
/// The keychain root lies beside the data root, never in it: the data folder is copied to
/// and replaced by another computer's when a family moves its data, and keys stay behind.
/// Earlier versions kept the marker and the file store in the data root; the first
/// resolve moves them out (the folder first, the marker last, so an interrupted move is
/// finished by the next start and nothing is left behind or chosen anew).
///
/// Without the marker the keys of an earlier start would be looked for in whichever store
/// answers today: a keyring that is not up yet (no bus address at login, a timeout) would
/// send the program to an empty file store, and an empty store answers "not found", which
/// makes new keys. With it, an unreachable store stays an error of that store.
class KeychainStoreChoice {
public:
    enum class Store { secretService, file };

    struct Outcome {
        int status = 0; ///< a KeychainStatus; `store` counts only when it is success
        Store store = Store::file;
    };

    static constexpr const char *markerName = "keychain-store";
    static constexpr const char *fileStoreFolderName = "Keychain";

    /// `dataRoot` names the keyring's record of the choice and is where earlier versions kept
    /// the marker and the file store; `keychainRoot` is where they are kept now.
    KeychainStoreChoice(const QString &dataRoot, const QString &keychainRoot);

    /// The remembered store; on first use the file store when its folder already exists
    /// (an earlier start used it), else the Secret Service when the session offers one,
    /// else the file store, remembered before it is returned. A marker that cannot be read
    /// or written answers `ioError`, one this program did not write `internalComponent`.
    /// The choice of the Secret Service is recorded in the keyring too, and a marker that
    /// names the file store while the keyring holds that record is refused: the keyring
    /// stays the store (a planted file store never signs anything).
    Outcome resolve() const;
    /// The same, reaching the keyring through `keyring` (the backend that is to hold the
    /// items when the keyring is the store, so its session with the keyring serves both).
    Outcome resolve(SecretServiceKeychainBackend &keyring) const;

    QString fileStoreFolder() const;
    QString markerPath() const;

private:
    /// Moves the marker and the file store of an earlier version out of the data root.
    /// Returns a KeychainStatus; `ioError` leaves both where they were.
    int moveOutOfDataRoot() const;
    Outcome remembered() const;
    Store firstChoice() const;
    int remember(Store store) const;

    QString m_dataRoot;
    QString m_keychainRoot;
};

} // namespace kivora
