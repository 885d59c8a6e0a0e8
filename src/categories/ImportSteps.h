#pragma once

#include <QDate>
#include <QString>
#include <QtGlobal>

namespace quorvel {

// The seven steps of a category import, by number (1 to 7).
QString importStepTitle(int step);
inline constexpr int kImportStepCount = 7;

enum class StepState { Working, Done, Failed, Completed };

// The elapsed clock: "Time taken - m:ss". Its second is 999 ms and its
// minute 59940 ms, and the minutes wrap after 59.
QString elapsedClockText(qint64 elapsedMs);

// The import's work folder "_tmp": in the program folder when the program
// may write there, else in the data folder (an installed program's folder is
// read-only). Both folders end in a separator; so does the result.
QString importWorkFolder(const QString& programFolder, const QString& dataFolder);

// Files of the work folder.
inline const QString kDownloadFileName = QStringLiteral("tmp.zip");
inline const QString kFeedFileName = QStringLiteral("cats.xml");
inline const QString kStaleFileName = QStringLiteral("temp.zip");

// The date of the last finished run, "dd/MM/yyyy", as "dlcats" in the
// settings store.
void recordCategoryDownload(const QDate& date);
QString lastCategoryDownload();

} // namespace quorvel
