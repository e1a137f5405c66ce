#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace kivora {

class UserDefaults;

/// The parents' notice of the folders that openings of the library kept aside
/// ("kept-aside-…" in the library folder): where they are and what the parent can do with
/// files sealed under this computer's key. It stays until the parent dismisses it; the
/// dismissal is kept in the settings by folder name, so a folder kept aside later brings
/// the notice back.
///
/// GUI thread; reads the folder at each call.
class KeptAsideNotice {
public:
    /// The settings key of the dismissed folders' names.
    static inline const QString dismissedKey = QStringLiteral("videoLibrary.dismissedKeptAside");
    static inline const QString folderPrefix = QStringLiteral("kept-aside-");

    KeptAsideNotice(QString libraryFolder, UserDefaults &settings);

    /// The kept-aside folders not dismissed yet, in name order (oldest first).
    QStringList waiting() const;
    /// Empty when no folder waits; else `cause` (what this opening found, when it kept a
    /// folder aside) and the sentence of where they are and what to do.
    QString text(const std::optional<QString> &cause) const;
    /// Records every folder there now as dismissed (and forgets the ones that left).
    void dismiss();

private:
    QStringList folders() const;

    QString m_folder;
    UserDefaults &m_settings;
};

} // namespace kivora
