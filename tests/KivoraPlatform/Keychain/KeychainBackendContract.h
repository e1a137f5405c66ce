#pragma once

#include "KivoraPlatform/Keychain/KeychainBackend.h"

#include <QObject>
#include <QUuid>

#include <memory>

namespace kivora::test {

/// The behaviour every keychain backend shares. A test class per backend derives from
/// this one and says how to make its backend; QtTest then runs these slots for each.
class KeychainBackendContract : public QObject {
    Q_OBJECT

protected:
    virtual std::shared_ptr<KeychainBackend> makeBackend() = 0;

    KeychainBackend &backend() { return *m_backend; }
    /// A service of this test function alone, so tests sharing one keyring stay apart.
    const QString &service() const { return m_service; }

protected slots:
    void init();
    void cleanup();

private slots:
    void missingItemIsNotFoundEverywhere();
    void addLoadUpdateRemove();
    void valuesKeepEveryByte_data();
    void valuesKeepEveryByte();
    void accountNamesKeepEveryCharacter_data();
    void accountNamesKeepEveryCharacter();
    void accountsKeepTheOrderOfFirstAdding();
    void servicesAreSeparate();

private:
    std::shared_ptr<KeychainBackend> m_backend;
    QString m_service;
};

} // namespace kivora::test
