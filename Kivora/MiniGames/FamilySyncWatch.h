#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

namespace kivora {

/// Tells the game pages when a family sync pass has finished, so that they read their
/// prize offers again under the rules it may have brought. The program installs its family
/// pairing once at start; a pass has finished when the pairing's `refreshing` property
/// turns false.
class FamilySyncWatch : public QObject {
    Q_OBJECT

public:
    /// Installs the pairing object (not owned); nullptr removes it.
    static void setPairing(QObject *pairing);
    /// Calls `finished` (in the context of `receiver`) after each finished pass.
    static void onPassFinished(QObject *receiver, std::function<void()> finished);

signals:
    void passFinished();

private slots:
    void refreshingChanged();

private:
    static FamilySyncWatch &relay();

    QPointer<QObject> m_pairing;
};

} // namespace kivora
