// What a raw registry value of the settings section reads as: its type and
// data bytes, classified into the kinds of StoredRead. The Windows store only
// opens the section and fetches the value; the rules live here.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "settings.h"

namespace rollimar {

// The registry's value types, numbered as Windows numbers them (the Windows
// store checks them against its headers).
namespace registry_type {
inline constexpr uint32_t kNone = 0;
inline constexpr uint32_t kSz = 1;
inline constexpr uint32_t kExpandSz = 2;
inline constexpr uint32_t kBinary = 3;
inline constexpr uint32_t kDword = 4;
inline constexpr uint32_t kDwordBigEndian = 5;
inline constexpr uint32_t kLink = 6;
inline constexpr uint32_t kMultiSz = 7;
inline constexpr uint32_t kResourceList = 8;
inline constexpr uint32_t kFullResourceDescriptor = 9;
inline constexpr uint32_t kResourceRequirementsList = 10;
inline constexpr uint32_t kQword = 11;
}  // namespace registry_type

// One value exactly as the registry holds it: any type number, any size.
struct RegistryValue {
  uint32_t type = registry_type::kNone;
  std::vector<uint8_t> data;
};

// No value: Missing. Data of size 0: Empty, whatever the type. REG_SZ and
// REG_EXPAND_SZ (not expanded): Text, the UTF-16LE data up to its first NUL
// (or all of it; a trailing odd byte is no character) in UTF-8. Any other
// type: OtherType.
StoredRead ClassifyRegistryValue(const std::optional<RegistryValue>& value);

}  // namespace rollimar
