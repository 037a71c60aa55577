#pragma once
// Interface identifiers of the Windows Runtime, portable: the ones of generic interface instances
// are computed from their type signature (SHA-1 name-based), so they can be checked anywhere.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace quorvel {

// The four fields of a GUID in the order and widths of the system's structure.
struct Guid {
  uint32_t data1;
  uint16_t data2, data3;
  std::array<uint8_t, 8> data4;
  bool operator==(const Guid&) const = default;
};

std::array<uint8_t, 20> sha1(std::string_view bytes);

// Lower-case "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx", and the braced form a signature uses.
std::string guidText(const Guid& guid);
std::string bracedGuid(const Guid& guid);

// The identifier of a generic interface instance from its signature, e.g.
// "pinterface({bbe1fa4c-b0e3-4583-baef-1f1b2e483e56};string)".
Guid parameterizedIid(std::string_view signature);

}  // namespace quorvel
