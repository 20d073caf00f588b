/*
 * Keeps one global pointer per service, handed back exactly as last set, so callers must expect
 * null before installation or after uninstalling.
 */
#include "IStage/ISReadingServices.h"

namespace IStage {
namespace {
ISReadingServices* gReading = nullptr;
ISPlayerArchive* gArchive = nullptr;
}  // namespace

void ISSetReadingServices(ISReadingServices* services) { gReading = services; }
ISReadingServices* ISGetReadingServices() { return gReading; }
void ISSetPlayerArchive(ISPlayerArchive* archive) { gArchive = archive; }
ISPlayerArchive* ISGetPlayerArchive() { return gArchive; }

}  // namespace IStage
