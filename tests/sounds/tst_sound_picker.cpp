/*
 * Drives the sound picker window against a temporary settings store and records what Preview would
 * play. A fresh store is set up before each test and each data row, and the picker takes its
 * selection from the store when it is created, so tests write settings first and build the Picker
 * afterwards. Choices made in the window are read back through a new store object or a second
 * Picker. The last test needs no window and calls the player functions directly.
 */
#include "TempHome.h"
#include "platform/SettingsStore.h"
#include "sounds/SoundPicker.h"
#include "sounds/SoundPlayer.h"

#include <QComboBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

using namespace quorvel;

namespace {

// The name of the value under keys::kProgram that holds the chosen list index as an integer.
const QString kValue = QStringLiteral("alerts");

// A picker as the program creates it, with Preview's sounds recorded.
struct Picker
{
    Picker() : window(std::make_unique<SoundPicker>())
    {
        // The callback holds this Picker's address, so a Picker must stay where it was built:
        // after a move, names would still go to the old object's list.
        window->setSoundPlayer([this](const QString& name) { played << name; });
    }

    void pressPreview() const
    {
        // The button is found by its object name, so renaming it in the window breaks this helper.
        // The click is handled before mouseClick returns, and callers can look at played at once.
        QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("agbPreview")), Qt::LeftButton);
    }

    std::unique_ptr<SoundPicker> window;
    QStringList played;
};

} // namespace

class TestSoundPicker : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void restoresStoredChoice_data();
    void restoresStoredChoice();
    void choiceSurvivesRestart();
    void creatingDoesNotCreateKey();
    void closeHidesAndKeepsChoice();
    void windowTexts();
    void playingWithoutAudioOutputIsSilent();

private:
    std::unique_ptr<QTemporaryDir> m_settings;
};

void TestSoundPicker::init()
{
    // Assigning the new directory deletes the previous one with its contents, so no stored choice
    // reaches the next test or row. The member keeps the directory alive while the test runs.
    m_settings = std::make_unique<QTemporaryDir>();
    SettingsStore::setLocation(m_settings->path());
}

void TestSoundPicker::restoresStoredChoice_data()
{
    QTest::addColumn<QString>("stored"); // "int:N", "text:..." or "" for nothing
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("text");

    QTest::newRow("nothing stored") << "" << 0 << "Alert";
    QTest::newRow("first") << "int:0" << 0 << "Alert";
    QTest::newRow("crowd") << "int:2" << 2 << "Crowd";
    QTest::newRow("last") << "int:5" << 5 << "Whoopy";
    // Six sounds make 0 to 5 the valid indexes. An integer outside that range leaves the list with
    // no selection, index -1 and empty text, and does not fall back to the first sound.
    QTest::newRow("one past the end") << "int:6" << -1 << "";
    QTest::newRow("negative") << "int:-1" << -1 << "";
    QTest::newRow("large") << "int:2147483647" << -1 << "";
    // A value of the wrong type counts as nothing stored, so the list starts at Alert and not at
    // entry 3.
    QTest::newRow("stored as text") << "text:3" << 0 << "Alert";
}

void TestSoundPicker::restoresStoredChoice()
{
    QFETCH(QString, stored);
    QFETCH(int, index);
    QFETCH(QString, text);

    SettingsStore store;
    // The number starts after the four characters of "int:", so "int:-1" is stored as -1. An empty
    // string matches neither prefix and leaves the store untouched.
    if (stored.startsWith(QLatin1String("int:")))
        store.writeInteger(keys::kProgram, kValue, stored.mid(4).toInt());
    else if (stored.startsWith(QLatin1String("text:")))
        store.writeString(keys::kProgram, kValue, stored.mid(5));

    Picker picker;
    QCOMPARE(picker.window->soundList()->currentIndex(), index);
    QCOMPARE(picker.window->soundList()->currentText(), text);

    picker.pressPreview();
    // No choice plays nothing at all; a choice plays by its display name.
    QCOMPARE(picker.played, text.isEmpty() ? QStringList() : QStringList{text});
}

void TestSoundPicker::choiceSurvivesRestart()
{
    {
        // The inner block destroys this picker before the second one is built, so the choice can
        // only come back through the store.
        Picker picker;
        picker.window->show();
        QComboBox* list = picker.window->soundList();
        list->setFocus();
        // The user steps down twice: Buzzer, then Crowd; each is stored at once.
        QTest::keyClick(list, Qt::Key_Down);
        // Read while the window is still open, which shows that the value is saved on the change
        // itself and not on closing.
        QCOMPARE(SettingsStore().readInteger(keys::kProgram, kValue), std::optional<qint32>(1));
        QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(list->currentText(), QStringLiteral("Crowd"));
        QCOMPARE(SettingsStore().readInteger(keys::kProgram, kValue), std::optional<qint32>(2));
    }

    Picker restarted;
    QCOMPARE(restarted.window->soundList()->currentText(), QStringLiteral("Crowd"));
    restarted.pressPreview();
    QCOMPARE(restarted.played, QStringList{QStringLiteral("Crowd")});
    // Restoring is no choice of the user's: nothing was written back.
    QCOMPARE(SettingsStore().readInteger(keys::kProgram, kValue), std::optional<qint32>(2));
}

void TestSoundPicker::creatingDoesNotCreateKey()
{
    Picker picker;
    // Opening the picker must only read: had it saved its default choice, the program key would
    // now exist.
    QVERIFY(!SettingsStore().keyExists(keys::kProgram));
}

void TestSoundPicker::closeHidesAndKeepsChoice()
{
    // Index 4 is SubDive. It is not the default, so the last check cannot pass merely because the
    // list went back to its first entry.
    SettingsStore().writeInteger(keys::kProgram, kValue, 4);
    Picker picker;
    picker.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(picker.window.get()));

    QTest::mouseClick(picker.window->findChild<QPushButton*>(QStringLiteral("agbClose")), Qt::LeftButton);
    // Close only hides the window. The object lives on, and the same one is shown again below with
    // its selection intact.
    QVERIFY(!picker.window->isVisible());

    picker.window->show();
    QCOMPARE(picker.window->soundList()->currentText(), QStringLiteral("SubDive"));
}

void TestSoundPicker::windowTexts()
{
    Picker picker;
    QCOMPARE(picker.window->windowTitle(), QStringLiteral("Select audio sound"));
    QCOMPARE(picker.window->size(), QSize(323, 168));
    QComboBox* list = picker.window->soundList();
    QVERIFY(!list->isEditable());
    QStringList names;
    for (int i = 0; i < list->count(); ++i)
        names << list->itemText(i);
    // The order matters as much as the names: settings hold only the index, so moving or inserting
    // an entry would turn a stored 2 from Crowd into another sound.
    QCOMPARE(names, (QStringList{"Alert", "Buzzer", "Crowd", "Doorbell", "SubDive", "Whoopy"}));
    for (const char* button : {"agbPreview", "agbClose"})
        QVERIFY2(!picker.window->findChild<QPushButton*>(QLatin1String(button))->styleSheet().isEmpty(), button);
}

void TestSoundPicker::playingWithoutAudioOutputIsSilent()
{
    // The test machine has no audio output: nothing plays, nothing fails.
    for (const QString& name :
         {QStringLiteral("Alert"), QStringLiteral("SubDive"), QStringLiteral("NoSuchSound"), QString()}) {
        // The list covers two existing names, an unknown one and an empty one; all four have to
        // return quietly and leave nothing playing.
        playWaveResource(name);
        QVERIFY(!isWaveSoundPlaying());
    }
    // Stopping with nothing playing must be harmless as well.
    stopWaveSound();
    QVERIFY(!isWaveSoundPlaying());
}

QUORVEL_TEST_GUI_MAIN(TestSoundPicker)
#include "tst_sound_picker.moc"
