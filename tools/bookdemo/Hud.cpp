// The HUD pages and their scripts, the table of contents, the resume prompt, the reward and badge popups.
#include "BookDemo.h"

namespace bookdemo {

void BuildHud(Book&) {}

}  // namespace bookdemo
