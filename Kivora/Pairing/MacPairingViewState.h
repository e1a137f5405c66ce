#pragma once

#include "KivoraCore/Foundation/Date.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQmlIntegration/qqmlintegration.h>

#include <optional>

namespace kivora {

class MacPairing;

/// The computer's pairing time as the pairing pages show it: abbreviated date, shortened
/// time, Chinese, in the user's time zone now; empty for none.
QString pairingTimeText(const std::optional<Date> &date);

/// What the family pairing page ("家庭配对") shows of the pairing model, row by row, and
/// what its buttons do: copy the device code or the receive code, accept an invitation
/// link, run one sync pass. The page's link text is the page's own; the model's error line
/// is cleared only by "刷新". Keeps no state of the pairing; GUI thread.
class MacPairingViewState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString messageLine READ messageLine NOTIFY changed)
    Q_PROPERTY(bool showsDeviceCode READ showsDeviceCode NOTIFY changed)
    Q_PROPERTY(QString accountCode READ accountCode NOTIFY changed)
    Q_PROPERTY(bool hasFamily READ hasFamily NOTIFY changed)
    Q_PROPERTY(QString familyName READ familyName NOTIFY changed)
    Q_PROPERTY(QString childName READ childName NOTIFY changed)
    Q_PROPERTY(QString macName READ macName NOTIFY changed)
    Q_PROPERTY(QString generationText READ generationText NOTIFY changed)
    Q_PROPERTY(QString receiptText READ receiptText NOTIFY changed)
    Q_PROPERTY(QString installationText READ installationText CONSTANT)
    Q_PROPERTY(QString lastSyncText READ lastSyncText NOTIFY changed)
    Q_PROPERTY(bool showsLinkField READ showsLinkField NOTIFY changed)
    Q_PROPERTY(bool accepting READ accepting NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)

public:
    explicit MacPairingViewState(QObject *parent = nullptr);
    /// A page over `pairing` (the program's for QML).
    MacPairingViewState(MacPairing &pairing, QObject *parent);

    /// The assignment message when there is one, else the status message.
    QString messageLine() const;
    bool showsDeviceCode() const;
    /// Empty hides the receive-code row and its copy button.
    QString accountCode() const;
    /// Family, child, computer, binding generation and receipt rows.
    bool hasFamily() const;
    QString familyName() const;
    QString childName() const;
    QString macName() const;
    /// The binding generation from 1 on; empty hides its row.
    QString generationText() const;
    /// Empty hides the receipt row.
    QString receiptText() const;
    /// The first 8 characters of the installation identifier, a shorter one whole.
    QString installationText() const;
    /// Empty hides the last-sync row.
    QString lastSyncText() const;
    /// The invitation-link field and "接受邀请": not when computer and parent share the account.
    bool showsLinkField() const;
    bool accepting() const;
    /// Empty hides the red line.
    QString error() const;

    /// Puts the device code, unchanged, on the clipboard in place of what was there.
    Q_INVOKABLE void copyDeviceCode() const;
    /// The same with the receive code.
    Q_INVOKABLE void copyAccountCode() const;
    /// "接受邀请": the link text exactly as typed; checking it is the model's.
    Q_INVOKABLE void acceptInvitation(const QString &input);
    /// "刷新": clears the error line, then runs one sync pass at once.
    Q_INVOKABLE void refresh();

signals:
    void changed();

private:
    QPointer<MacPairing> m_pairing;
};

} // namespace kivora
