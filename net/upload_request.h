#pragma once
// The image upload's request and answer, without the network.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

// A boundary made anew for every upload: a fixed prefix and 16 upper-case hex digits, 8 for each
// of two random numbers.
std::string uploadBoundary(uint32_t r1, uint32_t r2);
// The one-part multipart/form-data body around the PNG bytes, byte for byte.
std::vector<uint8_t> uploadBody(std::string_view png, const std::string& boundary);
// The extra request header lines: the host with its port (80 for the service), then the content
// type with the boundary.
std::string uploadHeaders(const std::string& host, int port, const std::string& boundary);

// The stored image's address from the service's answer: only a 200 whose body holds
// "status":"success" (exactly so) gives one, and only an http or https address counts.
// Empty otherwise.
std::u16string uploadedAddress(int status, std::u16string_view body);

// The progress bar's vertical place on the primary screen (top and bottom), 30 pixels high at
// the screen's bottom, or just above a taskbar that lies along the bottom edge.
struct BarPlace {
  int top, bottom;
};
BarPlace progressBarPlace(int screenWidth, int screenHeight, bool taskbarFound, int taskbarTop,
                          int taskbarRight, int taskbarHeight);

}  // namespace quorvel
