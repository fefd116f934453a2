// Classification of raw registry values into what the settings rules read.
#include "registry_value.h"

#include <string>

#include "utf16.h"

namespace rollimar {

// Sorts a fetched registry value into a StoredRead kind by testing presence, then size, then type,
// so an empty value of a foreign type comes out as Empty rather than OtherType.
StoredRead ClassifyRegistryValue(const std::optional<RegistryValue>& value) {
  if (!value) return {StoredRead::Kind::Missing, {}};
  const std::vector<uint8_t>& data = value->data;
  if (data.empty()) return {StoredRead::Kind::Empty, {}};
  if (value->type != registry_type::kSz && value->type != registry_type::kExpandSz) {
    return {StoredRead::Kind::OtherType, {}};
  }
  std::u16string text;
  text.reserve(data.size() / 2);
  for (std::size_t i = 0; i + 1 < data.size(); i += 2) {
    // The low byte comes first: 0x41 0x00 makes 0x0041, an A.
    const auto unit = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
    if (unit == u'\0') break;
    text.push_back(unit);
  }
  return {StoredRead::Kind::Text, Utf16ToUtf8(text)};
}

}  // namespace rollimar
