#pragma once

#include <QColor>
#include <QPalette>
#include <QString>

class QAbstractButton;
class QMainWindow;
class QWidget;

namespace quorvel {

// The partner edition's look: one routine per window, run once while the
// window is created (after its controls exist, before it is first shown).
// Controls are found by their object names; a control that is not there is
// skipped, so a routine never fails.

// Edition colours.
inline const QColor kEditionGrey = QColor(0xD3, 0xD3, 0xD3); // windows, panels, tabs, menus
inline const QColor kLightGrey = QColor(0xE8, 0xE8, 0xE8); // ends of tab and menu gradients
inline const QColor kDarkGrey = QColor(0xA2, 0xA2, 0xA2); // end of the active tab
inline const QColor kFieldColour = QColor(0xFB, 0xFB, 0xFB); // edit fields and lists

inline const QString kEditionTitle = QStringLiteral("Quorvel Alert");
inline const QString kEditionRights = QStringLiteral("Copyright \u00A9 Quorvel. All rights reserved.");
inline const QString kEditionSupportMail = QStringLiteral("support@quorvelalert.example");

// Pictures the program carries.
inline const QString kBaseBannerPicture = QStringLiteral(":/pictures/banner.png"); // 284 x 49
inline const QString kEditionBannerPicture = QStringLiteral(":/pictures/banner-edition.png"); // 281 x 49
inline const QString kProgramIconPicture = QStringLiteral(":/pictures/quorvel.png");

// The colours every skinned window is drawn with, whatever the desktop's
// own palette: the skin paints fixed light backgrounds, so it gives the
// texts, selections, placeholders, links and disabled states that go with
// them too. Panels and fields then change only their backgrounds.
QPalette editionPalette();

// The edition's button look: two-part gradients for the normal, hot (mouse
// over), down, checked and disabled states, each with its border colour.
QString editionButtonStyleSheet();
void applyEditionButtonLook(QAbstractButton* button);

// Main window. Object names it looks for:
//   buttons        agbDeleteAlert "Delete Alert", agbAddAlert "Add new alert",
//                  agbCheckSelected "Check selected", agbSaveC "Save changes"
//   panels         pnlTop (upper area), pnlAlertList (alert list area),
//                  pnlEditor (alert editor area), pnlButtons (the strip with
//                  "Add new alert" and "Check selected"; it must sit in a
//                  QBoxLayout beside lvAlerts: the skin moves it to the front
//                  of that layout, above the list, 36 pixels high),
//                  pnlResults (lower results area), pnlResultsHeader
//   tab widgets    pcAlertSettings (alert settings) with the page tsCategories,
//                  whose tab is taken out (the page stays, hidden); pcResults
//                  (Table View, Text + Image View)
//   banners        imgBanner (base, hidden), imgEditionBanner (shown; given
//                  kEditionBannerPicture when it holds no picture)
//   fields         edName, edKeywords, edMinPrice, edMaxPrice
//   lists          cbSearchType, cbCountry, cbStartedWithin, cbTimer
//   menu entries   found by caption ('&' ignored): "Fetch Categories",
//                  "Share Tallyhawk" and "Donate" are hidden, "About
//                  Tallyhawk" becomes "About Quorvel Alert"
// It also sets programWide.productTitle and the window caption.
void skinMainWindow(QMainWindow* window);

// Proxy dialog: agbClose, and pnlProxy (the panel holding "Use proxy server").
void skinProxyDialog(QWidget* dialog);

// About box: agbOK, and the labels lbProductName, lbRights, lbSupport, lbLink.
void skinAboutBox(QWidget* dialog);

// "New alert name" dialog: agbOK.
void skinNewAlertDialog(QWidget* dialog);

// Update dialog: agbCheckNow, agbDownload, agbClose, and the status bar
// sbStatus.
void skinUpdatesDialog(QWidget* dialog);

// Recommended links window: the heading label lbHeading.
void skinLinksDialog(QWidget* dialog);

// Search help window: agbClose.
void skinSearchHelpDialog(QWidget* dialog);

// Sound picker: agbPreview, agbClose.
void skinSoundDialog(QWidget* dialog);

} // namespace quorvel
