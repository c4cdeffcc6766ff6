// The stand-ins for the PC's BIOS data and the DOS version, read from the settings
// DOSTEN_BIOS and DOSTEN_DOS_VERSION. The console and the utilities share this one reading.
#pragma once

namespace dosten::platform {

// TODO(utilities): BiosData, DosVersion, their parsers and defaults.

}  // namespace dosten::platform
