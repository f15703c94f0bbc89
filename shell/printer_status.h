#pragma once
// The printer test of Print Card and Print CardFile.
#include <cstdint>

namespace tv::runtime {
class Runtime;
}

namespace tv::shell {

// `PrinterReady` values.
namespace PrinterReadiness {
constexpr uint8_t kReady = 1;
constexpr uint8_t kNotReady = 2;
}  // namespace PrinterReadiness

// `PrinterStatus`: asks the first printer without waiting or showing
// anything: ready when it is not busy and reports neither a time-out nor an
// I/O error; a printer that is not busy but reports an error is initialised
// once and its new status taken. Sets `PrinterReady` (1 or 2) and
// `PrinterNumber` (always 0) in the shell variables and returns
// `PrinterReady`.
uint8_t PrinterStatus(runtime::Runtime& rt);

}  // namespace tv::shell
