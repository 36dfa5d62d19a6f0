#include "app/form1.h"
#include "app/layoutkit.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QScreen>
#include <QScrollArea>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <QDir>

#include "app/forms.h"
#include "app/settings.h"
#include "app/vantor.h"
#include "link/textconv.h"

namespace {

QLineEdit* smallBox(const QString& text = QString(), int width = 40)
{
    auto* e = new QLineEdit(text);
    e->setMaximumWidth(width);
    return e;
}
} // namespace

Form1::Form1(Vantor& app) : VForm(app, 1, QString::fromLatin1(WindowCaption(1)))
{
    // Three columns of controls with the message lists beside them; on a screen too small for
    // them the control set scrolls inside the window.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    scroll_ = new QScrollArea;
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll_);
    auto* content = new QWidget;
    scroll_->setWidget(content);
    auto* top = new QHBoxLayout(content);
    leftColumn = new QVBoxLayout;
    middleColumn = new QVBoxLayout;
    rightColumn = new QVBoxLayout;
    top->addLayout(leftColumn, 0);
    top->addLayout(middleColumn, 0);
    top->addLayout(rightColumn, 1);

    // Adapter group
    auto* adapterBox = new QGroupBox;
    auto* ag = new QGridLayout(adapterBox);
    CAN_InitKey = new QPushButton(QStringLiteral("CAN_Init"));
    CAN_CloseKey = new QPushButton(QStringLiteral("CAN_Close"));
    CAN_StatusKey = new QPushButton(QStringLiteral("CAN_Status"));
    CAN_VersionInfoKey = new QPushButton(QStringLiteral("CAN_VersionInfo"));
    ListBox1_BaudSelect = new QListWidget;
    for (const char* item : BaudListItems) ListBox1_BaudSelect->addItem(QString::fromLatin1(item));
    ListBox1_BaudSelect->setMaximumHeight(90);
    Label2 = new QLabel(QStringLiteral("Closed"));
    LabelCanStatus = new QLabel;
    CheckMonitorSdo = new QCheckBox(QStringLiteral("Cycle Reading of Indexes"));
    CheckMonitorSdo->setToolTip(QStringLiteral("Background must be on to Cycle Reading of Indexes"));
    Text1_NodeId = smallBox(QStringLiteral("41"));
    Label8glbNodeId = new QLabel(QStringLiteral("for NodeId ??"));
    Label8glbNodeId->setToolTip(QStringLiteral("Type new value in LSS box, then cycle background for new NodeId"));
    Label8glbUnitType = new QLabel(QStringLiteral("for UnitType ??"));
    Label8glbUnitType->setToolTip(QStringLiteral("Click to switch unit type"));
    cmdBackground = new QPushButton(QStringLiteral("Background is On"));
    cmdBackground->setToolTip(QStringLiteral("To Monitor the CAN Bus"));
    ag->addWidget(CAN_InitKey, 0, 0);
    ag->addWidget(CAN_CloseKey, 0, 1);
    ag->addWidget(CAN_StatusKey, 1, 0);
    ag->addWidget(CAN_VersionInfoKey, 1, 1);
    ag->addWidget(ListBox1_BaudSelect, 0, 2, 3, 1);
    ag->addWidget(Label2, 2, 0, 1, 2);
    ag->addWidget(LabelCanStatus, 3, 0, 1, 3);
    ag->addWidget(Text1_NodeId, 4, 0);
    ag->addWidget(Label8glbNodeId, 4, 1);
    ag->addWidget(Label8glbUnitType, 4, 2);
    ag->addWidget(cmdBackground, 5, 0);
    ag->addWidget(CheckMonitorSdo, 5, 1, 1, 2);
    leftColumn->addWidget(adapterBox);

    // Tick displays and link counters
    auto* linkBox = new QGroupBox;
    auto* lg = new QGridLayout(linkBox);
    TextTimerDisplay = smallBox(QString(), 100);
    TextTimerDisplay->setToolTip(QStringLiteral("Timer Counter in Sec"));
    Label9 = new QLabel(QStringLiteral(" Background Clock"));
    // the queue boxes' heading, each word over its own column
    const QStringList queueHeadings = layoutkit::ColumnHeadings(QStringLiteral("IN          OUT"));
    for (int i = 0; i < 2; ++i) {
        Label34[i] = new QLabel(queueHeadings.value(i));
        Label34[i]->setObjectName(QStringLiteral("Label34_%1").arg(i));
    }
    for (int i = 0; i < 2; ++i) {
        Text1SDOQueSize[i] = smallBox(QStringLiteral("0"), 30);
        Text1MiscQueSize[i] = smallBox(QStringLiteral("0"), 30);
    }
    LblNoReply = new QLabel(QStringLiteral("0"));
    LblWrngIndx = new QLabel(QStringLiteral("0"));
    Lbl1RxOverTime = new QLabel(QStringLiteral("0"));
    Text1Overtime = smallBox(QStringLiteral("311"), 60);
    Label5 = new QLabel(QStringLiteral("glbNoReplyTimeouts="));
    Label12 = new QLabel(QStringLiteral("glbWrongIndexReply="));
    Label33 = new QLabel(QStringLiteral("glbRxOvertime="));
    lg->addWidget(TextTimerDisplay, 0, 0);
    lg->addWidget(Label9, 0, 1, 1, 2);
    lg->addWidget(Label34[0], 1, 1);
    lg->addWidget(Label34[1], 1, 2);
    lg->addWidget(Text1SDOQueSize[1], 2, 1);
    lg->addWidget(Text1SDOQueSize[0], 2, 2);
    lg->addWidget(Text1MiscQueSize[1], 3, 1);
    lg->addWidget(Text1MiscQueSize[0], 3, 2);
    lg->addWidget(Label5, 4, 0);
    lg->addWidget(LblNoReply, 4, 1);
    lg->addWidget(Label12, 5, 0);
    lg->addWidget(LblWrngIndx, 5, 1);
    lg->addWidget(Label33, 6, 0);
    lg->addWidget(Lbl1RxOverTime, 6, 1);
    lg->addWidget(Text1Overtime, 6, 2);
    layoutkit::Pair(Label34[0], Text1SDOQueSize[1], layoutkit::Side::Above);
    layoutkit::Pair(Label34[1], Text1SDOQueSize[0], layoutkit::Side::Above);
    leftColumn->addWidget(linkBox);

    List1 = new QListWidget;
    List1->setUniformItemSizes(true);
    List1->setMinimumHeight(120);
    rightColumn->addWidget(List1, 1);

    CmdNodeAndBaud = new QPushButton(QStringLiteral("NodeId and Baud"));
    CmdHybrid = new QPushButton(QStringLiteral("Hybrid and Torque"));
    static const char* const k6060Captions[6] = {"1", "3", "6", "8", "4", "-4"};
    for (int i = 0; i < 6; ++i) Cmd6060[i] = new QPushButton(QString::fromLatin1(k6060Captions[i]));

    buildGrid();
    buildControls();
    leftColumn->addStretch(1);
    middleColumn->addStretch(1);
    // The window opens at the size of its controls, or as large as the screen allows.
    QSize size = sizeHint();
    if (QScreen* s = screen()) size = size.boundedTo(s->availableGeometry().size() - QSize(16, 48));
    resize(size);
    Form_Load();

    connect(CAN_InitKey, &QPushButton::clicked, this, [this] { CAN_InitKey_Click(); });
    connect(CAN_CloseKey, &QPushButton::clicked, this, [this] { CAN_CloseKey_Click(); });
    connect(CAN_StatusKey, &QPushButton::clicked, this, [this] { CAN_StatusKey_Click(); });
    connect(CAN_VersionInfoKey, &QPushButton::clicked, this, [this] { CAN_VersionInfoKey_Click(); });
}

QSize Form1::sizeHint() const
{
    return scroll_->widget()->sizeHint();
}

void Form1::closeEvent(QCloseEvent* e)
{
    // Closing the main window ends the program's loop: the window is kept, only hidden. Every
    // wait still running (inside the tick, a pause of some procedure) ends at once from here on.
    app().pump.setProgramClosing(true);
    Form_QueryUnload();
    e->ignore();
    hide();
}

void Form1::Form_Load()
{
    auto& st = app().st;
    if (st.glbWorkDir.isEmpty()) st.glbWorkDir = settings::WorkDirFor(QDir::toNativeSeparators(QDir::currentPath()));
    const auto items = settings::ReadBlockItems(settings::FilePath(st.glbWorkDir), 1);
    if (!items) return; // no file: the design values stay
    for (const QString& item : *items) {
        QString key, value;
        settings::SplitItem(item, key, value);
        if (key == QStringLiteral("NodeId")) {
            Text1_NodeId->setText(value); // the text as it stands
            continue;
        }
        if (key != QStringLiteral("Left") && key != QStringLiteral("Top") && key != QStringLiteral("NodeBaud"))
            continue; // other keys are ignored
        // A value the window cannot take ends the reading; the keys before it stay applied.
        const auto number = settings::KeyNumber(value);
        if (!number) return;
        const int n = *number < 0 ? 0 : *number;
        if (key == QStringLiteral("Left")) {
            move(n / settings::kTwipsPerPixel, y());
        } else if (key == QStringLiteral("Top")) {
            move(x(), n / settings::kTwipsPerPixel);
        } else {
            if (n >= ListBox1_BaudSelect->count()) return;
            ListBox1_BaudSelect->setCurrentRow(n);
        }
    }
}

void Form1::Form_QueryUnload()
{
    auto& st = app().st;
    closeByPortLabel();
    cmdBackground->setText(QStringLiteral("Background is Off"));
    const QStringList keys = {
        QStringLiteral("Left=") + QString::number(layoutkit::StoredPos(this).x() * settings::kTwipsPerPixel),
        QStringLiteral("Top=") + QString::number(layoutkit::StoredPos(this).y() * settings::kTwipsPerPixel),
        QStringLiteral("NodeId=") + Text1_NodeId->text(),
        QStringLiteral("NodeBaud=") + QString::number(ListBox1_BaudSelect->currentRow()),
    };
    // No message on failure: a file that cannot be read or written is left as it was.
    settings::RewriteSettings(settings::FilePath(st.glbWorkDir), 1, keys, 1, 14);
}

void Form1::AddMsgListLine(const QString& text)
{
    const int n = List1->count();
    if (n < MsgListCap::kFull) List1->addItem(text);
    else if (n < MsgListCap::kDrop) List1->addItem(QString::fromLatin1(MsgListCap::kWarning));
    else return;
    List1->setCurrentRow(List1->count() - 1);
}

void Form1::CANinit(int code)
{
    auto& st = app().st;
    auto& adapter = app().link.adapter();
    if (st.CloseAfterPass) {
        // A close that still waits for the tick's pass is done first, as it was asked first.
        st.CloseAfterPass = false;
        closeByPortLabel();
    }
    if (Label2->text().left(6) == QStringLiteral("Closed") && !adapter.unavailableReason().isEmpty()) {
        // There is no such adapter here (an unknown plugin): nothing is opened, the port label
        // stays closed, and the message list says why.
        st.glbRetCanStatus = adapter.CAN_Status();
        Label2->setText(QStringLiteral("Closed, ") + QString::number(st.glbRetCanStatus));
        List1->clear();
        LabelCanStatus->setText(QString());
        AddMsgListLine(adapter.unavailableReason());
        return;
    }
    QString failure;
    if (Label2->text().left(6) == QStringLiteral("Closed")) {
        const uint32_t status = adapter.CAN_Init(static_cast<uint16_t>(code), 0);
        Label2->setText(QStringLiteral("Initted, ") + QString::number(status) + QStringLiteral(", ") + BaudCodeToText(code));
        // The status alone does not say that the interface is missing or busy: the message list does.
        if (status != 0) failure = adapter.openFailure();
    } else {
        st.glbRetCanStatus = adapter.CAN_Status();
        Label2->setText(QStringLiteral("Initted, ") + QString::number(st.glbRetCanStatus));
    }
    List1->clear();
    LabelCanStatus->setText(QString());
    if (!failure.isEmpty()) AddMsgListLine(failure);
}

void Form1::closeByPortLabel()
{
    auto& st = app().st;
    auto& adapter = app().link.adapter();
    if (Label2->text().left(7) == QStringLiteral("Initted")) {
        const uint32_t status = adapter.CAN_Close();
        Label2->setText(QStringLiteral("Closed, ") + QString::number(status));
    } else {
        st.glbRetCanStatus = adapter.CAN_Status();
        Label2->setText(QStringLiteral("Closed, ") + QString::number(st.glbRetCanStatus));
    }
}

void Form1::CANclose()
{
    EventPump& pump = app().pump;
    const Stopwatch watch(app().clock);
    app().st.CloseAfterPass = false; // a close waiting for the tick's pass is done here
    closeByPortLabel();
    // A little over a second of events (cut short when the program is closing).
    for (;;) {
        pump.DoEvents();
        const double elapsed = watch.elapsedMs();
        if (elapsed > 1000 || pump.programClosing()) break;
        pump.WaitForInput(static_cast<int>(1001 - elapsed));
    }
    LabelCanStatus->setText(QString());
}

void Form1::CAN_InitKey_Click()
{
    CANinit(BaudIndexToCode(ListBox1_BaudSelect->currentRow()));
}

void Form1::CAN_CloseKey_Click()
{
    CheckMonitorSdo->setChecked(false);
    auto& st = app().st;
    EventPump& pump = app().pump;
    if (app().busWorkRunning()) {
        // Clicked inside a pass of the polling tick or a long procedure: it finishes on the open
        // adapter, which is closed as soon as it is over.
        st.CloseAfterPass = true;
        return;
    }
    const Stopwatch watch(app().clock);
    for (;;) {
        const double elapsed = watch.elapsedMs();
        if (elapsed >= 311) pump.DoEvents();
        if (elapsed >= 311 || !st.PollFoundClosed || pump.programClosing()) break;
        pump.WaitForInput(static_cast<int>(311 - elapsed) + 1);
    }
    CANclose();
}

void Form1::CAN_StatusKey_Click()
{
    auto& st = app().st;
    st.glbRetCanStatus = app().link.adapter().CAN_Status();
    LabelCanStatus->setText(CanStatusText(st.glbRetCanStatus));
}

void Form1::CAN_VersionInfoKey_Click()
{
    char buffer[256] = {};
    app().link.adapter().CAN_VersionInfo(buffer);
    buffer[255] = 0;
    List1->addItem(QString::fromLatin1(buffer));
}
