/*
 * Runs the message screen: a script pane, a trace pane, a row for composing one message, and the
 * bus-test buttons. Clicks on the send buttons do not send; they leave a request on the button,
 * which ServiceMessageScreen serves when it is called, one script step at a time. Several captions
 * are state as well as text, among them the trace switches and Send Script, so code that compares
 * them must use the same words. Position and file paths are read from the settings at construction
 * and written back on close, which hides the window and keeps its contents.
 */
#include "trace/form9.h"

#include "app/controls.h"
#include "app/layoutkit.h"
#include "app/help.h"

#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenuBar>
#include <QSaveFile>
#include <QStringDecoder>

#include "app/settings.h"
#include "app/vantor.h"
#include "app/twips.h"
#include "link/textconv.h"

namespace {

// The window's outer height exceeds its client area by the caption, the menu and the borders.
constexpr int kFrameTwips = 690;

// Form22 writes this same text into the trace switch when its monitor fails, so the two must
// change together.
const QString kTraceOff = QStringLiteral("Script_Is_Off");
const QString kExecute = QStringLiteral("Execute");

// Help of the SDO codes.
const HelpLine kSdoCodesHelpLines[] = {
    "",
    "SDO Read Codes:",
    "=============================================================================",
    "CobId  Data0          Data1   Data2     Data3      Data4  Data5  Data6  Data7",
    "-----------------------------------------------------------------------------",
    "600h+NodeId",
    "  Read Request",
    "       40h = Read     Idx =Data2+Data1  SubIdx",
    "-----------------------------------------------------------------------------",
    "580h+NodeId",
    "  Reply",
    "       43h =4 Bytes   Idx =Data2+Data1  SubIdx     lsb ................ msb",
    "       4Bh =2 Bytes         (same)                 lsb .. msb",
    "       4Fh =1 Bytes         (same)                 byte",
    "-----------------------------------------------------------------------------",
    "",
    "SDO Write Codes:",
    "=============================================================================",
    "CobId  Data0          Data1   Data2     Data3      Data4  Data5  Data6  Data7",
    "-----------------------------------------------------------------------------",
    "600h+NodeId",
    "  Write Request",
    "       23h =4 Bytes   Idx =Data2+Data1  SubIdx     lsb ................ msb",
    "       2Bh =2 Bytes         (same)                 lsb .. msb",
    "       2Fh =1 Bytes         (same)                 byte",
    "-----------------------------------------------------------------------------",
    "580h+NodeId",
    "  Reply",
    "       60h = Write    Idx =Data2+Data1  SubIdx     00     00     00     00",
    "             Reply",
    "-----------------------------------------------------------------------------",
};
constexpr HelpTopic kSdoCodesHelp = MakeHelpTopic(kSdoCodesHelpLines, 8595, 7290, HelpLines::AsGiven);

// Help of the script commands.
const HelpLine kScriptCommandsHelpLines[] = {
    "Script Commands ",
    "delay=d    'delay d milliseconds,",
    "           '  after each (>>) send can message,",
    "           '  and during each (<<) receive can message",
    "",
    "wait=d     'wait d milliseconds once, then proceed to next line",
    "",
    "stop       'stop program point",
    "",
    "goto       'goto the top of the script",
    "",
    "clear trace  'clears the trace screen",
    "",
    "'comment",
    "",
    "rd 1000 00",
    "",
    "wr1000h00=d or nnnnh[, wl=1 or 2 or 4]",
    "",
};
constexpr HelpTopic kScriptCommandsHelp = MakeHelpTopic(kScriptCommandsHelpLines, 7080, 6375, HelpLines::AsGiven);

// Message row: tool tips of the boxes by index (data bytes 0..7, id, length, frame type).
const char* kTxMiscTips[3] = {"ID in Hex or Decimal", "Len in Hex or Decimal", "0=no rtr, 1=rtr, 2=29bit, 3=29bit w/rtr"};
// The index is the message number handed to SendScreenMsg, and the layout places the buttons by it
// too, so the captions cannot be reordered alone.
const char* kSendMsgCaptions[4] = {"Send Msg0", "Read Idx1000", "Request Node Guard", "Send Sync"};

} // namespace

const QString Form9::kTraceOn = QStringLiteral("Script_Is_On");


// Makes the controls, gives them starting places, fits them to their texts and then packs the
// message row. The order matters: the packing needs the fitted widths, the headings need the
// packed places, and Form_Load needs the path boxes. Form_Resize later moves or stretches many of
// these controls again.
Form9::Form9(Vantor& app) : VForm(app, 9, QStringLiteral("Message Screen and Script Generator"))
{
    menuBar = new QMenuBar(this);
    QMenu* script = menuBar->addMenu(QStringLiteral("Script"));
    script->setObjectName(QStringLiteral("mnuScriptNA"));
    mnuOpenAndLoadScriptFile = script->addAction(QStringLiteral("Open"));
    mnuSaveScriptToFile = script->addAction(QStringLiteral("Save"));
    QMenu* trace = menuBar->addMenu(QStringLiteral("Trace"));
    trace->setObjectName(QStringLiteral("mnuTraceNA"));
    mnuSaveTraceScript = trace->addAction(QStringLiteral("Save"));
    mnuHelp = menuBar->addAction(QStringLiteral("Help"));
    connect(mnuOpenAndLoadScriptFile, &QAction::triggered, this, [this] { mnuOpenAndLoadScriptFile_Click(); });
    connect(mnuSaveScriptToFile, &QAction::triggered, this, [this] { mnuSaveScriptToFile_Click(); });
    connect(mnuSaveTraceScript, &QAction::triggered, this, [this] { mnuSaveTraceScript_Click(); });
    connect(mnuHelp, &QAction::triggered, this, [this] { mnuHelp_Click(); });

    client_ = new QWidget(this);
    QWidget* c = client_;
    RichTextBox1_MsgBd[0] = new ScriptPane(c);
    RichTextBox1_MsgBd[1] = new TracePane(c);
    // Index 0 is the script side and 1 the trace side for the panes, switches, clear buttons and
    // path boxes. TraceCount shares the loop but not the meaning: there 0 counts remote frames and
    // 1 the others.
    for (int k = 0; k < 2; ++k) {
        CmdScriptOnOff[k] = new QPushButton(kTraceOn, c);
        CmdScriptOnOff[k]->setToolTip(QStringLiteral("Click to Toggle between On and Off"));
        connect(CmdScriptOnOff[k], &QPushButton::clicked, this, [this, k] { CmdScriptOnOff_Click(k); });
        CmdClearScreen9MsgBd[k] = new QPushButton(QStringLiteral("Clear Screen"), c);
        connect(CmdClearScreen9MsgBd[k], &QPushButton::clicked, this, [this, k] { CmdClearScreen9MsgBd_Click(k); });
        TraceCount[k] = new QLineEdit(QStringLiteral("Text1"), c);
        TextScriptFilePathName[k] = new QLineEdit(c);
        TextScriptFilePathName[k]->setToolTip(QStringLiteral("File Path and Name of Last Accessed Script File"));
    }
    Label2[0] = new QLabel(QStringLiteral("Node Guard Count Rtr"), c);
    Label2[1] = new QLabel(QStringLiteral("Node Guard Count Resp"), c);
    CmdClearTrace = new QPushButton(QStringLiteral("CmdClearTrace"), c);
    connect(CmdClearTrace, &QPushButton::clicked, this, [this] { CmdClearTrace_Click(); });
    CmdSendScript = new QPushButton(QStringLiteral("Send Script"), c);
    connect(CmdSendScript, &QPushButton::clicked, this, [this] { CmdSendScript_Click(); });
    for (int i = 0; i < 4; ++i) {
        CmdSendMsg[i] = new QPushButton(QString::fromLatin1(kSendMsgCaptions[i]), c);
        CmdSendMsg[i]->setToolTip(QStringLiteral("Click to Send Msg1"));
        connect(CmdSendMsg[i], &QPushButton::clicked, this, [this, i] { CmdSendMsg_Click(i); });
    }
    for (int i = 0; i < 11; ++i) {
        TextTxMisc[i] = new QLineEdit(c);
        TextTxMisc[i]->setToolTip(i < 8 ? QStringLiteral("Byte in Hex or Decimal") : QString::fromLatin1(kTxMiscTips[i - 8]));
    }
    LabelMsgUnits = new QLabel(QStringLiteral("h"), c);
    LabelMsgUnits->setToolTip(QStringLiteral("Click to toggle between hex and decimal"));
    OnClick(LabelMsgUnits, [this] { LabelMsgUnits_Click(); });
    const QStringList headings = layoutkit::ColumnHeadings(QStringLiteral("CanId    RTR    DLC    Data[0..7]"));
    for (int i = 0; i < 4; ++i) {
        Label1[i] = new QLabel(headings.value(i), c);
        Label1[i]->setObjectName(QStringLiteral("Label1_%1").arg(i));
    }
    CmdHelp_RdWr = new QPushButton(QStringLiteral("?"), c);
    connect(CmdHelp_RdWr, &QPushButton::clicked, this, [this] { CmdHelp_RdWr_Click(); });
    CmdReverse_State2_Test = new QPushButton(QStringLiteral("Reverse State2 Test"), c);
    CmdScriptOpEnableBrakeSyncTimings = new QPushButton(QStringLiteral("BrakeSync Timings Test"), c);
    CmdScriptOverloadTest = new QPushButton(QStringLiteral("Script Overload Test"), c);
    connect(CmdReverse_State2_Test, &QPushButton::clicked, this, [this] { CmdReverse_State2_Test_Click(); });
    connect(CmdScriptOpEnableBrakeSyncTimings, &QPushButton::clicked, this,
            [this] { CmdScriptOpEnableBrakeSyncTimings_Click(); });
    connect(CmdScriptOverloadTest, &QPushButton::clicked, this, [this] { CmdScriptOverloadTest_Click(); });

    // Design-time places (twips), for the controls the resize rules leave alone.
    PlaceTwips(CmdScriptOnOff[0], 120, 60, 1500, 330);
    PlaceTwips(CmdSendScript, 2000, 60, 1500, 330);
    PlaceTwips(CmdClearScreen9MsgBd[0], 6000, 60, 1200, 330);
    PlaceTwips(CmdScriptOnOff[1], 8300, 60, 1500, 330);
    PlaceTwips(CmdClearScreen9MsgBd[1], 15000, 60, 1200, 330);
    PlaceTwips(RichTextBox1_MsgBd[0], 120, 450, 8000, 6000);
    PlaceTwips(RichTextBox1_MsgBd[1], 8300, 450, 9500, 6000);
    PlaceTwips(TextScriptFilePathName[0], 120, 7000, 7800, 285);
    for (QLabel* l : Label1) PlaceTwips(l, 1340, 7400, 900, 240);
    PlaceTwips(CmdSendMsg[0], 120, 7600, 1150, 300);
    // Slots are 480 twips apart: the identifier (i = 8) lands at 1340, the frame type at 1820, the
    // length at 2300 and data byte 0 at 2780. The horizontal places are provisional, because
    // PlaceInRow sets the row again once the boxes have their fitted widths.
    for (int i = 0; i < 11; ++i) {
        // heading order: id, frame type, length, then the data bytes
        const int slot = i == 8 ? 0 : i == 10 ? 1 : i == 9 ? 2 : 3 + i;
        PlaceTwips(TextTxMisc[i], 1340 + slot * 480, 7600, 450, 300);
    }
    PlaceTwips(LabelMsgUnits, 1340 + 11 * 480, 7640, 200, 285);
    PlaceTwips(CmdHelp_RdWr, 1340 + 11 * 480 + 240, 7600, 330, 300);
    PlaceTwips(CmdSendMsg[3], 1340 + 11 * 480 + 630, 7600, 1150, 300);
    PlaceTwips(CmdSendMsg[1], 120, 7900, 1500, 300);
    PlaceTwips(CmdSendMsg[2], 1700, 7900, 1800, 300);
    PlaceTwips(TextScriptFilePathName[1], 8300, 7900, 7000, 285);
    PlaceTwips(Label2[0], 14000, 7090, 1900, 285);
    PlaceTwips(TraceCount[0], 15900, 7090, 900, 285);
    PlaceTwips(CmdClearTrace, 12000, 7210, 1600, 300);
    PlaceTwips(Label2[1], 14000, 7450, 1900, 285);
    PlaceTwips(TraceCount[1], 15900, 7450, 900, 285);
    PlaceTwips(CmdScriptOpEnableBrakeSyncTimings, 9950, 7000, 2000, 300);
    PlaceTwips(CmdScriptOverloadTest, 9950, 7330, 2000, 300);
    PlaceTwips(CmdReverse_State2_Test, 9950, 7660, 2000, 300);

    // Captions and labels show whole in the window's font.
    for (QPushButton* b : c->findChildren<QPushButton*>()) WidenToText(b);
    for (QLabel* l : c->findChildren<QLabel*>()) WidenToText(l);
    // Follows the loops above because this button is among those they widen.
    NarrowToText(CmdHelp_RdWr);
    // the three bus-test buttons stand in one column of one width
    const int testWidth = qMax(CmdScriptOpEnableBrakeSyncTimings->width(),
                               qMax(CmdScriptOverloadTest->width(), CmdReverse_State2_Test->width()));
    // The width was measured after the captions were fitted, so the longest of the three decides
    // it and none is cut off.
    for (QPushButton* b : {CmdScriptOpEnableBrakeSyncTimings, CmdScriptOverloadTest, CmdReverse_State2_Test})
        b->resize(testWidth, b->height());

    // The message row: each box as wide as the widest entry it takes (a 29-bit identifier, a
    // byte, in either base with its "&h"), side by side in the heading's order, then the units,
    // the help and Send Sync.
    std::vector<QWidget*> row;
    // The list is the order on screen, not the order of the indexes: identifier, frame type and
    // length come before the data bytes. It must agree with the headings and with headed below.
    for (int i : {8, 10, 9, 0, 1, 2, 3, 4, 5, 6, 7}) {
        layoutkit::FitValues(TextTxMisc[i], i == 8 ? QStringList{QStringLiteral("&h1FFFFFFF"), QStringLiteral("536870911")}
                                                   : QStringList{QStringLiteral("&hFF"), QStringLiteral("255")});
        row.push_back(TextTxMisc[i]);
    }
    row.insert(row.end(), {LabelMsgUnits, CmdHelp_RdWr, CmdSendMsg[3]});
    layoutkit::PlaceInRow(row, Pixels(1340), 2);
    // identifier, frame type, length, first data byte: each heading over its box
    const int headed[] = {8, 10, 9, 0};
    // Copies the left edges of the boxes, so it has to run after PlaceInRow. The data heading
    // stands over the first byte only.
    for (int i = 0; i < 4; ++i) {
        Label1[i]->setGeometry(TextTxMisc[headed[i]]->x(), Label1[i]->y(), Label1[i]->sizeHint().width(), Label1[i]->height());
        layoutkit::Pair(Label1[i], TextTxMisc[headed[i]], layoutkit::Side::Above, false);
    }

    resize(Pixels(18000), Pixels(9000));
    Form_Load();
}

// ---------------------------------------------------------------------------------------------
// Trace switches and node-guard counters

bool Form9::traceOn(int kind) const
{
    // The caption is the one record of whether tracing is on. A kind outside 0 and 1 answers false
    // before the array is touched, so callers need not check the range.
    return kind >= 0 && kind <= 1 && CmdScriptOnOff[kind]->text() == kTraceOn;
}

// Remote frames are the guarding requests and the others are the answers. With a healthy node the
// two counts advance together, so a growing difference shows unanswered requests.
void Form9::CountNodeGuardFrame(bool remote)
{
    if (remote) TraceCount[0]->setText(QString::number(++NodeGuardRtrCount));
    else TraceCount[1]->setText(QString::number(++NodeGuardRespCount));
}

// The counters and their boxes are set together, because CountNodeGuardFrame writes a box only
// when its own count moves.
void Form9::CmdClearTrace_Click()
{
    NodeGuardRtrCount = 0;
    NodeGuardRespCount = 0;
    for (QLineEdit* t : TraceCount) t->setText(QStringLiteral("0"));
}

// A caption other than the off text leads to off, so a click turns tracing on only from the known
// off state.
void Form9::CmdScriptOnOff_Click(int index)
{
    QPushButton* b = CmdScriptOnOff[index];
    b->setText(b->text() == kTraceOff ? kTraceOn : kTraceOff);
}

void Form9::CmdClearScreen9MsgBd_Click(int index)
{
    RichTextBox1_MsgBd[index]->clear();
}

// ---------------------------------------------------------------------------------------------
// Requests for the polling tick

void Form9::CmdSendMsg_Click(int index)
{
    // Leaves a request on the button and returns. ServiceMessageScreen looks for the same kExecute
    // and empty text, so the arguments here and there must agree.
    request::Post(CmdSendMsg[index], kExecute, QString());
}

// The caption walks through three states. Send Script becomes Stop Script and sets the tag that
// lets steps run. A second click shows Stopping but leaves the tag, so RunScriptStep is still
// called. A third click clears the tag, after which no further step is run, and brings back Send
// Script.
void Form9::CmdSendScript_Click()
{
    const QString caption = CmdSendScript->text();
    if (caption == QLatin1String("Stop Script")) {
        CmdSendScript->setText(QStringLiteral("Stopping"));
    } else if (caption == QLatin1String("Stopping")) {
        CmdSendScript->setText(QStringLiteral("Send Script"));
        SetTag(CmdSendScript, QString());
    } else {
        CmdSendScript->setText(QStringLiteral("Stop Script"));
        SetTag(CmdSendScript, kExecute);
        // A run asked for and not yet begun ends with the window, as every request does; a run under
        // way pauses while the window is closed and goes on when it opens again.
        request::WithdrawOnClose(CmdSendScript, "Tag", [this] {
            // A ScriptState other than 0 marks a run that has begun, which keeps its tag and
            // caption so that it can go on later. A tag that is no longer kExecute means there is
            // nothing left to withdraw.
            if (runner.ScriptState != 0 || Tag(CmdSendScript) != kExecute) return;
            SetTag(CmdSendScript, QString());
            CmdSendScript->setText(QStringLiteral("Send Script"));
        });
    }
}

void Form9::LabelMsgUnits_Click()
{
    LabelMsgUnits->setText(LabelMsgUnits->text() == QLatin1String("h") ? QStringLiteral("d") : QStringLiteral("h"));
}

// Runs at most one script step per call, so a long script shares the tick with other work. The
// script comes first, then the message buttons in index order.
void Form9::ServiceMessageScreen()
{
    // While the window is closed a running script pauses; the message requests ended as it closed.
    bool worked = false;
    if (isVisible() && Tag(CmdSendScript) == kExecute) {
        RunScriptStep();
        worked = true;
    }
    for (int i = 0; i < static_cast<int>(CmdSendMsg.size()); ++i) {
        // Asked again before each button, so that if the window is closed while one request is
        // served, the later ones are not sent.
        if (!isVisible()) break;
        // The |= makes Serve run for each button even when worked is already true; a
        // short-circuiting || would leave later requests unserved after a script step.
        worked |= request::Serve(CmdSendMsg[i], kExecute, QString(), [this, i] { SendScreenMsg(i); });
    }
    // A running script is work for the main loop: its next step must not wait for the idle rest.
    app().st.MessageScreenWorked = worked;
}

void Form9::appendTraceLines(const QStringList& lines)
{
    // Lines arrive without an ending and get CR LF here, the ending that the script loader and
    // savePane use as well.
    for (const QString& l : lines) RichTextBox1_MsgBd[1]->append(l + QStringLiteral("\r\n"));
}

// ---------------------------------------------------------------------------------------------
// Help

void Form9::CmdHelp_RdWr_Click()
{
    ShowHelpTopic(app(), kSdoCodesHelp);
}

void Form9::mnuHelp_Click()
{
    ShowHelpTopic(app(), kScriptCommandsHelp);
}

// ---------------------------------------------------------------------------------------------
// Script and trace files

QString Form9::PickFileName(QString& path, const QString& mode, const QString& kind)
{
    // With no path yet, the current directory gets a separator at its end, so the cut below yields
    // the whole directory and an empty name.
    const QString start = path.isEmpty() ? QDir::currentPath() + QDir::separator() : path;
    const qsizetype cut = qMax(start.lastIndexOf(u'\\'), start.lastIndexOf(u'/'));
    const QString dir = start.left(cut + 1);
    const QString name = start.mid(cut + 1);
    // The dialog opens on the filter of the file's own kind (the third one).
    const QString own = kind == QLatin1String("Rtf") ? QStringLiteral("RTF Files (*.rtf)") : QStringLiteral("SCP Files (*.scp)");
    const QString filter = QStringLiteral("All Files (*.*);;TXT Files (*.txt);;") + own;
    const bool open = mode == QLatin1String("Open");
    QString chosen = open ? app().dialogs.OpenFileName(this, QStringLiteral("Open"), dir + name, filter, own)
                          : app().dialogs.SaveFileName(this, QStringLiteral("Save As"), dir + name, filter, own);
    // A cancelled dialog returns before path is written, so the caller's value survives and the
    // empty result tells it to stop.
    if (chosen.isEmpty()) return QString();
    // A name typed without an extension gets the default one.
    if (QFileInfo(chosen).suffix().isEmpty() && !(open && QFileInfo::exists(chosen))) chosen += QStringLiteral(".txt");
    // By now a typed demo has become demo.txt, unless it is being opened and a file named demo
    // exists. The caller gets the completed name both here and as the result.
    path = chosen;
    return chosen;
}

void Form9::mnuOpenAndLoadScriptFile_Click()
{
    QString path = TextScriptFilePathName[0]->text();
    if (PickFileName(path, QStringLiteral("Open"), QStringLiteral("Scp")).isEmpty()) return;
    // Set before the file is read, so a file that cannot be opened still leaves its name as the
    // start for the next try. The pane keeps its old script until the whole file has been read.
    TextScriptFilePathName[0]->setText(path);
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        app().dialogs.MsgBox(this, QStringLiteral("Cannot open the script file ") + path + QStringLiteral(": ") + f.errorString());
        return;
    }
    const QByteArray bytes = f.readAll();
    // readAll has no error result of its own: a failed read just returns fewer bytes. Without this
    // test a cut-off script would be loaded as if it were complete.
    if (f.error() != QFileDevice::NoError) {
        app().dialogs.MsgBox(this, QStringLiteral("Cannot read the script file ") + path + QStringLiteral(": ") + f.errorString());
        return;
    }
    // Every line, the last one included, ends with CR LF in the pane.
    QString text = vb::DecodeFileText(bytes);
    // CR LF has to be replaced before the lone CR; the other way round each CR LF would become two
    // line feeds and add an empty line.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    // A file that ends with a line break yields an empty last piece, which is dropped. So "a" and
    // "a" with CR LF both load as one line, and an empty file leaves the pane empty. Further blank
    // lines at the end are kept.
    QStringList lines = text.split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    QString pane;
    for (const QString& l : lines) pane += l + QStringLiteral("\r\n");
    RichTextBox1_MsgBd[0]->setText(pane);
}

// Writes pane k to a file the user picks, starting from the path in the box with the same index.
// The kind chooses the dialog's own filter and does not change what is written.
void Form9::savePane(int k, const QString& kind)
{
    QString path = TextScriptFilePathName[k]->text();
    if (PickFileName(path, QStringLiteral("Save"), kind).isEmpty()) return;
    QString text = RichTextBox1_MsgBd[k]->text();
    // Takes off one line ending and puts one back, so repeated saves do not grow the file and a
    // last line without an ending gets one. An empty pane is written as a single CR LF.
    if (text.endsWith(u'\n')) text.chop(1);
    if (text.endsWith(u'\r')) text.chop(1);
    const QByteArray bytes = vb::EncodeFileText(text + QStringLiteral("\r\n"));
    // The file is replaced only once it was written completely. Unbuffered, so that a short
    // write (disk full, size limit) shows in the count written instead of vanishing in a flush.
    QSaveFile f(path);
    // Each step runs only if the one before succeeded. QSaveFile writes to a temporary file, and
    // commit puts it in place of the target; after a failed open or a short write cancelWriting
    // throws the temporary file away.
    bool ok = f.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    if (ok) ok = f.write(bytes) == bytes.size();
    if (ok) ok = f.commit();
    else f.cancelWriting();
    if (!ok) {
        app().dialogs.MsgBox(this, QStringLiteral("Cannot write the file ") + path + QStringLiteral(": ") + f.errorString() +
                                       QStringLiteral("\nThe file on disk was left as it was."));
        return;
    }
    // Unlike on opening, the box takes the new path only after success, so after a failed save it
    // still names the earlier file.
    TextScriptFilePathName[k]->setText(path);
}

void Form9::mnuSaveScriptToFile_Click() { savePane(0, QStringLiteral("Scp")); }
void Form9::mnuSaveTraceScript_Click() { savePane(1, QStringLiteral("Rtf")); }

// ---------------------------------------------------------------------------------------------
// Settings block, close and layout

QString Form9::settingsPath() const
{
    // The const is cast away just to reach app() from a const method; the window is not changed.
    Vantor& a = const_cast<Form9*>(this)->app();
    // Without a working directory the result is empty, which Form_Load and Form_QueryUnload take
    // as having no settings to read or write.
    if (a.st.glbWorkDir.isEmpty()) return QString();
    return settings::FilePath(a.st.glbWorkDir);
}

// Applies the stored keys in whatever order they stand. With no path or no readable block the
// window keeps its default place and its path boxes stay empty.
void Form9::Form_Load()
{
    const QString path = settingsPath();
    if (path.isEmpty()) return;
    const auto lines = settings::ReadBlockLines(path, 9); // whole lines: a path may hold commas
    if (!lines) return;
    for (const QString& line : *lines) {
        QString key, value;
        settings::SplitItem(line, key, value);
        if (key == QLatin1String("Left") || key == QLatin1String("Top")) {
            // A position no window can take ends the reading; the keys before it stay applied.
            const auto twips = settings::KeyNumber(value);
            if (!twips) return;
            // A line sets one coordinate and repeats the present value of the other, so Left and
            // Top do not depend on each other's order.
            if (key == QLatin1String("Left")) move(Pixels(*twips), y());
            else move(x(), Pixels(*twips));
        } else if (key == QLatin1String("PgmText0")) TextScriptFilePathName[0]->setText(value);
        else if (key == QLatin1String("PgmText1")) TextScriptFilePathName[1]->setText(value);
    }
}

// Stores the keys that Form_Load reads, in the same block 9; a key renamed here must be renamed
// there. The window is hidden even when there is nowhere to store them.
void Form9::Form_QueryUnload()
{
    const QString path = settingsPath();
    if (!path.isEmpty()) {
        const QStringList keys = {
            QStringLiteral("Left=") + QString::number(Twips(layoutkit::StoredPos(this).x())),
            QStringLiteral("Top=") + QString::number(Twips(layoutkit::StoredPos(this).y())),
            QStringLiteral("PgmText0=") + TextScriptFilePathName[0]->text(),
            QStringLiteral("PgmText1=") + TextScriptFilePathName[1]->text(),
        };
        settings::RewriteSettings(path, 9, keys, 1, 14);
    }
    hide();
}

// Ignoring the event keeps Qt from closing the window itself. It is hidden instead, so the panes,
// the counters and a paused script are still there when it opens again.
void Form9::closeEvent(QCloseEvent* e)
{
    e->ignore();
    Form_QueryUnload();
}

void Form9::resizeEvent(QResizeEvent* e)
{
    VForm::resizeEvent(e);
    Form_Resize();
}

// Lays the controls out in twips from the window's size: columns from the width W, rows from the
// height H. The two halves are independent, and each is skipped when the window is too small for
// it, leaving its controls where they were.
void Form9::Form_Resize()
{
    if (isMinimized()) app().pump.DoEvents();
    const int menuH = menuBar->sizeHint().height();
    menuBar->setGeometry(0, 0, width(), menuH);
    client_->setGeometry(0, menuH, width(), qMax(0, height() - menuH));
    const int W = Twips(width());
    // The row distances below are counted from the outer height, so the frame's share is added to
    // the client height.
    const int H = Twips(client_->height()) + kFrameTwips;

    // P is the left edge of the trace pane. At W = 18000 it is 8300: the script pane runs from 120
    // to 8300, and the trace pane is 9500 wide and ends at 17800, 200 short of the window's edge.
    const int P = W / 2 - 700;
    // From about 1640 twips downwards the script pane's width would be zero or negative.
    if (P - 120 > 0) {
        SetWidthTwips(RichTextBox1_MsgBd[0], P - 120);
        SetLeftTwips(CmdClearScreen9MsgBd[0], P - 120 - WidthTwips(CmdClearScreen9MsgBd[0]));
        // Half of the space left beside the button: with P = 8300 and a width of 1500 it is 3340.
        // In a window too narrow for that the button keeps its last place.
        const int sendLeft = (P - 120 - WidthTwips(CmdSendScript)) / 2;
        if (sendLeft > 0) SetLeftTwips(CmdSendScript, sendLeft);
        SetLeftTwips(RichTextBox1_MsgBd[1], P);
        SetWidthTwips(RichTextBox1_MsgBd[1], P + 1200);
        SetLeftTwips(CmdScriptOnOff[1], P);
        const int testLeft = P + 150 + WidthTwips(CmdScriptOnOff[1]);
        for (QWidget* b : {static_cast<QWidget*>(CmdScriptOpEnableBrakeSyncTimings), static_cast<QWidget*>(CmdScriptOverloadTest),
                           static_cast<QWidget*>(CmdReverse_State2_Test)})
            SetLeftTwips(b, testLeft);
        // The node-guard counters follow the bus-test buttons.
        int testRight = 0;
        for (QWidget* b : {static_cast<QWidget*>(CmdScriptOpEnableBrakeSyncTimings), static_cast<QWidget*>(CmdScriptOverloadTest),
                           static_cast<QWidget*>(CmdReverse_State2_Test)})
            testRight = qMax(testRight, testLeft + WidthTwips(b));
        // From here the controls form a chain, each placed by the right edge of its neighbour:
        // test buttons, clear button, labels, counters. A wider caption therefore pushes the later
        // ones along and does not cover them.
        SetLeftTwips(CmdClearTrace, testRight + 120);
        const int labelLeft = testRight + 120 + WidthTwips(CmdClearTrace) + 120;
        for (int k = 0; k < 2; ++k) {
            SetLeftTwips(Label2[k], labelLeft);
            // Measured from the wider of the two labels, so that both counters line up.
            SetLeftTwips(TraceCount[k], labelLeft + qMax(WidthTwips(Label2[0]), WidthTwips(Label2[1])) + 60);
        }
        SetLeftTwips(CmdClearScreen9MsgBd[1], W - 240 - WidthTwips(CmdClearScreen9MsgBd[1]));
    }

    const int B = H - 360;
    // The panes begin at 450 and get a height of B - 2115, so they end at B - 1665, 15 twips above
    // the highest row at B - 1650. A change to either number must keep that gap.
    if (B - 2115 > 0) {
        for (MsgPane* p : RichTextBox1_MsgBd) SetHeightTwips(p, B - 2115);
        struct Row {
            int k;
            std::vector<QWidget*> controls;
        };
        // In the rows below, k is the distance of a row's top above B, so a larger k stands
        // higher: 1650 is the script's path and 750 the lowest row.
        std::vector<QWidget*> row1050 = {CmdSendMsg[0], CmdSendMsg[3], CmdHelp_RdWr, LabelMsgUnits};
        for (QLineEdit* t : TextTxMisc) row1050.push_back(t);
        const Row rows[] = {
            {1650, {TextScriptFilePathName[0]}},
            {1560, {Label2[0], TraceCount[0]}},
            {1440, {CmdClearTrace}},
            {1290, {Label1.begin(), Label1.end()}},
            {1200, {Label2[1], TraceCount[1]}},
            {1050, row1050},
            {750, {CmdSendMsg[1], CmdSendMsg[2], TextScriptFilePathName[1]}},
        };
        for (const Row& r : rows)
            for (QWidget* w : r.controls) SetTopTwips(w, B - r.k);
        // The bus-test buttons stay beside the lower controls, between the panes and the trace
        // file's path.
        SetTopTwips(CmdScriptOpEnableBrakeSyncTimings, B - 1650);
        // The three tops are 300 twips apart, the height the buttons were placed with, so they
        // stack without overlapping.
        SetTopTwips(CmdScriptOverloadTest, B - 1350);
        SetTopTwips(CmdReverse_State2_Test, B - 1050);
    }
}

// ---------------------------------------------------------------------------------------------

