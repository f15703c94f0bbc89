/*
 * Holds two process-wide callbacks, the error reporter and the picture importer, each replaced
 * whole by its setter.
 */
#include "store/error_reporter.h"

#include "store/picture_import.h"

namespace tv::store {
namespace {
// A function-local static is built at the first call, so a setter also works during static
// initialisation.
ErrorReporter& reporter() {
  static ErrorReporter r;
  return r;
}
PictureImporter& importer() {
  static PictureImporter i;
  return i;
}
}  // namespace

void setErrorReporter(ErrorReporter r) { reporter() = std::move(r); }
int reportError(uint16_t errorCode, uint8_t options) { return reporter() ? reporter()(errorCode, options) : 1; }

void setPictureImporter(PictureImporter i) { importer() = std::move(i); }
const PictureImporter& pictureImporter() { return importer(); }

}  // namespace tv::store
