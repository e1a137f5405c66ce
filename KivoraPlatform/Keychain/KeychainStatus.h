#pragma once

/// Result codes of keychain operations. They keep the numbers of the other platform's
/// Keychain Services because the program shows them to people as signed decimals.
namespace kivora::KeychainStatus {

inline constexpr int success = 0;
inline constexpr int itemNotFound = -25300;          ///< no item with this service and account
inline constexpr int duplicateItem = -25299;         ///< add of an item that already exists
inline constexpr int interactionNotAllowed = -25308; ///< the store is locked
inline constexpr int notAvailable = -25291;          ///< the store cannot be reached
inline constexpr int noDefaultKeychain = -25307;     ///< the keyring has no default collection
inline constexpr int parameterError = -50;           ///< a name the store cannot hold
inline constexpr int ioError = -36;                  ///< reading or writing the store failed
inline constexpr int internalComponent = -2070;      ///< the store answered with an unexpected error

} // namespace kivora::KeychainStatus
