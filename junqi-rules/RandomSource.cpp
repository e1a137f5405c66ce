/*
 * Draws uniform integers and UUID bytes from one process-wide random device, and formats the UTC
 * clock. Function-local statics build the device and its mutex on first use, and both random
 * functions hold that mutex while drawing.
 */
#include "junqi-rules/RandomSource.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <random>

namespace kivora::JunqiRules {

namespace {

// std::random_device reads the kernel's generator; one shared device is enough and cheap.
std::random_device &systemRandomDevice()
{
    static std::random_device device;
    return device;
}

std::mutex &systemRandomMutex()
{
    static std::mutex mutex;
    return mutex;
}

} // namespace

// Needs lower <= upper, as the standard distribution does. With equal bounds the result is that
// one value.
int64_t uniformInteger(int64_t lower, int64_t upper)
{
    std::uniform_int_distribution<int64_t> distribution(lower, upper);
    const std::lock_guard lock(systemRandomMutex());
    return distribution(systemRandomDevice());
}

std::string newUuidText()
{
    unsigned char bytes[16];
    {
        // Taken once for all 16 bytes. Calling uniformInteger in here would lock the same
        // non-recursive mutex twice.
        const std::lock_guard lock(systemRandomMutex());
        std::uniform_int_distribution<int> byteDistribution(0, 255);
        for (unsigned char &byte : bytes)
            byte = static_cast<unsigned char>(byteDistribution(systemRandomDevice()));
    }
    // Keeps the low four bits and sets the version digit to 4: 0xAB becomes 0x4B.
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);
    // Fixes the top two bits as 10, so this byte's first digit is 8, 9, A or B: 0xFF becomes 0xBF.
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
    // 32 hex digits, 4 hyphens and the terminating null.
    char text[37];
    std::snprintf(text, sizeof text,
        "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X",
        bytes[0], bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8],
        bytes[9], bytes[10], bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
    return text;
}

std::string isoTimestampNow()
{
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

} // namespace kivora::JunqiRules
