/*
 * A plain QWidget with a fixed object name, by which findChild and style sheets can select it.
 */
#include "checking/NoticeWindow.h"

namespace quorvel {

NoticeWindow::NoticeWindow(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("AdvAlertWindow1"));
}

void NoticeWindow::AddNotice(const QString&) {}

int NoticeWindow::noticeCount() const { return 0; }

} // namespace quorvel
