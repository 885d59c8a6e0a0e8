/*
 * Shows a NoticeSettings in widgets, reads it back from them and tries out forwarding. The
 * constructor builds and connects the widgets, then fills them through setSettings; from there
 * updateEnabled works out from the widgets alone what can be used. sendTest hands the values on
 * screen to the dialog's own Forwarder, whose signals come back through tellTestResult into the
 * result label. accept saves the settings, emits them and closes the dialog.
 */
#include "notices/NotificationsDialog.h"

#include "notices/ForwardDocument.h"
#include "notices/Forwarder.h"
#include "results/ResultsText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace quorvel {

NotificationsDialog::NotificationsDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("dlgNotifications"));
    setWindowTitle(QStringLiteral("Notifications"));

    auto* notice = new QGroupBox(QStringLiteral("New items"));
    m_rich = new QCheckBox(QStringLiteral("&Show the first items in the notice (picture, title, price)"));
    m_rich->setObjectName(QStringLiteral("cbRichNotice"));
    m_target = new QComboBox;
    m_target->setObjectName(QStringLiteral("cbNoticeTarget"));
    // The index is cast to and from NoticeTarget in setSettings() and settings(), so these entries
    // must keep the order of that enum.
    m_target->addItems({QStringLiteral("The program's notice window"), QStringLiteral("The desktop's notifications"),
                        QStringLiteral("Both")});
    auto* noticeForm = new QFormLayout(notice);
    noticeForm->addRow(m_rich);
    // addRow makes the caption the buddy of the combo box, so its shortcut works at once. The
    // captions placed in plain rows further down need setBuddy for the same effect.
    noticeForm->addRow(QStringLiteral("&Tell through:"), m_target);

    auto* quiet = new QGroupBox(QStringLiteral("Quiet hours"));
    m_quiet = new QCheckBox(QStringLiteral("&No sounds or pop-ups from"));
    m_quiet->setObjectName(QStringLiteral("cbQuietHours"));
    m_quietFrom = new QTimeEdit;
    m_quietFrom->setObjectName(QStringLiteral("teQuietFrom"));
    m_quietFrom->setDisplayFormat(QStringLiteral("HH:mm"));
    m_quietTo = new QTimeEdit;
    m_quietTo->setObjectName(QStringLiteral("teQuietTo"));
    m_quietTo->setDisplayFormat(QStringLiteral("HH:mm"));
    auto* quietRow = new QHBoxLayout;
    quietRow->addWidget(m_quiet);
    quietRow->addWidget(m_quietFrom);
    quietRow->addWidget(new QLabel(QStringLiteral("to")));
    quietRow->addWidget(m_quietTo);
    quietRow->addStretch(1);
    auto* quietNote = new QLabel(QStringLiteral("What arrives meanwhile is told in one summary afterwards. "
                                                "Forwarding goes on during quiet hours."));
    quietNote->setWordWrap(true);
    auto* quietBox = new QVBoxLayout(quiet);
    quietBox->addLayout(quietRow);
    quietBox->addWidget(quietNote);

    auto* forward = new QGroupBox(QStringLiteral("Forward new items"));
    m_toAddress = new QCheckBox(QStringLiteral("To a &web address (HTTP POST):"));
    m_toAddress->setObjectName(QStringLiteral("cbForwardToAddress"));
    m_address = new QLineEdit;
    m_address->setObjectName(QStringLiteral("edForwardAddress"));
    m_address->setToolTip(QStringLiteral("Kept readable by you only; never written to the log."));
    m_format = new QComboBox;
    m_format->setObjectName(QStringLiteral("cbForwardFormat"));
    // In the order of ForwardFormat.
    m_format->addItems({QStringLiteral("JSON document"), QStringLiteral("ntfy"), QStringLiteral("Gotify"),
                        QStringLiteral("Slack or Mattermost webhook"), QStringLiteral("Discord webhook")});
    auto* formatRow = new QHBoxLayout;
    auto* formatCaption = new QLabel(QStringLiteral("Ser&vice:"));
    formatCaption->setBuddy(m_format);
    formatRow->addWidget(formatCaption);
    formatRow->addWidget(m_format);
    formatRow->addStretch(1);
    m_toCommand = new QCheckBox(QStringLiteral("To a &command (JSON on its standard input):"));
    m_toCommand->setObjectName(QStringLiteral("cbForwardToCommand"));
    m_command = new QLineEdit;
    m_command->setObjectName(QStringLiteral("edForwardCommand"));
    m_command->setPlaceholderText(QStringLiteral("/usr/local/bin/tell-me --json"));
    m_command->setToolTip(QStringLiteral("Run directly, without a shell: a program and its arguments."));
    m_timeLimit = new QSpinBox;
    m_timeLimit->setObjectName(QStringLiteral("seForwardTimeLimit"));
    // The spin box pulls a value outside its range to the nearest end: a stored limit of 300 is
    // shown as 120, and settings() then returns 120.
    m_timeLimit->setRange(1, 120);
    m_timeLimit->setSuffix(QStringLiteral(" s"));
    m_test = new QPushButton(QStringLiteral("Send a t&est"));
    m_test->setObjectName(QStringLiteral("btnSendTest"));
    m_testResult = new QLabel;
    m_testResult->setObjectName(QStringLiteral("lbTestResult"));
    m_testResult->setWordWrap(true);
    // Failure reasons are put into this label as they come. Plain text keeps anything in them that
    // looks like a tag literal, and keeps the line breaks between the results.
    m_testResult->setTextFormat(Qt::PlainText);
    auto* limitRow = new QHBoxLayout;
    auto* limitCaption = new QLabel(QStringLiteral("Time &limit:"));
    limitCaption->setBuddy(m_timeLimit);
    limitRow->addWidget(limitCaption);
    limitRow->addWidget(m_timeLimit);
    limitRow->addStretch(1);
    limitRow->addWidget(m_test);
    auto* forwardBox = new QVBoxLayout(forward);
    forwardBox->addWidget(m_toAddress);
    forwardBox->addWidget(m_address);
    forwardBox->addLayout(formatRow);
    forwardBox->addWidget(m_toCommand);
    forwardBox->addWidget(m_command);
    forwardBox->addLayout(limitRow);
    forwardBox->addWidget(m_testResult);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->setObjectName(QStringLiteral("bbNotifications"));
    // OK goes to the override below, which saves; Cancel goes straight to QDialog::reject, so the
    // edits are dropped.
    connect(buttons, &QDialogButtonBox::accepted, this, &NotificationsDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // The group boxes are made without a parent. Adding them to this layout makes them children of
    // the dialog, which then deletes them.
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(notice);
    layout->addWidget(quiet);
    layout->addWidget(forward);
    layout->addWidget(buttons);

    // Used for tests only, so the answers arriving here belong to the test button and not to the
    // forwarding of real items.
    m_testForwarder = new Forwarder(this);
    // The target in both signals is compared with the names "address" and "command" that sendTest
    // enters; a different word would leave the line at "sending...".
    connect(m_testForwarder, &Forwarder::delivered, this,
            [this](const QString& target) { tellTestResult(target, QStringLiteral("reached")); });
    connect(m_testForwarder, &Forwarder::failed, this, [this](const QString& target, const QString& reason) {
        tellTestResult(target, QStringLiteral("not reached: ") + reason);
    });
    // The example address in the empty field depends on the chosen service, so a change of service
    // must refresh it.
    connect(m_format, &QComboBox::currentIndexChanged, this, &NotificationsDialog::updateEnabled);
    connect(m_test, &QPushButton::clicked, this, &NotificationsDialog::sendTest);
    // These boxes switch other controls on and off. m_rich is left out because nothing depends on
    // it.
    for (QCheckBox* box : {m_quiet, m_toAddress, m_toCommand})
        connect(box, &QCheckBox::toggled, this, &NotificationsDialog::updateEnabled);
    // Typing matters as well as ticking, since the test button needs a target that is not blank.
    connect(m_address, &QLineEdit::textChanged, this, &NotificationsDialog::updateEnabled);
    connect(m_command, &QLineEdit::textChanged, this, &NotificationsDialog::updateEnabled);
    // Has to come after all widgets exist, because setSettings and updateEnabled use them without
    // null checks.
    setSettings(NoticeSettings{});
}

// The setters may run updateEnabled through the signals while only some of the controls are
// filled. The call at the end is still needed: a control given the value it already has sends no
// signal, so a box that stays unticked would leave its fields enabled.
void NotificationsDialog::setSettings(const NoticeSettings& settings)
{
    m_rich->setChecked(settings.richNotice);
    m_target->setCurrentIndex(static_cast<int>(settings.target));
    m_quiet->setChecked(settings.quietHours);
    m_quietFrom->setTime(settings.quietFrom);
    m_quietTo->setTime(settings.quietTo);
    m_toAddress->setChecked(settings.forwardToAddress);
    m_address->setText(settings.forwardAddress);
    m_format->setCurrentIndex(static_cast<int>(settings.forwardFormat));
    m_toCommand->setChecked(settings.forwardToCommand);
    m_command->setText(settings.forwardCommand);
    m_timeLimit->setValue(settings.forwardTimeLimitSeconds);
    // The text shown belongs to a test of the settings just replaced.
    m_testResult->clear();
    updateEnabled();
}

// The counterpart of setSettings. Fields that are switched off are read too, so an address
// survives while its box is unticked. Address and command are trimmed, so one made only of blanks
// comes back empty.
NoticeSettings NotificationsDialog::settings() const
{
    NoticeSettings settings;
    settings.richNotice = m_rich->isChecked();
    settings.target = static_cast<NoticeTarget>(m_target->currentIndex());
    settings.quietHours = m_quiet->isChecked();
    settings.quietFrom = m_quietFrom->time();
    settings.quietTo = m_quietTo->time();
    settings.forwardToAddress = m_toAddress->isChecked();
    settings.forwardAddress = m_address->text().trimmed();
    settings.forwardFormat = static_cast<ForwardFormat>(m_format->currentIndex());
    settings.forwardToCommand = m_toCommand->isChecked();
    settings.forwardCommand = m_command->text().trimmed();
    settings.forwardTimeLimitSeconds = m_timeLimit->value();
    return settings;
}

// Sets every dependent state afresh from the current values, so it can be called at any time and
// in any order.
void NotificationsDialog::updateEnabled()
{
    m_quietFrom->setEnabled(m_quiet->isChecked());
    m_quietTo->setEnabled(m_quiet->isChecked());
    m_address->setEnabled(m_toAddress->isChecked());
    m_format->setEnabled(m_toAddress->isChecked());
    // Where each service's addresses look like this.
    static const QStringList kExamples{
        QStringLiteral("https://example.com/new-items-hook"), QStringLiteral("https://ntfy.sh/my-topic"),
        QStringLiteral("https://gotify.example.com/message?token=..."),
        QStringLiteral("https://hooks.slack.com/services/..."), QStringLiteral("https://discord.com/api/webhooks/...")};
    // The examples must follow the order of the entries in m_format. value() gives an empty string
    // when no entry is selected and the index is -1.
    m_address->setPlaceholderText(kExamples.value(m_format->currentIndex()));
    m_command->setEnabled(m_toCommand->isChecked());
    // One ticked and filled target is enough for a test: with the address box ticked but its field
    // blank, a ticked command still enables the button. The trimming matches settings(), so blanks
    // do not count as filled.
    const bool addressReady = m_toAddress->isChecked() && !m_address->text().trimmed().isEmpty();
    const bool commandReady = m_toCommand->isChecked() && !m_command->text().trimmed().isEmpty();
    m_test->setEnabled(addressReady || commandReady);
}

// Reads the controls, not the stored settings, so a target can be tried before OK; nothing is
// saved here.
void NotificationsDialog::sendTest()
{
    const NoticeSettings current = settings();
    // The lines are entered before forward() is called, because tellTestResult can only change a
    // line that is already in the list.
    m_testResults.clear();
    if (current.forwardToAddress)
        m_testResults.append({QStringLiteral("address"), QStringLiteral("sending...")});
    if (current.forwardToCommand)
        m_testResults.append({QStringLiteral("command"), QStringLiteral("sending...")});
    // An empty target matches no line, so this call only shows the "sending..." lines.
    tellTestResult({}, {});
    m_testForwarder->forward(testItems(), itemLink, current);
}

// Puts the result into the line of its target and writes the whole label again. When the address
// answers first, the label reads "The web address: reached." above "The command: sending...". The
// full stop is added only where the word does not end in one, and a target not in the list changes
// nothing.
void NotificationsDialog::tellTestResult(const QString& target, const QString& result)
{
    QStringList lines;
    // Taken by reference so that the new word stays in m_testResults for the next call; with a
    // copy, the second answer would bring the first line back to "sending...".
    for (auto& [name, word] : m_testResults) {
        if (name == target)
            word = result;
        const QString caption = name == QLatin1String("address") ? QStringLiteral("The web address")
                                                                 : QStringLiteral("The command");
        lines << caption + QStringLiteral(": ") + word
                     + (word.endsWith(QLatin1Char('.')) ? QString() : QStringLiteral("."));
    }
    m_testResult->setText(lines.join(QLatin1Char('\n')));
}

void NotificationsDialog::accept()
{
    const NoticeSettings chosen = settings();
    // A failed save is reported but does not keep the dialog open: the chosen settings are still
    // emitted and the dialog closes as after a successful one.
    if (!chosen.save()) {
        QMessageBox::warning(this, windowTitle(),
                             QStringLiteral("The web address could not be stored. Your other choices are kept."));
    }
    emit settingsSaved(chosen);
    // The qualified name matters: a plain accept() would call this override again without end.
    QDialog::accept();
}

} // namespace quorvel
