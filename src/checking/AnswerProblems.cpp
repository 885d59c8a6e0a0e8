/*
 * Words the reason why an answer could not be read; for times, the first of three that fails
 * parseServiceTime decides the text.
 */
#include "checking/AnswerProblems.h"

#include "checking/LocalTime.h"

namespace quorvel {

namespace {

QString timeProblem(const QString& time, const QString& missing, const QString& unreadable)
{
    if (time.isEmpty())
        return missing;
    if (!parseServiceTime(time))
        return unreadable;
    return {};
}

} // namespace

QString notXmlProblem(const QString& readerError)
{
    return QStringLiteral("it is not XML that can be read (") + readerError + QLatin1Char(')');
}

QString itemTimeProblem(const QString& startedTime, const QString& endTime, const QString& timestamp)
{
    // All three texts are worked out before the loop starts, and the order of the list is the
    // priority: a missing Timestamp is told even when the start time is bad too.
    for (const QString& problem :
         {timeProblem(timestamp, QStringLiteral("it has no Timestamp"), QStringLiteral("its Timestamp is malformed")),
          timeProblem(startedTime, QStringLiteral("an item has no start time"),
                      QStringLiteral("an item's start time is malformed")),
          timeProblem(endTime, QStringLiteral("an item has no end time"),
                      QStringLiteral("an item's end time is malformed"))}) {
        if (!problem.isEmpty())
            return problem;
    }
    // Reached when each of the three times parses on its own, so the caller still gets a text that
    // is not empty.
    return QStringLiteral("an item's times cannot be read");
}

} // namespace quorvel
