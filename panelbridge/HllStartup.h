#pragma once
// What WinHLLAPIStartup answers: the version text of the release and the check of the version
// the caller asks for.

#include <cstdint>
#include <string>

namespace panelbridge {

// The release number 4.008 as "4.0.8" (4.018 would be "4.0.18").
std::string ReleaseVersionText(double release);

// 0 for versions 1.0 and 1.1 (low byte major, high byte minor); 0xF001 for major 0; 0xF004
// for anything later.
std::uint32_t StartupStatus(std::uint16_t requestedVersion);

} // namespace panelbridge
