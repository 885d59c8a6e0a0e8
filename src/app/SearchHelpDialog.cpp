/*
 * Builds a window with a read-only table of keyword syntax above a closing foot. The texts live in
 * constant arrays, and helpTable turns them cell by cell into table items, so a change of wording
 * touches the arrays alone. The constructor has buildControls lay out the table and the foot and
 * applies the skin last, when both exist. The window keeps no state of its own.
 */
#include "app/SearchHelpDialog.h"

#include "ui/ClosingFoot.h"
#include "ui/EditionSkin.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <array>

namespace quorvel {

namespace {
constexpr int kClientWidth = 615;
constexpr int kClientHeight = 440;

// 150 + 140 + 135 is 425 of the window's 615 pixels, so the fourth column, which has no entry
// here, starts with somewhat under 190.
constexpr std::array<int, 3> kColumnWidths = {150, 140, 135};

using HelpRow = std::array<const char*, 4>;

const std::array<const char*, 4> kHeader = {"Modifier", "What it does", "Example of use", "The search will return"};
// The 7 has to follow the number of rows: a row too many does not compile, and one too few leaves
// null pointers, which show as an empty row.
const std::array<HelpRow, 7> kRows = {{
    {"Space between words", "All keywords must match (AND)", "ipod nano", "Items with both words ipod and nano"},
    {"Comma between words, no parentheses", "All keywords must match (AND)", "ipod,nano",
     "Items with both words ipod and nano"},
    {"Comma between words in parentheses", "Any keyword may match (OR)", "(ipod,nano)",
     "Items with either word, ipod or nano"},
    {"Words in double quotation marks", "Exact sequence of words", "\"ipod nano\"",
     "Items with the exact phrase ipod nano"},
    {"Minus before a word", "The word must not be present", "ipod -shuffle", "Items with ipod but not shuffle"},
    {"Minus before words in parentheses", "None of the words may be present", "ipod -(cover, accessory,shuffle)",
     "Items with ipod but none of cover, accessory, shuffle"},
    {"Asterisk", "Stands for one or more characters", "ipod*", "Items starting with the word ipod"},
}};

QTableWidget* helpTable(QWidget* parent)
{
    auto* table = new QTableWidget(int(kRows.size()), int(kHeader.size()), parent);
    table->setObjectName(QStringLiteral("sgSearchHelp"));
    table->setAccessibleName(QStringLiteral("Search syntax"));
    for (int column = 0; column < int(kHeader.size()); ++column)
        table->setHorizontalHeaderItem(column, new QTableWidgetItem(QString::fromUtf8(kHeader.at(column))));
    for (int row = 0; row < int(kRows.size()); ++row) {
        for (int column = 0; column < int(kHeader.size()); ++column) {
            auto* cell = new QTableWidgetItem(QString::fromUtf8(kRows.at(row).at(column)));
            // Enabled and selectable but not editable, so a reader can move through the cells and
            // none can be typed over.
            cell->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            table->setItem(row, column, cell);
        }
    }
    table->verticalHeader()->hide();
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setWordWrap(true);
    // The last column, the widest header, takes what the others leave.
    for (int column = 0; column < int(kColumnWidths.size()); ++column)
        table->setColumnWidth(column, kColumnWidths.at(column));
    table->horizontalHeader()->setStretchLastSection(true);
    // Although hidden, the vertical header still sets the row heights: with wrapped texts a row
    // grows to its tallest cell, also after a column is made narrower.
    table->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Light blue whatever the desktop's palette, so the texts are dark too.
    table->setStyleSheet(
        QStringLiteral("QTableWidget { background: #E6F0FA; color: black; gridline-color: #9DB9D5; }"
                       "QHeaderView::section { background: #B8D8EF; color: black; font-weight: bold; }"));
    return table;
}
} // namespace

SearchHelpDialog::SearchHelpDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TForm8"));
    buildControls();
    skinSearchHelpDialog(this);
}

void SearchHelpDialog::buildControls()
{
    setWindowTitle(QStringLiteral("Search help"));
    resize(kClientWidth, kClientHeight);

    const ClosingFoot foot = makeClosingFoot(this);
    foot.close->setDefault(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(helpTable(this), 1);
    layout->addLayout(foot.layout);
}

} // namespace quorvel
