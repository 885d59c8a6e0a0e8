/*
 * Gives each provisioning step its fixed short name, in a switch without a default so that a
 * compiler can warn of a step left out.
 */
#include "storage/ProvisionStep.h"

namespace quorvel {

QString provisionStepName(ProvisionStep step)
{
    switch (step) {
    case ProvisionStep::TemplateWritten:
        return QStringLiteral("template-written");
    case ProvisionStep::LeftoverRemoved:
        return QStringLiteral("leftover-removed");
    case ProvisionStep::SourceDetached:
        return QStringLiteral("source-detached");
    case ProvisionStep::CopyWritten:
        return QStringLiteral("copy-written");
    case ProvisionStep::CopySynced:
        return QStringLiteral("copy-synced");
    case ProvisionStep::Replaced:
        return QStringLiteral("replaced");
    }
    // Only a value outside the enumerators gets here.
    return {};
}

} // namespace quorvel
