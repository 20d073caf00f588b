// The physics page (Meadow2) and its drag toy.
#include "BookDemo.h"

namespace bookdemo {

void BuildToy(Book&) {}

}  // namespace bookdemo
