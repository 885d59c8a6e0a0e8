#pragma once

#include <QString>
#include <functional>

namespace quorvel {

// The points of the start-up provisioning after which a crash must still leave
// a whole database behind. A hook sees each one as it is passed.
enum class ProvisionStep {
    TemplateWritten, // "DB.mdb" was missing and now holds the empty template
    LeftoverRemoved, // a "DB_TMP.mdb" of an interrupted start is gone
    SourceDetached, // the database stands alone: journal folded in, no -wal/-shm
    CopyWritten, // the compacted copy is written, not yet flushed
    CopySynced, // the compacted copy is flushed to the disk
    Replaced, // the copy has taken the database's name
};

using ProvisionHook = std::function<void(ProvisionStep)>;

// A short name of the step ("copy-written"), for the log.
QString provisionStepName(ProvisionStep step);

} // namespace quorvel
