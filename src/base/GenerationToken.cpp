#include "base/GenerationToken.h"

#include <QRandomGenerator>

namespace quorvel {

QString generationToken()
{
    // Seeded afresh from the system's entropy on every call; safe on any thread.
    QRandomGenerator random(QRandomGenerator::system()->generate());
    QString token;
    token.reserve(12);
    for (int i = 0; i < 12; ++i) {
        if (random.bounded(2) == 0)
            token += QChar(u'A' + random.bounded(26));
        else
            token += QChar(u'0' + random.bounded(10));
    }
    return token;
}

} // namespace quorvel
