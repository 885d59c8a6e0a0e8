#pragma once

namespace quorvel {

// A write transaction on the calling thread's connection, begun with
// BEGIN IMMEDIATE so it never fails half-way for a lock a busy wait would
// have avoided. Rolled back when destroyed uncommitted.
class SqlTransaction
{
public:
    SqlTransaction();
    ~SqlTransaction();
    SqlTransaction(const SqlTransaction&) = delete;
    SqlTransaction& operator=(const SqlTransaction&) = delete;

    bool active() const { return m_active; }
    bool commit();

private:
    bool m_active = false;
};

} // namespace quorvel
