#pragma once

// Paths of the cloud service's two requests, below its base URL; shared by
// the client and the emulator.
namespace cloudprotocol
{

inline const char *const kTokenPath = "/derez/v1.0/token/get";
inline const char *const kVersionPath = "/derez/v1.0/ota/version/get";

} // namespace cloudprotocol
