/*
 * Records a single printer test in the shell variables, so later code can read the outcome without
 * asking the printer again.
 */
#include "shell/printer_status.h"

#include "cards/printing.h"
#include "data/shell_variables.h"
#include "runtime/runtime.h"

namespace tv::shell {

uint8_t PrinterStatus(runtime::Runtime& rt) {
  data::ShellVariablesView v(rt.mainData(), runtime::Runtime::kMainDataBytes);
  const uint8_t ready = cards::printerIsReady(rt) ? PrinterReadiness::kReady : PrinterReadiness::kNotReady;
  v.printerReady() = ready;
  v.printerNumber() = 0;
  return ready;
}

}  // namespace tv::shell
