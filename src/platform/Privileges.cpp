/*
 * Compares the effective user id, not the real one, with 0.
 */
#include "platform/Privileges.h"

#include <QtGlobal>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace quorvel {

bool runningAsSuperUser()
{
#ifdef Q_OS_UNIX
    return geteuid() == 0;
#else
    return false;
#endif
}

} // namespace quorvel
