#pragma once

#include "KivoraCore/Foundation/JsonCoding.h"

#include <QString>

#include <array>

namespace kivora {

/// The wire format of an AI service; the raw value is shown to parents and stored.
enum class ProviderFormat { chat, messages };

constexpr auto jsonRawValues(ProviderFormat)
{
    return Json::rawValues<ProviderFormat>({{ProviderFormat::chat, "Chat Completions"},
                                            {ProviderFormat::messages, "Anthropic Messages"}});
}

inline constexpr std::array<ProviderFormat, 2> allProviderFormats{ProviderFormat::chat, ProviderFormat::messages};

/// The starting points of a new connection, in the order the parents' menu lists them.
enum class ProviderPreset { openAI, deepSeek, anthropic, custom };

inline constexpr std::array<ProviderPreset, 4> allProviderPresets{ProviderPreset::openAI, ProviderPreset::deepSeek,
                                                                  ProviderPreset::anthropic, ProviderPreset::custom};

QString rawValue(ProviderFormat format);
/// The menu title of the preset and the first name of a connection made from it.
QString rawValue(ProviderPreset preset);

/// The hosts of the official services the presets point at.
namespace OfficialHost {
inline constexpr const char *openAI = "api.openai.com";
inline constexpr const char *deepSeek = "api.deepseek.com";
inline constexpr const char *anthropic = "api.anthropic.com";
} // namespace OfficialHost

} // namespace kivora
