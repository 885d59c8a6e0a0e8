#pragma once

#include "base/Logging.h"

namespace quorvel {

// Logs "Enter <name>" now and "Leave <name>" when the scope ends.
class LogScope
{
public:
    LogScope(LogCategory category, const char* name);
    ~LogScope();
    LogScope(const LogScope&) = delete;
    LogScope& operator=(const LogScope&) = delete;

private:
    LogCategory m_category;
    const char* m_name;
};

} // namespace quorvel

// A LogScope named after the enclosing function.
#define QUORVEL_LOG_SCOPE(category) ::quorvel::LogScope quorvelLogScope_(category, Q_FUNC_INFO)
