// Narration, cue files, story texts, the word collection, picture-dictionary entries and the reading levels of the read-aloud pages (Meadow1, River1).
#include "BookDemo.h"

namespace bookdemo {

void BuildReading(Book&) {}

}  // namespace bookdemo
