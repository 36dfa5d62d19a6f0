// The upgrade steps: application-side steps over SDO that take a running drive into its boot
// loader, boot-side steps with the loader's command lines, and the program steps that run the
// boot-side steps in order.
#include <QGridLayout>
#include <QLabel>

#include "app/dialogs.h"
#include "app/form1.h"
#include "app/help.h"
#include "app/layoutkit.h"
#include "app/unitfamily.h"
#include "app/vantor.h"
#include "link/procedure.h"
#include "link/textconv.h"
#include "link/valuehelpers.h"
#include "upgrade/bootversion.h"
#include "upgrade/form3.h"

namespace {
constexpr int kStepReplyMs = 311;
constexpr uint32_t kCommandObject = 0x5300;
// The two command values are decimal, while the object indexes beside them are hexadecimal.
constexpr int kEnterLoader = 6102;
constexpr int kResetUnit = 6103;
constexpr uint32_t kLoaderVersionObject = 0x5018;

const char* const kClassicAdvice = "Click \"SetBusTo500k\" , Upgrade via \"Classic Method\" Only";

// Memory systems whose loader needs no patch before an erase.
const char* const kUnpatchedMemorySystems[] = {"0122BA", "0122BF", "1F01C0"};
// The patch: three byte writes into the loader.
const char* const kBootPatchLines[] = {"::W120F,BA", "::W1210,22", "::W1211,01"};

// Serves as the condition on the help lines below. The first line has none, so it does not depend
// on the unit type.
bool NotZrkOrWpl(const QString& unitType) { return !IsZrkFamily(unitType) && !IsWplUnit(unitType); }

// Notes on the restore writes of legacy units.
const HelpLine kRestoreWritesLines[] = {
    {"Consult Factory for Details"},
    {"", NotZrkOrWpl},
    {"Legacy Torvex units: restoring the factory option writes", NotZrkOrWpl},
    {"1) Load the boot-restore image \"BootRestoreQVA5_CAN.qrx\"", NotZrkOrWpl},
    {"   as you would load an application firmware (Unlock,", NotZrkOrWpl},
    {"   Warmboot Version, VerifyConfig, Erase, Download).", NotZrkOrWpl},
    {"2) The unit stays in boot mode afterwards: CYCLE POWER.", NotZrkOrWpl},
    {"3) Load an application firmware again, for example", NotZrkOrWpl},
    {"   \"CANopen_QVA_Release_v5p54.qrx\".", NotZrkOrWpl},
    {"4) In the Factory Unit Configuration window inspect the", NotZrkOrWpl},
    {"   options, the serial and part numbers and the PWM values", NotZrkOrWpl},
    {"   (objects 5001h sub 1 to 5004h sub 1).", NotZrkOrWpl},
    {"5) The remaining writes should then show \"3,2,2,7\".", NotZrkOrWpl},
    {"", NotZrkOrWpl},
    {"04/18/2023", NotZrkOrWpl},
};
constexpr HelpTopic kRestoreWrites = MakeHelpTopic(kRestoreWritesLines, 6705, 5610, HelpLines::FitWidth);

QLineEdit* Field()
{
    auto* e = new QLineEdit;
    return e;
}

QLabel* Note(const char* text)
{
    auto* l = new QLabel(QString::fromLatin1(text));
    layoutkit::WrapWithin(l, 300); // whole at the window's smallest size too
    return l;
}
} // namespace

void Form3::onUserClick(QPushButton* b, void (Form3::*handler)())
{
    // The flag is tested at the moment of the click, not when connecting. A running sequence calls
    // the handlers directly and so passes by this test; routing its calls through the buttons
    // would make them do nothing.
    connect(b, &QPushButton::clicked, this, [this, handler] {
        if (!SequenceRunning) (this->*handler)();
    });
}

void Form3::buildSteps(QGridLayout* lay)
{
    // Makes the step widgets, lays them out in a grid of two columns and connects the buttons. The
    // handlers use these pointers without a null check, so this has to run before any step does.
    auto* g = new QGridLayout;
    auto button = [](const char* name, const char* caption) {
        auto* b = new QPushButton(QString::fromLatin1(caption));
        b->setObjectName(QString::fromLatin1(name));
        return b;
    };
    Cmd1Start = button("Cmd1Start", "Clear_Screen");
    Cmd1ReadApplicationVersionIdx100Ah0 =
        button("Cmd1ReadApplicationVersionIdx100Ah0", "Read Application Version  Idx100Ah0");
    Text1ApplicationVersion = Field();
    Cmd1WriteToCorruptIdx5300h0With6102 =
        button("Cmd1WriteToCorruptIdx5300h0With6102", "Write To Corrupt : Idx5300h0 = 6102");
    Text1Idx5300Rd = Field();
    WriteToResetIdx5300h0With6103 = button("WriteToResetIdx5300h0With6103", "Write To Reset Unit : Idx5300h0 = 6103");
    WriteToResetIdx5300h0With6103->setToolTip(
        QStringLiteral("Command will cause the Unit Application to perform a Watchdog Timeout."));
    Cmd1ReadWarmbootVersionIdx5018h0 =
        button("Cmd1ReadWarmbootVersionIdx5018h0", "Read Warmboot point Version Idx5018h0");
    Text1WarmbootVersionFromBoot = Field();
    Cmd3WarmbootVersion = button("Cmd3WarmbootVersion", "Warmboot Version");
    Text3WarmbootVersion = Field();
    Cmd3VerifyConfig = button("Cmd3VerifyConfig", "VerifyConfig");
    Text3VerifyConfig = Field();
    Cmd3EraseApps = button("Cmd3EraseApps", "Erase Application but not NVM");
    Cmd3ClearObjDict = button("Cmd3ClearObjDict", "Erase NVM");
    Cmd3ClearObjDict->setToolTip(
        QStringLiteral("Non Volatile Memory contains the Unit's Object Dictionary, Baud, and NodeId"));
    Cmd3RunApp = button("Cmd3RunApp", "Run Application");
    Cmd3QvaRestoreWrites = button("Cmd3QvaRestoreWrites", "?QvaRestoreWrites?");
    Cmd3PgmSteps = button("Cmd3PgmSteps", "Pgm Steps");

    // The row number moves on with the last widget of each row (r++), so a new row can be put in
    // anywhere without renumbering those after it.
    int r = 0;
    g->addWidget(Cmd1Start, r, 0);
    g->addWidget(Cmd3QvaRestoreWrites, r++, 1);
    g->addWidget(Cmd1ReadApplicationVersionIdx100Ah0, r, 0);
    g->addWidget(Text1ApplicationVersion, r++, 1);
    g->addWidget(Note("Not Exist implies already running Boot ==> Goto Read Idx5018h0        Timeout implies "
                      "'Bus Closed'  Or  'Wrong NodeId'  Or  'other'"),
                 r++, 0, 1, 2);
    g->addWidget(Cmd1WriteToCorruptIdx5300h0With6102, r, 0);
    g->addWidget(Text1Idx5300Rd, r++, 1);
    g->addWidget(WriteToResetIdx5300h0With6103, r, 0);
    g->addWidget(Note("If (Application Version >= V5.38)  then:  click          else: CYCLE POWER to reset unit"), r++,
                 1);
    g->addWidget(Cmd1ReadWarmbootVersionIdx5018h0, r, 0);
    g->addWidget(Text1WarmbootVersionFromBoot, r++, 1);
    g->addWidget(Cmd3WarmbootVersion, r, 0);
    g->addWidget(Text3WarmbootVersion, r++, 1);
    g->addWidget(Cmd3VerifyConfig, r, 0);
    g->addWidget(Text3VerifyConfig, r++, 1);
    g->addWidget(Cmd3EraseApps, r, 0);
    g->addWidget(Cmd3PgmSteps, r++, 1);
    g->addWidget(Cmd3ClearObjDict, r, 0);
    g->addWidget(Note("OPTIONAL: Erase NVM will clear the object dictionary, NodeId, and Baud. If you want a clean "
                      "slate, CLICK. If the old Application version is <= version 5.29, you must erase NVM."),
                 r++, 1);
    g->addWidget(Cmd3RunApp, r++, 0);
    // The empty row below the last button takes the spare height, which keeps the steps together
    // at the top.
    g->setRowStretch(r, 1);
    // The span is the outer grid's row count at this moment. Rows added to it later would not be
    // covered by the step column.
    lay->addLayout(g, 0, 4, lay->rowCount(), 1);

    onUserClick(Cmd1Start, &Form3::Cmd1Start_Click);
    onUserClick(Cmd1ReadApplicationVersionIdx100Ah0, &Form3::Cmd1ReadApplicationVersionIdx100Ah0_Click);
    onUserClick(Cmd1WriteToCorruptIdx5300h0With6102, &Form3::Cmd1WriteToCorruptIdx5300h0With6102_Click);
    onUserClick(WriteToResetIdx5300h0With6103, &Form3::WriteToResetIdx5300h0With6103_Click);
    onUserClick(Cmd1ReadWarmbootVersionIdx5018h0, &Form3::Cmd1ReadWarmbootVersionIdx5018h0_Click);
    onUserClick(Cmd3WarmbootVersion, &Form3::Cmd3WarmbootVersion_Click);
    onUserClick(Cmd3VerifyConfig, &Form3::Cmd3VerifyConfig_Click);
    onUserClick(Cmd3EraseApps, &Form3::Cmd3EraseApps_Click);
    onUserClick(Cmd3ClearObjDict, &Form3::Cmd3ClearObjDict_Click);
    onUserClick(Cmd3RunApp, &Form3::Cmd3RunApp_Click);
    onUserClick(Cmd3QvaRestoreWrites, &Form3::Cmd3QvaRestoreWrites_Click);
    onUserClick(Cmd3PgmSteps, &Form3::Cmd3PgmSteps_Click);
}

// --- application side ---

void Form3::Cmd1Start_Click()
{
    // Resets what the window shows and puts the download settings back to their starting values:
    // 4000 counts, which is 0.3 ms before each frame, and a DLC of 1. The values in the app state,
    // such as UnitFileMatch and BootVersion, are left as they are.
    Label4->setText(QStringLiteral("Message: None"));
    for (QLineEdit* e : {Text1ApplicationVersion, Text1Idx5300Rd, Text1WarmbootVersionFromBoot, Text3VerifyConfig,
                         Text3WarmbootVersion, Text3WaitCount, Text3LoadedAddr, Text3DwnLoadTime})
        e->clear();
    RichTextBox1->clear();
    Text3InitialTxWaitCount->setText(QStringLiteral("4000"));
    Text3MaxDLC->setText(QStringLiteral("1"));
    Text3Status->setText(QStringLiteral("Status"));
    Cmd3SetBaud500->setEnabled(true);
}

void Form3::Cmd1ReadApplicationVersionIdx100Ah0_Click()
{
    // The bus steps share bootBusy_, so a step that is started while another one is still running,
    // for example from events pumped during a wait, returns at once instead of mixing its frames
    // with the other's.
    const ProcedureGuard guard(bootBusy_);
    if (!guard) return;
    const UserInputHold hold(app().pump); // the step's transfers belong together
    // While Timer3 is enabled the main loop may drain received frames into the terminal. It is off
    // for the length of the transfer, so the reply stays available to the step, and on again at
    // the end.
    Timer3.stop();
    AppState& st = app().st;
    st.glbVersion = app().link.SdoReadString(0x100A, 0, true);
    // "00" is only for display: glbVersion itself stays empty when nothing was read.
    Text1ApplicationVersion->setText(st.glbVersion.isEmpty() ? QStringLiteral("00") : st.glbVersion);
    Timer3.start();
}

bool Form3::sdoStepExchange(uint32_t status, uint32_t index, int sub, CanMsg& frame)
{
    Link& link = app().link;
    // The request has already gone out when this runs, because the caller passes the result of
    // sending it as the first argument. A nonzero status is put in the message list but does not
    // end the step; the wait for a frame still follows.
    if (status != 0)
        link.AddMsgListLine(QStringLiteral("ErrRet=") + vb::Str(status) + QStringLiteral(", Index =") +
                            HexFixed(index, 2) + QStringLiteral("h.") + QString::number(sub));
    // The first frame to arrive is taken, whatever its identifier or content. True therefore means
    // only that some frame came, and a caller that needs a particular reply has to decode it
    // itself.
    if (link.CanReadWait(kStepReplyMs, frame) != 0) return false;
    link.TraceCanMsg(1, QStringLiteral("<< "), frame, link.TimeStampSeconds());
    return true;
}

void Form3::Cmd1WriteToCorruptIdx5300h0With6102_Click()
{
    const ProcedureGuard guard(bootBusy_);
    if (!guard) return;
    const UserInputHold hold(app().pump); // the step's transfers belong together
    Link& link = app().link;
    // Tested before Timer3 is stopped, so this early return leaves the terminal as it was.
    if (link.glbNodeId == 0) {
        Text1Idx5300Rd->setText(QStringLiteral("Error Select a NodeId"));
        return;
    }
    Timer3.stop();
    CanMsg frame;
    // The result and the frame are not used here: the reply is only taken off the bus and traced.
    // What the field shows comes from reading the object back afterwards.
    sdoStepExchange(link.SdoSendWriteRequest(link.glbNodeId, kCommandObject, 0, kEnterLoader, 2, true),
                    kCommandObject, 0, frame);
    double value = 0;
    // A read that got no answer shows so, not a value.
    if (link.SdoUploadExpedited(true, link.glbNodeId, kCommandObject, 0, kStepReplyMs, false, value) == 0)
        Text1Idx5300Rd->setText(vb::CStr(value));
    else
        Text1Idx5300Rd->setText(QStringLiteral("Timeout"));
    Timer3.start();
}

void Form3::WriteToResetIdx5300h0With6103_Click()
{
    const ProcedureGuard guard(bootBusy_);
    if (!guard) return;
    const UserInputHold hold(app().pump); // the step's transfers belong together
    Link& link = app().link;
    // Without a node id nothing is sent and no message appears, unlike in the 6102 step.
    if (link.glbNodeId == 0) return;
    Timer3.stop();
    CanMsg frame;
    // The reply is traced and otherwise ignored. The step reports no result, so the user learns of
    // the reset from the reads that follow.
    sdoStepExchange(link.SdoSendWriteRequest(link.glbNodeId, kCommandObject, 0, kResetUnit, 2, true),
                    kCommandObject, 0, frame);
    Timer3.start();
}

void Form3::Cmd1ReadWarmbootVersionIdx5018h0_Click()
{
    const ProcedureGuard guard(bootBusy_);
    if (!guard) return;
    const UserInputHold hold(app().pump); // the step's transfers belong together
    Link& link = app().link;
    AppState& st = app().st;
    // The question mark stays when no node is selected, and also when a frame arrives that is
    // neither a decodable reply nor an abort.
    Text1WarmbootVersionFromBoot->setText(QStringLiteral("?"));
    Timer3.stop();
    if (link.glbNodeId != 0) {
        // One copy of the node id serves both the request and the expected reply identifier, so
        // the two agree even if the selection changes during the wait.
        const int node = link.glbNodeId;
        CanMsg frame;
        if (!sdoStepExchange(link.SdoSendReadRequest(node, kLoaderVersionObject, 0, true), kLoaderVersionObject, 0,
                             frame)) {
            Text1WarmbootVersionFromBoot->setText(QStringLiteral("Timeout"));
            Label4->setText(QLatin1String(kClassicAdvice));
        } else {
            // Clears the bytes the frame did not carry, so the decoder finds zeros there and not
            // leftovers. With a data length of 4, bytes 4 to 7 are cleared.
            for (int i = frame.dataLen(); i < 8; ++i) frame.DATA[i] = 0;
            double value = 0;
            // An SDO reply comes from 580h plus the node id, so node 5 answers on 585h.
            // BootVersion changes only when this decoding succeeds; after a timeout or an abort it
            // keeps its earlier value.
            if (link.SdoDecodeUploadReply(frame, 0x580u + static_cast<uint32_t>(node), kLoaderVersionObject, 0, false,
                                          value) == 0) {
                Text1WarmbootVersionFromBoot->setText(vb::CStr(value));
                st.BootVersion = value;
                Label4->setText(QStringLiteral("Do not change baud. Unit is communicating!"));
            } else if (frame.DATA[0] == 0x80) {
                // 80h is the SDO abort command. The abort code in the later bytes is not looked
                // at, so an abort for another reason is shown as "Not Exist" too.
                Text1WarmbootVersionFromBoot->setText(QStringLiteral("Not Exist"));
                Label4->setText(QLatin1String(kClassicAdvice));
            }
        }
    }
    // Runs on each outcome, a timeout and node 0 included, and after BootVersion has been stored.
    SetBootCobIdMethod();
    Timer3.start();
}

// --- boot side ---

void Form3::Cmd3WarmbootVersion_Click()
{
    const ProcedureGuard guard(bootBusy_);
    if (!guard) return;
    const UserInputHold hold(app().pump); // the step's transfers belong together
    AppState& st = app().st;
    // This step goes before VerifyConfig and the erase: the first uses the unit type stored here,
    // the second the version text in Text3WarmbootVersion.
    Timer3.stop();
    Text3Status->setText(QStringLiteral("Version?..."));
    const boot::Reply r = BootCommand(QStringLiteral("::c"));
    // Cleared before parsing, so an unreadable reply leaves the field empty and the erase step
    // does not act on the version of an earlier unit.
    Text3WarmbootVersion->clear();
    const auto v = ParseLoaderVersion(r.text);
    if (v) {
        Text3WarmbootVersion->setText(LoaderVersionText(*v));
        // The loader's version decides the pacing count and the largest frame length. They replace
        // what the user typed in these two fields, so own values have to be entered after this
        // step.
        const LoaderSettings s = LoaderSettingsFor(*v);
        Text3InitialTxWaitCount->setText(QLatin1String(s.initialWaitCount));
        Text3MaxDLC->setText(QLatin1String(s.maxDlc));
        st.glbUnitType = UnitTypeAfterLoaderVersion(*v, st.glbUnitType);
    }
    // The version is used as soon as it can be parsed, but the step reports success only if the
    // reply was acknowledged as well.
    Text3Status->setText(r.acknowledged && v ? QStringLiteral("Warmboot Version")
                                             : QStringLiteral("Warmboot Version Reading Failed"));
    Timer3.start();
}

void Form3::Cmd3VerifyConfig_Click()
{
    const ProcedureGuard guard(bootBusy_);
    if (!guard) return;
    const UserInputHold hold(app().pump); // the step's transfers belong together
    AppState& st = app().st;
    Timer3.stop();
    Text3Status->setText(QStringLiteral("VerifyConfig?..."));
    const boot::Reply r = BootCommand(QStringLiteral("::o"));
    QString unit = QStringLiteral("?");
    // The configuration character comes before the acknowledgement; a reply too short to carry
    // it tells nothing.
    const qsizetype ackAt = r.text.lastIndexOf("\x06\x11");
    // Only the bytes before the last 06h 11h pair count as data. A reply of 7 bytes that ends in
    // this pair leaves 5, one too few for the character at index 5, and the unit stays "?".
    const QByteArray data = ackAt >= 0 ? r.text.left(ackAt) : r.text;
    if (r.acknowledged && data.size() >= 6) {
        // The lowest bit of the sixth byte tells the two types apart: 31h gives "Torvex", 30h
        // gives "Hybrid". For the ZRK and WPL families the bit is overruled by the unit type
        // already known, so these two tests must come after it.
        unit = (static_cast<uint8_t>(data.at(5)) & 1) ? QStringLiteral("Torvex") : QStringLiteral("Hybrid");
        if (IsZrkFamily(st.glbUnitType)) unit = QStringLiteral("ZRK");
        if (IsWplUnit(st.glbUnitType)) unit = QStringLiteral("WPL");
    }
    Text3VerifyConfig->setText(QStringLiteral("UnitType=") + unit);
    const QString fileType = FirmwareFileType(Combo1PgmFile->currentText());
    Text3VerifyConfig->setText(QStringLiteral("UnitType=") + unit + QStringLiteral(", FileType=") + fileType);
    // The names are compared as text, so they must be spelled exactly as FirmwareFileType returns
    // them. The second test keeps an unknown unit from matching a file whose type is unknown too.
    if (unit == fileType && unit != QStringLiteral("?")) {
        // Both automatic sequences read this flag before they erase. It is written on either
        // outcome, so a mismatch also withdraws an earlier match.
        st.UnitFileMatch = true;
        Text3Status->setText(QStringLiteral("UnitType and FileType Match = ") + unit);
    } else {
        st.UnitFileMatch = false;
        Text3Status->setText(QStringLiteral("Caution: UnitType and FileType Mis-Match"));
        app().dialogs.MsgBox(this,
                             Text3Status->text() + QStringLiteral("\r\n") + Text3VerifyConfig->text() +
                                 QStringLiteral("\r\nCheck unit type and file type."),
                             MsgBoxButtons::OkOnly | MsgBoxIcon::Critical, QStringLiteral("Upgrade Warning"));
    }
    Timer3.start();
}

void Form3::Cmd3EraseApps_Click()
{
    const ProcedureGuard guard(bootBusy_);
    if (!guard) return;
    // A file that cannot be loaded whole erases nothing: the unit keeps its application.
    if (!PgmFileReadyToErase()) return;
    const UserInputHold hold(app().pump); // the step's transfers belong together
    Timer3.stop();
    // The version is taken from the text field, so it is whatever the Warmboot Version step last
    // left there. The comparisons below accept a comma or a point as the separator.
    const QString version = Text3WarmbootVersion->text();
    QString memorySystem;
    if (version != QStringLiteral("903,018") && version != QStringLiteral("903.018"))
        memorySystem = Read_Memory_System();
    bool known = false;
    // One match is enough, and a later entry cannot undo it. If the memory system was not read the
    // string is empty and matches none of the entries.
    for (const char* id : kUnpatchedMemorySystems) known = known || memorySystem == QLatin1String(id);
    // The patch needs all three conditions: a file with this text in its name, loader version
    // 4.022, and a memory system outside the list. With "0122BA", for example, the loader is
    // erased unpatched.
    if (Combo1PgmFile->currentText().contains(QStringLiteral("BootUpgraderCANv")) &&
        (version == QStringLiteral("4,022") || version == QStringLiteral("4.022")) && !known)
        BootPatch();
    Text3Status->setText(QStringLiteral("Eraseing..."));
    const boot::Reply r = BootCommand(QStringLiteral("::M"));
    // The word "Erased" is more than a message: Cmd3PgmSteps_Click compares the status with it
    // before it downloads. Changing it here alone would end that sequence after the erase.
    Text3Status->setText(r.acknowledged ? QStringLiteral("Erased") : QStringLiteral("Erase Failed"));
    Timer3.start();
}

void Form3::BootPatch()
{
    // Takes no guard and leaves Timer3 alone, because the erase step that calls it already holds
    // bootBusy_ and has stopped the timer. A guard on the same flag here would make it return
    // without patching.
    Text3Status->setText(QStringLiteral("BootPatch Implementing..."));
    bool acknowledged = false;
    for (const char* line : kBootPatchLines) {
        acknowledged = BootCommand(QLatin1String(line)).acknowledged;
        // The first line without an acknowledgement ends the patch, and the lines after it are not
        // sent.
        if (!acknowledged) break;
    }
    if (acknowledged) {
        // A visible pause of 1.5 s while the patch settles.
        for (int i = 0; i < 30; ++i) {
            Text3Status->setText(Text3Status->text() + QStringLiteral("*"));
            DelayMs(app().clock, app().pump, 50);
        }
        Text3Status->setText(QStringLiteral("BootPatched"));
    } else {
        Text3Status->setText(QStringLiteral("BootPatched Failed"));
    }
}

void Form3::Cmd3ClearObjDict_Click()
{
    const ProcedureGuard guard(bootBusy_);
    if (!guard) return;
    const UserInputHold hold(app().pump); // the step's transfers belong together
    Dialogs& d = app().dialogs;
    const int answer = d.MsgBox(this,
                                QStringLiteral("Erase NVM (Non_Volatile Memory) will...\r\n"
                                               "a) Clear the Object Dictionary. Therefore all settings will go to "
                                               "default\r\n"
                                               "b) Clear the NodeId.\r\n"
                                               "c) Set Baud to 1MHz\r\n"
                                               "              Do You Wish To Erase NVM? "),
                                MsgBoxButtons::YesNo | MsgBoxIcon::Question, QStringLiteral("Information"));
    // Anything but Yes ends the step here, before a command has gone to the loader and with Timer3
    // unchanged.
    if (answer != MsgBoxResult::Yes) {
        Text3Status->setText(QStringLiteral("OBD Clear Cancelled"));
        return;
    }
    d.MsgBox(this,
             QStringLiteral("NodeId may need to be re-assigned via LSS.\r\n"
                            "After Run Application step, Return to main screen\r\n"
                            "Click LSS button 'Set Node Id To' with desired NodeId."),
             MsgBoxButtons::OkOnly | MsgBoxIcon::Information, QStringLiteral("Action Needed"));
    Timer3.stop();
    Text3Status->setText(QStringLiteral("Clearing..."));
    const bool first = BootCommand(QStringLiteral("::S1")).acknowledged;
    // The second command is sent even when the first was not acknowledged. The two results are
    // kept apart and both must be good for "OBD Cleared".
    const bool second = BootCommand(QStringLiteral("::S2")).acknowledged;
    Text3Status->setText(first && second ? QStringLiteral("OBD Cleared") : QStringLiteral("OBD Clear Failed"));
    Timer3.start();
}

void Form3::Cmd3RunApp_Click()
{
    const ProcedureGuard guard(bootBusy_);
    if (!guard) return;
    const UserInputHold hold(app().pump); // the step's transfers belong together
    Timer3.stop();
    const boot::Reply r = BootCommand(QStringLiteral("::r"));
    // "Run" says that the loader acknowledged the command, not that the application has started.
    // The one-button upgrade finds that out afterwards by reading the version object.
    Text3Status->setText(r.acknowledged ? QStringLiteral("Run") : QStringLiteral("Run Failed"));
    Timer3.start();
}

void Form3::Cmd3SetBaud500_Click()
{
    const ProcedureGuard guard(bootBusy_);
    if (!guard) return;
    const UserInputHold hold(app().pump); // the step's transfers belong together
    Form1& f1 = app().form1();
    Text3Status->setText(QStringLiteral("Baud Setting..."));
    f1.CANclose();
    // Index 2 in the baud list is 500K. The port is closed first, as it may still be open at
    // another rate, and Label2 then supplies the outcome for the status field.
    f1.CANinit(BaudIndexToCode(2));
    Text3Status->setText(f1.Label2->text());
    Timer3.start();
}

void Form3::Cmd3QvaRestoreWrites_Click() { ShowHelpTopic(app(), kRestoreWrites); }

bool Form3::PgmFileReadyToErase()
{
    const FirmwareCheck check = CheckPgmFile();
    // The status is written only on failure, so a passed check leaves the text of the step before
    // it standing.
    if (!check.ok) Text3Status->setText(check.message);
    return check.ok;
}

void Form3::Cmd3PgmSteps_Click()
{
    // Guards SequenceRunning and not bootBusy_: each handler called below takes bootBusy_ for
    // itself and would return at once if it were already held here.
    const ProcedureGuard guard(SequenceRunning);
    if (!guard) return;
    // A file that cannot be loaded whole stops the sequence before anything goes to the unit.
    if (!PgmFileReadyToErase()) return;
    const UserInputHold hold(app().pump); // the whole sequence belongs together
    Cmd3Unlock_Click();
    Cmd3WarmbootVersion_Click();
    Cmd3VerifyConfig_Click();
    // VerifyConfig has just set this flag and has already shown its warning box on a mismatch, so
    // the sequence can end without a further message.
    if (!app().st.UnitFileMatch) return;
    // The erase step refuses a file that cannot be loaded whole, leaving the application in place.
    Cmd3EraseApps_Click();
    // The erase handler returns nothing, so its status text is the only sign of success. A refused
    // file or a missing acknowledgement leaves other text there, and no download starts.
    if (Text3Status->text() != QStringLiteral("Erased")) return;
    DelayMs(app().clock, app().pump, 151);
    Cmd3Download_Click();
}
