/*
 * Builds the boot-loader upgrade window and serves its file list, its COB-ID choice, its terminal
 * and the boot commands that other steps use. The chosen method sets BootTxCobId and BootRxCobId
 * in the shared state, and each command sent here takes its id from there. While Timer3 is active,
 * ServeTimer3 drains received frames into RichTextBox1. A procedure that reads the replies itself
 * must therefore hold bootBusy_, stop the timer and start it again at its end. Position and file
 * list come from the settings file at construction and go back to it when the window closes.
 */
#include "upgrade/form3.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QTextCursor>

#include "app/controls.h"
#include "app/layoutkit.h"
#include "app/form1.h"
#include "app/settings.h"
#include "app/vantor.h"
#include "link/procedure.h"
#include "link/textconv.h"
#include "link/valuehelpers.h"

namespace {
// The number of entries Combo1PgmFile_Change keeps in the file list.
constexpr int kRecentFiles = 5;
constexpr int kMethods = 128;  // "Classic Method", then the specific method of nodes 01h..7Fh

// Made without a parent; adding the box to the form's layout gives it the form as owner, so each
// box has to be placed there.
QLineEdit* Box(const QString& text = QString())
{
    auto* e = new QLineEdit(text);
    return e;
}
} // namespace

// The callback writes to RichTextBox1, which is created only further down, so exchange_ must not
// deliver a byte before that. Filling the method list and loading the settings come last because
// both write to the widgets.
Form3::Form3(Vantor& app)
    : VForm(app, 3, QStringLiteral("CANopen Upgrade Window Screen (v9.20) June 20, 2016")),
      exchange_(app.link, [this](int b) { Display_Ascii_to_Form3_RichTextBox1(b); })
{
    auto* lay = new QGridLayout(this);
    Combo1PgmFile = new QComboBox;
    Combo1PgmFile->setObjectName(QStringLiteral("Combo1PgmFile"));
    Combo1PgmFile->setEditable(true);
    // Return adds nothing to the list by itself; Combo1PgmFile_Change decides where a name goes.
    Combo1PgmFile->setInsertPolicy(QComboBox::NoInsert);
    // The default completer would finish a typed path with a listed one.
    Combo1PgmFile->setCompleter(nullptr);
    Combo1PgmFile->setToolTip(QStringLiteral("Select File or Browse"));
    Cmd3Browse = new QPushButton(QStringLiteral("Browse"));
    Combo_UnitNumber_Method = new QComboBox;
    Combo_UnitNumber_Method->setToolTip(
        QStringLiteral("Specific Method is to upgrade a known NodeId on a Bus with other units; Classic uses CobID "
                       "7F8h and 7F9h"));
    Text1UpgradeCob = {Box(), Box()};
    Text1UpgradeNodeId = Box();
    Label4 = new QLabel(QStringLiteral("Message: None"));
    Cmd3ClearScreens = new QPushButton(QStringLiteral("Clear Screens"));
    RichTextBox1 = new QTextEdit;
    RichTextBox1->setAcceptRichText(false);
    Text3Terminal = Box();
    Text3Terminal->setToolTip(QStringLiteral("After Unlock, Type ::? for help message"));
    Text1CanDongleStatus = Box();
    Cmd3SetBaud500 = new QPushButton(QStringLiteral("SetBusTo500k"));
    Cmd3Unlock = new QPushButton(QStringLiteral("Unlock"));
    Text3Status = Box(QStringLiteral("Status"));
    Text3Status->setObjectName(QStringLiteral("Text3Status"));
    // the longest texts the upgrade steps, the file reader and the download put there
    layoutkit::FitValues(Text3Status, {QStringLiteral("Download Failed, Checksum not zero:FFFFFFFF"),
                                       QStringLiteral("File ends without its end record (S7, S8 or S9)"),
                                       QStringLiteral("Caution: UnitType and FileType Mis-Match"),
                                       QStringLiteral("Not an Intel HEX record in line 9999999"),
                                       QStringLiteral("BootPatch Implementing...") + QString(30, u'*')});
    Cmd3Download = new QPushButton(QStringLiteral("Download"));
    // The starting pace count of a download, which reads it anew at each start, clamps it and then
    // adjusts it line by line.
    Text3InitialTxWaitCount = Box(QStringLiteral("4000"));
    // Eight is the most data bytes a classic CAN frame holds; the download refuses anything but a
    // whole number from 1 to 8.
    Text3MaxDLC = Box(QStringLiteral("8"));
    Text3WaitCount = Box();
    Text3LoadedAddr = Box();
    Text3DwnLoadTime = Box();

    // The last widget of each row raises the counter, so a widget added after it lands in the next
    // row.
    int row = 0;
    lay->addWidget(Combo1PgmFile, row, 0, 1, 3);
    lay->addWidget(Cmd3Browse, row++, 3);
    lay->addWidget(Combo_UnitNumber_Method, row, 0);
    lay->addWidget(Text1UpgradeCob[0], row, 1);
    lay->addWidget(Text1UpgradeCob[1], row, 2);
    lay->addWidget(Text1UpgradeNodeId, row++, 3);
    lay->addWidget(Label4, row++, 0, 1, 4);
    lay->addWidget(Cmd3Unlock, row, 0);
    lay->addWidget(Cmd3Download, row, 1);
    lay->addWidget(Text3Status, row++, 2, 1, 2);
    for (auto [box, name] : {std::pair{Text3InitialTxWaitCount, "Text3InitialTxWaitCount"}, std::pair{Text3MaxDLC, "Text3MaxDLC"},
                             std::pair{Text3WaitCount, "Text3WaitCount"}, std::pair{Text3LoadedAddr, "Text3LoadedAddr"},
                             std::pair{Text3DwnLoadTime, "Text3DwnLoadTime"}})
        box->setObjectName(QString::fromLatin1(name));
    // captions beside and above the boxes they name
    const auto caption = [](const char* name, const char* text, QWidget* box, layoutkit::Side side) {
        auto* l = new QLabel(QString::fromLatin1(text));
        l->setObjectName(QString::fromLatin1(name));
        if (side == layoutkit::Side::Left) l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        layoutkit::Pair(l, box, side);
        return l;
    };
    using layoutkit::Side;
    lay->addWidget(caption("LabelInitialTxWaitCount", "Initial Tx Wait Count", Text3InitialTxWaitCount, Side::Left), row, 0);
    lay->addWidget(Text3InitialTxWaitCount, row, 1);
    lay->addWidget(caption("LabelMaxDLC", "Max DLC", Text3MaxDLC, Side::Left), row, 2);
    lay->addWidget(Text3MaxDLC, row++, 3);
    lay->addWidget(caption("LabelWaitCount", "Wait Count", Text3WaitCount, Side::Above), row, 0);
    lay->addWidget(caption("LabelLoadedAddress", "Loaded Address", Text3LoadedAddr, Side::Above), row, 1);
    lay->addWidget(caption("LabelDownloadTime", "Download Time", Text3DwnLoadTime, Side::Above), row++, 2);
    lay->addWidget(Text3WaitCount, row, 0);
    lay->addWidget(Text3LoadedAddr, row, 1);
    lay->addWidget(Text3DwnLoadTime, row++, 2);
    lay->addWidget(Text1CanDongleStatus, row, 0, 1, 2);
    lay->addWidget(Cmd3SetBaud500, row, 2);
    lay->addWidget(Cmd3ClearScreens, row++, 3);
    lay->addWidget(RichTextBox1, row++, 0, 1, 4);
    lay->addWidget(Text3Terminal, row++, 0, 1, 4);

    buildSteps(lay);
    onUserClick(Cmd3SetBaud500, &Form3::Cmd3SetBaud500_Click);
    connect(Cmd3Browse, &QPushButton::clicked, this, [this] { Cmd3Browse_Click(); });
    connect(Cmd3ClearScreens, &QPushButton::clicked, this, [this] { Cmd3ClearScreens_Click(); });
    onUserClick(Cmd3Unlock, &Form3::Cmd3Unlock_Click);
    onUserClick(Cmd3Download, &Form3::Cmd3Download_Click);
    connect(Combo_UnitNumber_Method, &QComboBox::activated, this, [this](int i) { Combo_UnitNumber_Method_Click(i); });
    // A file picked from the list, or a name confirmed in the box with Return or the keypad's
    // Enter, is a committed choice. The keys reach the box's line edit through the combo box,
    // which hands them on past the line edit's event filters: its own signal tells the Enter.
    connect(Combo1PgmFile, &QComboBox::activated, this, [this](int) { Combo1PgmFile_Change(); });
    connect(Combo1PgmFile->lineEdit(), &QLineEdit::returnPressed, this, [this] { Combo1PgmFile_Change(); });
    // Nothing goes out while the user types; Return (13) sends the line as a whole.
    OnKeyPress(Text3Terminal, [this](int k) {
        if (k == 13) SendTerminalLine();
    });
    // The user returning to the terminal lets the terminal timer run again.
    RichTextBox1->installEventFilter(this);
    // Mouse presses in a text edit arrive at its viewport but focus events at the widget itself,
    // so eventFilter needs to watch both.
    RichTextBox1->viewport()->installEventFilter(this);

    // This also sets the COB-ID pair, so the shared state holds a valid pair as soon as the window
    // exists.
    FillUpgradeMethods();
    Form_Load();
}

// Only watches: the event goes on to the base class, so clicking and selecting text work as usual.
bool Form3::eventFilter(QObject* o, QEvent* e)
{
    if ((o == RichTextBox1 && e->type() == QEvent::FocusIn) ||
        (o == RichTextBox1->viewport() && e->type() == QEvent::MouseButtonPress))
        Timer3.start();
    return VForm::eventFilter(o, e);
}

void Form3::Form_Load()
{
    const QString& dir = app().st.glbWorkDir;
    if (dir.isEmpty()) return;
    // Block 3 is the one Form_QueryUnload writes; the two numbers must stay the same.
    const auto lines = settings::ReadBlockLines(settings::FilePath(dir), 3);
    if (!lines) return; // no file: the window keeps its design
    for (const QString& line : *lines) {
        QString key, value;
        settings::SplitItem(line, key, value);
        if (key == QStringLiteral("Left") || key == QStringLiteral("Top")) {
            // A position no window can take ends the reading; the keys before it stay applied.
            const auto twips = settings::KeyNumber(value);
            if (!twips) return;
            // Each key moves one axis and keeps the other, so Left and Top may come in either
            // order.
            if (key == QStringLiteral("Left")) move(settings::Pixels(*twips), y());
            else move(x(), settings::Pixels(*twips));
        } else if (key == QStringLiteral("PgmList")) Combo1PgmFile->addItem(value);
        else if (key == QStringLiteral("PgmText")) Combo1PgmFile->setEditText(value);
    }
}

// Writes the window's block and hides it; without a work folder it only hides. The list entries
// are written before PgmText because adding the first entry to an empty combo box selects it and
// replaces the text. Form_Load applies the keys in file order, so the saved text has to come last
// to prevail.
void Form3::Form_QueryUnload()
{
    const QString& dir = app().st.glbWorkDir;
    if (!dir.isEmpty()) {
        // Positions are stored in twips, and Form_Load turns them back into pixels.
        QStringList keys = {QStringLiteral("Left=") + QString::number(settings::Twips(layoutkit::StoredPos(this).x())),
                            QStringLiteral("Top=") + QString::number(settings::Twips(layoutkit::StoredPos(this).y()))};
        for (int i = 0; i < Combo1PgmFile->count(); ++i) keys << QStringLiteral("PgmList=") + Combo1PgmFile->itemText(i);
        keys << QStringLiteral("PgmText=") + Combo1PgmFile->currentText();
        settings::RewriteSettings(settings::FilePath(dir), 3, keys, 1, 14);
    }
    hide();
}

void Form3::closeEvent(QCloseEvent* e)
{
    // The window is never destroyed: its block is written and it hides.
    e->ignore();
    Form_QueryUnload();
}

// Each showing takes the node id afresh from the main window, as this window is hidden rather than
// rebuilt.
void Form3::showEvent(QShowEvent* e)
{
    VForm::showEvent(e);
    Form_Activate();
}

void Form3::Form_Activate()
{
    Link& link = app().link;
    // The box holds a hexadecimal number; text that does not parse leaves the earlier node id in
    // force.
    if (auto id = vb::ParseHex(app().form1().Text1_NodeId->text())) link.glbNodeId = static_cast<int>(*id);
    Text1UpgradeNodeId->setText(vb::Hex(link.glbNodeId));
    Label4->setText(QString());
}

// Keeps each list index equal to its node id, with 0 for the classic method: index 16 is node 10h.
// Combo_UnitNumber_Method_Click uses the index as the node id, so an entry inserted in between
// would shift the COB-IDs.
void Form3::FillUpgradeMethods()
{
    Combo_UnitNumber_Method->clear();
    Combo_UnitNumber_Method->addItem(QStringLiteral("Classic Method"));
    for (int n = 1; n < kMethods; ++n)
        Combo_UnitNumber_Method->addItem(HexFixed(n, 1) + QStringLiteral("h Specific Method"));
    const int node = app().link.glbNodeId;
    // The whole chain of conditions selects 0: a boot version below 20 or a node outside 1 to 127
    // means the classic method.
    const int pick = app().st.BootVersion < 20 || node <= 0 || node >= kMethods ? 0 : node;
    Combo_UnitNumber_Method->setCurrentIndex(pick);
    // Setting the index in code does not emit activated, so the handler is called by hand to bring
    // the COB-IDs in line.
    Combo_UnitNumber_Method_Click(pick);
}

// Turns a list index into the COB-ID pair that the following commands use. A specific method takes
// the CANopen default SDO pair of the node: index 5 sends on 605h and receives on 585h. An index
// of 0, or one outside the list such as the -1 of an empty selection, falls back to the classic
// pair.
void Form3::Combo_UnitNumber_Method_Click(int listIndex)
{
    AppState& st = app().st;
    if (listIndex <= 0 || listIndex >= kMethods) {
        st.BootTxCobId = 0x7F8;
        st.BootRxCobId = 0x7F9;
    } else {
        st.BootTxCobId = 0x600 + listIndex;
        st.BootRxCobId = 0x580 + listIndex;
    }
    showCobIds();
}

// Shows the pair held in the shared state; the commands take their id from there and not from
// these boxes.
void Form3::showCobIds()
{
    Text1UpgradeCob[0]->setText(vb::Hex(app().st.BootTxCobId));
    Text1UpgradeCob[1]->setText(vb::Hex(app().st.BootRxCobId));
}

void Form3::Combo1PgmFile_Change()
{
    if (changingList_) return; // setting the box's own text comes back here
    // Has to be cleared at the end: a return in between would leave it set, and every later call
    // would do nothing.
    changingList_ = true;
    // Taken as a copy, since removing and inserting entries below can change the text in the box.
    const QString text = Combo1PgmFile->currentText();
    if (!text.isEmpty()) {
        // Case counts, so two paths that differ only in case are two entries.
        const int found = Combo1PgmFile->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (found < 0 && Combo1PgmFile->count() < kRecentFiles) {
            // A new file joins a list that is not full at its end.
            Combo1PgmFile->addItem(text);
            Combo1PgmFile->setCurrentIndex(Combo1PgmFile->count() - 1);
        } else {
            // A listed file moves to the top; a new file on a full list goes on top and the last
            // entry drops off.
            if (found >= 0) Combo1PgmFile->removeItem(found);
            while (Combo1PgmFile->count() >= kRecentFiles) Combo1PgmFile->removeItem(Combo1PgmFile->count() - 1);
            // Room was made first, so the list ends with five entries at most. The loop above also
            // shortens a longer list, which Form_Load can bring in because it adds every PgmList
            // line.
            Combo1PgmFile->insertItem(0, text);
            Combo1PgmFile->setCurrentIndex(0);
        }
        Combo1PgmFile->setEditText(text);
    }
    changingList_ = false;
}

void Form3::Cmd3Browse_Click()
{
    const QString current = Combo1PgmFile->currentText();
    // Either separator may occur, and the later one ends the folder: "C:/fw/a.kvt" gives "C:/fw/".
    // A bare file name gives an empty folder.
    const int cut = std::max(current.lastIndexOf(u'\\'), current.lastIndexOf(u'/'));
    const QString folder = cut >= 0 ? current.left(cut + 1) : QString();
    const QString filter = QStringLiteral("All Files (*.*);;Torvex (*.qrx);;ZRK (*.kvt);;Torvex=*.qrx; ZRK=*.kvt (*.qrx *.kvt)");
    const QString chosen = app().dialogs.OpenFileName(this, QString(), folder, filter,
                                                      QStringLiteral("Torvex=*.qrx; ZRK=*.kvt (*.qrx *.kvt)"));
    if (chosen.isEmpty()) return; // cancelled: the file name stays
    // The text must be in the box first, because Combo1PgmFile_Change reads it from there.
    Combo1PgmFile->setEditText(chosen);
    Combo1PgmFile_Change();
}

void Form3::Cmd3ClearScreens_Click()
{
    RichTextBox1->clear();
    Text3Terminal->clear();
}

void Form3::Display_Ascii_to_Form3_RichTextBox1(int b)
{
    // A cursor of its own puts the byte at the end of the document, wherever the user has clicked
    // in the text.
    QTextCursor c(RichTextBox1->document());
    c.movePosition(QTextCursor::End);
    c.insertText(ByteToPrintable(b & 0xFF));
}

// --- boot-loader exchange ---

void Form3::SetBootCobIdMethod()
{
    AppState& st = app().st;
    const int node = app().link.glbNodeId;
    const double v = st.BootVersion;
    // The specific method needs a version of 10 to 17, or 20 and above, and a node from 1 to 127.
    // Version 12 with node 5 gives the pair 605h and 585h; version 18 with the same node stays
    // with the classic pair.
    const bool specific = (v >= 20 || (v >= 10 && v <= 17)) && node > 0 && node < kMethods;
    Combo_UnitNumber_Method->setCurrentIndex(specific ? node : 0);
    Combo_UnitNumber_Method_Click(specific ? node : 0);
    Cmd3SetBaud500->setEnabled(!specific);
}

void Form3::Cmd3Unlock_Click()
{
    // Refuses a second start while another boot procedure runs. It stands before the timer is
    // touched, so a refused click cannot restart Timer3 in the middle of a download.
    const ProcedureGuard guard(bootBusy_);
    if (!guard) return;
    const UserInputHold hold(app().pump); // the step's transfers belong together
    // With the timer running, ServeTimer3 could take the loader's answer from the adapter before
    // the exchange reads it.
    Timer3.stop();
    Text3Status->setText(QStringLiteral("Unlocking..."));
    const bool unlocked = exchange_.Unlock(static_cast<uint32_t>(app().st.BootTxCobId));
    Text3Status->setText(unlocked ? QStringLiteral("Unlocked") : QStringLiteral("Unlock Failed"));
    Timer3.start();
}

// Neither takes bootBusy_ nor stops Timer3, so the caller must have done both, as the download has
// when it asks for the checksum.
boot::Reply Form3::BootCommand(const QString& line)
{
    return exchange_.Command(static_cast<uint32_t>(app().st.BootTxCobId), line);
}

// Sends the command with a colon in front, so ":k" goes out as "::k", and repeats it until an
// answer is acknowledged. True comes back at the first acknowledgement, false when all attempts
// are used up; with attempts at 0 nothing is sent.
bool Form3::SendAnyBootCmd(const QString& command, int attempts, int timeoutMs)
{
    const QString line = QStringLiteral(":") + command;
    const boot::CommandRule rule = boot::RuleFor(QString(), timeoutMs);
    for (int i = 0; i < attempts; ++i) {
        exchange_.SendLine(static_cast<uint32_t>(app().st.BootTxCobId), line);
        if (exchange_.Read(rule).acknowledged) return true;
    }
    return false;
}

// Returns six characters of the answer, from index 6 on. They are cut out whether or not the
// command was acknowledged, and a short answer gives fewer or none, so success shows only in the
// status text.
QString Form3::Read_Memory_System()
{
    Text3Status->setText(QStringLiteral("Memory System?..."));
    const boot::Reply r = BootCommand(QStringLiteral("::i"));
    Text3Status->setText(r.acknowledged ? QStringLiteral("Memory_System") : QStringLiteral("Memory_System Failed"));
    return QString::fromLatin1(r.text).mid(6, 6);
}

QString Form3::GetBootChecksum()
{
    const boot::Reply r = BootCommand(QStringLiteral("::k"));
    if (!r.acknowledged) return QLatin1String(boot::kNoChecksum);
    // Eight digits from index 4 on. A shorter answer gives a shorter text, which the download,
    // comparing with "00000000", treats as a failure.
    return QString::fromLatin1(r.text).mid(4, 8);
}

// Sends the typed line as it stands, without adding a colon, and does not wait for an answer: once
// Timer3 runs again, ServeTimer3 shows what comes back. While another procedure is busy nothing is
// sent and the typed text stays.
void Form3::SendTerminalLine()
{
    const ProcedureGuard guard(bootBusy_);
    if (!guard) return;
    const UserInputHold hold(app().pump); // the step's transfers belong together
    const QString line = Text3Terminal->text();
    Timer3.stop();
    exchange_.SendLine(static_cast<uint32_t>(app().st.BootTxCobId), line);
    Text3Terminal->clear();
    Timer3.start();
}

// Shows received frames and the adapter status, and returns whether a frame came in. With Timer3
// stopped it touches neither queue nor adapter, which leaves the replies to the running procedure.
bool Form3::ServeTimer3()
{
    if (!Timer3.isActive()) return false;
    Link& link = app().link;
    bool any = false;
    // A bounded drain: a flooded bus cannot hold the main loop here.
    for (int n = 0; n < 256; ++n) {
        CanMsg m;
        double stamp = 0;
        // Frames already set aside in the queue go first and keep their own time stamp; one read
        // straight from the adapter is stamped now. A nonzero read result ends the drain.
        if (!link.MiscRxQueue.pop(m, stamp)) {
            if (link.adapter().CAN_Read(m) != 0) break;
            stamp = link.TimeStampSeconds();
        }
        any = true;
        link.TraceCanMsg(1, QStringLiteral("<< "), m, stamp);
        for (int i = 0; i < m.dataLen(); ++i) Display_Ascii_to_Form3_RichTextBox1(m.DATA[i]);
    }
    // Scrolled once per batch, and only when something arrived, so an idle bus leaves the user's
    // cursor where it is.
    if (any) RichTextBox1->moveCursor(QTextCursor::End);
    // Read on each pass, frames or not, so the status shown stays current on a silent bus.
    app().st.glbRetCanStatus = link.adapter().CAN_Status();
    Text1CanDongleStatus->setText(CanStatusText(app().st.glbRetCanStatus));
    return any;
}
