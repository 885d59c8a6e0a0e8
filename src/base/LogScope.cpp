/*
 * Brackets a scope with a pair of debug entries; the name is kept as a pointer, so its text must
 * outlive the object.
 */
#include "base/LogScope.h"

namespace quorvel {

LogScope::LogScope(LogCategory category, const char* name) : m_category(category), m_name(name)
{
    qCDebug(m_category()).noquote() << "Enter" << m_name;
}

LogScope::~LogScope()
{
    qCDebug(m_category()).noquote() << "Leave" << m_name;
}

} // namespace quorvel
