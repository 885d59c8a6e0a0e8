#pragma once

#include <QString>

namespace quorvel {

// Why a search answer could not be read, in plain words for the user. Each
// text completes "The answer could not be read: ".

// The reader refused the text; readerError says why.
QString notXmlProblem(const QString& readerError);
inline const QString kEmptyAnswerProblem = QStringLiteral("it holds nothing");
inline const QString kTooFewPartsProblem = QStringLiteral("it has fewer than five parts");

// Which of an item's times, or the answer's Timestamp, cannot be read.
QString itemTimeProblem(const QString& startedTime, const QString& endTime, const QString& timestamp);

} // namespace quorvel
