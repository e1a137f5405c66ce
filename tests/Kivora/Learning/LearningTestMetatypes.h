#pragma once

// Values the learning window's test tables carry, declared once for the whole executable.

#include "KivoraCore/Household/LearningSettings.h"
#include "KivoraCore/Wallet/GiftItem.h"
#include "KivoraCore/Wallet/WalletView.h"
#include "tests/support/StandardMetaTypes.h"

#include <QMetaType>

#include <optional>

Q_DECLARE_METATYPE(std::optional<kivora::LearningSettings>)
Q_DECLARE_METATYPE(std::optional<kivora::WalletView>)
