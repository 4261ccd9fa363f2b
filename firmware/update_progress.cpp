/*
 * Sending events replace the log's last line with "<percent>%" and repaint; ends change nothing.
 */
#include "update_progress.h"

#include <string>

namespace servoprog {

void showInLog(const UpdateProgress& event, MessageLog& log) {
    if (event.phase != UpdateProgress::Phase::Sending) return;
    log.deleteLast();
    log.append(std::to_string(event.percent) + "%");
    log.repaint();
}

}  // namespace servoprog
