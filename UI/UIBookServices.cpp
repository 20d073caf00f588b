/*
 * Keeps one pointer for each registered service; the setters just store it, the last call wins,
 * and null unregisters.
 */
#include "UI/UIBookServices.h"

namespace UIBook {
namespace {
TextServices* gText = nullptr;
IndicatorRecord* gRecord = nullptr;
}  // namespace

void SetTextServices(TextServices* services) { gText = services; }
TextServices* GetTextServices() { return gText; }
void SetIndicatorRecord(IndicatorRecord* record) { gRecord = record; }
IndicatorRecord* GetIndicatorRecord() { return gRecord; }

}  // namespace UIBook
