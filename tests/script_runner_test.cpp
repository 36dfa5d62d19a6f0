// The script runner and the message rows of the message screen, on the simulated drive: the
// user writes a script into the script pane, clicks "Send Script" and the polling passes run it.

#include <QRegularExpression>

#include "fixture.h"
#include "trace/form9.h"

namespace {

// Gives each test an open port and a visible message screen. Both are needed before a script can
// run: a hidden screen pauses the runner.
struct ScriptRunTest : ProgramFixture {
    void SetUp() override
    {
        ProgramFixture::SetUp();
        openPort();
        f9().show();
        // Throws away whatever was sent while the port was opened, so that a test counts its own
        // frames only.
        takeSent();
    }
    Form9& f9() { return app->forms.as<Form9>(9); }
    // Pane 1 is the trace and pane 0 holds the script.
    QString trace() { return f9().RichTextBox1_MsgBd[1]->text(); }
    // Trace lines with their time stamps replaced by "T".
    QStringList traceLines()
    {
        QString t = trace();
        t.replace(QRegularExpression(QStringLiteral("\\d{5}\\.\\d{3},  ")), QStringLiteral("T,  "));
        QStringList l = t.split(QStringLiteral("\r\n"));
        // The trace ends with a line end, which leaves an empty piece behind the last split. Only
        // that piece is removed; a blank line copied from the script stays in the list as "".
        if (!l.isEmpty() && l.last().isEmpty()) l.removeLast();
        return l;
    }
    // The run state is read from the Tag of the button, not from its caption. A click that asks
    // for a stop changes the caption to "Stopping" first.
    bool running() { return Tag(f9().CmdSendScript) == QLatin1String("Execute"); }
    void setScript(const QString& text) { f9().RichTextBox1_MsgBd[0]->setText(text); }
    // Polling passes until the run ends; returns how many it took.
    int runToEnd(int limit = 100000)
    {
        int n = 0;
        // The limit keeps a script that loops with goto from hanging the test; reaching it is
        // reported as a failure below. One pass handles one script line and one more ends the run,
        // so a script of a single line takes 2.
        while (running() && n < limit) {
            app->PollCanBus();
            ++n;
        }
        EXPECT_FALSE(running()) << "the run did not end";
        return n;
    }
    int runScript(const QString& text)
    {
        setScript(text);
        ClickWidget(f9().CmdSendScript);
        return runToEnd();
    }
    // Empties the whole list of sent frames and not just those with this id, so a second call
    // right after it finds nothing.
    std::vector<CanMsg> sentWithId(uint32_t id)
    {
        std::vector<CanMsg> out;
        for (const CanMsg& m : takeSent())
            if (m.ID == id) out.push_back(m);
        return out;
    }
    // Reads the first time stamp of a line as seconds since midnight. A line without one gives -1,
    // which fails a check for a lower bound instead of passing by chance.
    static double stampOf(const QString& line)
    {
        static const QRegularExpression re(QStringLiteral("(\\d{5}\\.\\d{3}),  "));
        const auto m = re.match(line);
        return m.hasMatch() ? m.captured(1).toDouble() : -1;
    }
};

// Compares all eight data bytes whatever the length, so bytes behind the length must match as
// well.
bool sameFrame(const CanMsg& m, uint32_t id, uint8_t type, uint8_t len, std::array<uint8_t, 8> data)
{
    if (m.ID != id || m.MSGTYPE != type || m.LEN != len) return false;
    for (int i = 0; i < 8; ++i)
        if (m.DATA[i] != data[static_cast<size_t>(i)]) return false;
    return true;
}

} // namespace

TEST_F(ScriptRunTest, ReadLineSendsOneRequestAndTracesIt)
{
    // The simulated drive listens at node 41h, so a request to node 5 gets no reply. The trace
    // below therefore has three lines: start, request and end.
    link().glbNodeId = 5;
    EXPECT_EQ(runScript("rd 1000 00"), 2); // the line, then the end of the run
    const auto sent = takeSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_TRUE(sameFrame(sent[0], 0x605, 0, 8, {0x40, 0x00, 0x10, 0x00, 0, 0, 0, 0}));
    const QStringList lines = traceLines();
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^'start of script, \\d\\d/[A-Z][a-z]{2}/\\d{4}, \\d\\d:\\d\\d:\\d\\d$"))
                    .match(lines[0]).hasMatch()) << lines[0].toStdString();
    EXPECT_EQ(lines[1], ">> T,  Id=0605, Rtr=00, Data= 40 00 10 00 00 00 00 00    'Rd Idx1000h00");
    EXPECT_EQ(lines[2], "'end of script");
    // the script pane got a line end after its last line; the buttons are back
    EXPECT_EQ(f9().RichTextBox1_MsgBd[0]->text(), "rd 1000 00\r\n");
    EXPECT_EQ(f9().CmdSendScript->text(), "Send Script");
}

TEST_F(ScriptRunTest, ScriptAgainstTheDriveTracesRepliesCommentsAndTimeouts)
{
    // Each line shows one way into the trace: comments, blank lines, wait, delay and stop are
    // copied, requests are traced as frames with their replies, and the plain clear leaves
    // nothing. The "<<" finds no frame waiting and ends in a timeout.
    runScript("'read the device type\r\n"
              "\r\n"
              "rd 1000 00\r\n"
              "wait=20\r\n"
              "wr6040h00=6, wl=2\r\n"
              "delay=3\r\n"
              "<<\r\n"
              "clear\r\n"
              "stop\r\n"
              ">> id=0080, data=\r\n");
    const QStringList l = traceLines();
    // Node 41h makes the request id 600h + 41h = 641h and the reply id 580h + 41h = 5C1h. The
    // value is read low byte first: 92 01 02 00 is 00020192h, which is 131474.
    const QStringList want = {
        "'read the device type",
        "",
        ">> T,  Id=0641, Rtr=00, Data= 40 00 10 00 00 00 00 00    'Rd Idx1000h00",
        "<< T,  Id=05C1, Rtr=00, Data= 43 00 10 00 92 01 02 00    '131474",
        "wait=20",
        ">> T,  Id=0641, Rtr=00, Data= 2B 40 60 00 06 00 00 00    'Wr Idx6040h00 = 6",
        "<< T,  Id=05C1, Rtr=00, Data= 60 40 60 00 00 00 00 00",
        "delay=3",
        "<< 'timeout",
        "stop",
        "'end of script",
    };
    ASSERT_GE(l.size(), 1);
    // The start line is skipped because it carries the date and time of the run.
    EXPECT_EQ(l.mid(1), want);
    // nothing after the stop line was sent
    EXPECT_TRUE(sentWithId(0x80).empty());
}

TEST_F(ScriptRunTest, LinesThatAskForNothingAreNotTracedAndBrokenFormsAreReported)
{
    runScript("hello world\r\n"
              "   'an indented comment\r\n"
              "wr 6040h00=5\r\n"
              ">> id=zz, data= 01\r\n"
              "rd 1000\r\n"
              ">> data= 01 02 100\r\n"
              "rd 1000 00\r\n");
    // Eight lines are expected: the start, four refused lines, the request and its reply, and the
    // end. "hello world" and the indented comment add none.
    const QStringList l = traceLines();
    // a line without a command and a comment behind blanks are no comment or blank lines: the
    // trace does not copy them
    ASSERT_EQ(l.size(), 8);
    EXPECT_EQ(l[1], "wr 6040h00=5 'not sent: wr needs the form wr1000h00=value");
    EXPECT_TRUE(l[2].startsWith(">> id=zz, data= 01 'not sent: ")) << l[2].toStdString();
    EXPECT_EQ(l[3], "rd 1000 'not sent: rd needs an index and a sub-index");
    EXPECT_TRUE(l[4].startsWith(">> data= 01 02 100 'not sent: ")) << l[4].toStdString();
    EXPECT_TRUE(l[5].startsWith(">> T,  Id=0641")); // the good line still runs
    EXPECT_EQ(l[7], "'end of script");
    // Refused lines show up in the trace but put nothing on the bus, so the last rd is the one
    // frame sent.
    const auto sent = takeSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(uint32_t{sent[0].ID}, 0x641u);
}

TEST_F(ScriptRunTest, WaitEndsOnTimeAcrossMidnight)
{
    // The time of day starts again at 0 at midnight: 86399.8 + 0.5 would be 86400.3, a value the
    // clock does not reach. The wait has to cope with that wrap or it would not end.
    clock.set(86399.8); // 23:59:59.800
    runScript("wait=500\r\n>> id=0080, data=\r\n");
    const QStringList l = traceLines();
    ASSERT_EQ(l.size(), 4);
    EXPECT_EQ(l[1], "wait=500");
    // Takes the raw trace, because traceLines() has already replaced the stamps by "T". Index 2 is
    // the frame, behind the start line and the wait.
    const double sentAt = stampOf(trace().split("\r\n")[2]);
    // the wait began just after 23:59:59.800, so the frame goes out at 00:00:00.300 and a little
    EXPECT_GE(sentAt, 0.300);
    // The 20 ms on top leave room for the passes themselves while still catching a wait that ends
    // late.
    EXPECT_LT(sentAt, 0.320);
}

TEST_F(ScriptRunTest, GotoLoopStopsByTheButtonAndItsCountGoesOnAcrossRuns)
{
    // A script of a single goto has no end of its own, so the button is the way out of it.
    setScript("goto\r\n");
    ClickWidget(f9().CmdSendScript);
    for (int i = 0; i < 3; ++i) app->PollCanBus();
    // The second click only asks for the stop. The run is still on after it, which is why the
    // trace gets a fourth goto line before "stop script".
    ClickWidget(f9().CmdSendScript);
    EXPECT_EQ(f9().CmdSendScript->text(), "Stopping");
    app->PollCanBus(); // one more line, then the stop is noted
    app->PollCanBus(); // the run ends
    EXPECT_FALSE(running());
    EXPECT_EQ(f9().CmdSendScript->text(), "Send Script");
    QStringList l = traceLines();
    EXPECT_EQ(l.mid(1), QStringList({"goto Top 1", "goto Top 2", "goto Top 3", "goto Top 4", "stop script", "'end of script"}));

    // Emptying the trace does not touch the goto count: the first run ended at 4, so this one
    // begins with 5.
    f9().RichTextBox1_MsgBd[1]->clear();
    ClickWidget(f9().CmdSendScript);
    app->PollCanBus();
    // The stop is asked for after one pass, and the line run before it is noted becomes "goto Top
    // 6".
    ClickWidget(f9().CmdSendScript);
    runToEnd();
    l = traceLines();
    EXPECT_EQ(l.mid(1, 2), QStringList({"goto Top 5", "goto Top 6"}));
}

TEST_F(ScriptRunTest, ThirdClickGivesUpTheStopAndTheNextRunContinues)
{
    // Three frames with different ids, so the ids sent tell which line the run has reached.
    setScript(">> id=0080, data=\r\n>> id=0081, data=\r\n>> id=0082, data=\r\n");
    ClickWidget(f9().CmdSendScript);
    app->PollCanBus();
    ClickWidget(f9().CmdSendScript);
    // No polling pass lies between the second and the third click, so the stop has not been noted
    // yet. The third click drops it and leaves the run where it was, with two lines still to go.
    ClickWidget(f9().CmdSendScript);
    EXPECT_EQ(f9().CmdSendScript->text(), "Send Script");
    EXPECT_EQ(Tag(f9().CmdSendScript), "");
    for (int i = 0; i < 5; ++i) app->PollCanBus(); // the runner is not called
    std::vector<CanMsg> sent = takeSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(uint32_t{sent[0].ID}, 0x80u);

    // a hidden message screen pauses the run as well
    ClickWidget(f9().CmdSendScript);
    f9().hide();
    for (int i = 0; i < 5; ++i) app->PollCanBus();
    EXPECT_TRUE(takeSent().empty());
    f9().show();
    // Once the screen is visible again, the two remaining lines go out in order without another
    // click.
    runToEnd();
    sent = takeSent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(uint32_t{sent[0].ID}, 0x81u);
    EXPECT_EQ(uint32_t{sent[1].ID}, 0x82u);
    EXPECT_EQ(trace().count("'start of script"), 1); // one run, continued
    EXPECT_EQ(trace().count("'end of script"), 1);
}

TEST_F(ScriptRunTest, ClearTraceAndReceiveWindow)
{
    // a frame that arrives inside the receive window of "<<" is traced in its place
    bus.inject(makeCanMsg(0x1C1, 2, {0x37, 0x06}), 30);
    runScript("'gone\r\nclear Trace\r\ndelay=50\r\n<<\r\n");
    const QStringList l = traceLines();
    // The start line and the 'gone comment were wiped by "clear Trace", which itself leaves no
    // line either. That makes "delay=50" the first line left.
    ASSERT_EQ(l.size(), 3);
    EXPECT_TRUE(l[0].startsWith("delay=50"));
    EXPECT_TRUE(l[1].startsWith("<< T,  Id=01C1, Rtr=00, Data= 37 06")) << l[1].toStdString();
    EXPECT_EQ(l[2], "'end of script");
}

TEST_F(ScriptRunTest, ReceivePartReadsAtMostSixtyFiveFramesPerCall)
{
    // The long wait keeps the runner from moving on, so the passes below do nothing but receive.
    setScript("wait=1000\r\n");
    ClickWidget(f9().CmdSendScript);
    app->PollCanBus(); // the wait begins
    for (int i = 0; i < 100; ++i) bus.inject(makeCanMsg(0x1C1, 2, {0x37, 0x06}));
    app->PollCanBus(); // the tick's own receive step takes one, the runner 65
    // 1 + 65 frames are gone after this pass and 34 are left. The limit keeps a busy bus from
    // holding up a single pass for as long as frames keep coming.
    EXPECT_EQ(bus.pending(), 100u - 66u);
    EXPECT_EQ(trace().count("Id=01C1"), 66);
    // The remaining 34 are below the limit, so one more pass takes them all.
    app->PollCanBus();
    EXPECT_EQ(bus.pending(), 0u);
}

TEST_F(ScriptRunTest, EmptyScriptTracesStartAndEndOnly)
{
    // There is no line to run, so the first pass already ends the run.
    EXPECT_EQ(runScript(""), 1);
    const QStringList l = traceLines();
    ASSERT_EQ(l.size(), 2);
    EXPECT_EQ(l[1], "'end of script");
    // The line end is added behind a last line that has text; an empty pane stays empty.
    EXPECT_EQ(f9().RichTextBox1_MsgBd[0]->text(), "");
}

TEST_F(ScriptRunTest, RunningScriptKeepsTheMainLoopFromResting)
{
    setScript("delay=0\r\n>> id=0080, data=\r\n>> id=0080, data=\r\n>> id=0080, data=\r\n>> id=0080, data=\r\n");
    ClickWidget(f9().CmdSendScript);
    const double t0 = clock.peek();
    // Five passes for five lines: the delay line and four frames. One rest of 50 ms would already
    // break the 30 ms bound below.
    app->Main(5); // the idle rest would take up to 50 ms after each idle tick
    EXPECT_EQ(sentWithId(0x80).size(), 4u);
    EXPECT_LT(clock.peek() - t0, 0.030);
}

// ---------------------------------------------------------------------------------------------
// Message rows

namespace {
// Works on the rows of the same screen. Boxes 0 to 7 of a row are the data bytes, 8 is the
// identifier, 9 the length and 10 the frame type.
struct MsgRowTest : ScriptRunTest {
    void typeRow(const std::array<const char*, 11>& texts)
    {
        for (int k = 0; k < 11; ++k) {
            // Boxes keep their text between cases, so each is emptied before typing. An empty
            // string in the table then really means an empty box.
            f9().TextTxMisc[k]->clear();
            TypeKeys(f9().TextTxMisc[k], QString::fromLatin1(texts[static_cast<size_t>(k)]));
        }
    }
    void send(int row)
    {
        ClickWidget(f9().CmdSendMsg[row]);
        app->PollCanBus();
        // The Tag must be empty again after the pass, also when the row was refused; otherwise the
        // request would still be open in the next pass.
        EXPECT_EQ(Tag(f9().CmdSendMsg[row]), "");
    }
};
} // namespace

TEST_F(MsgRowTest, RowZeroInHexAndInDecimal)
{
    // hexadecimal: an upload request of 1000h to the drive at 41h
    typeRow({"40", "00", "10", "00", "0", "0", "0", "0", "641", "8", "0"});
    send(0);
    std::vector<CanMsg> sent = takeSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_TRUE(sameFrame(sent[0], 0x641, 0, 8, {0x40, 0x00, 0x10, 0x00, 0, 0, 0, 0}));
    // A row that was sent is added to the script pane as a ">>" line without a time stamp, so it
    // can be run again as a script. The trace pane gets the reply alone.
    EXPECT_EQ(f9().RichTextBox1_MsgBd[0]->text(), ">> Id=0641, Rtr=00, Data= 40 00 10 00 00 00 00 00    'Rd Idx1000h00\r\n");
    EXPECT_EQ(traceLines(), QStringList({"<< T,  Id=05C1, Rtr=00, Data= 43 00 10 00 92 01 02 00    '131474"}));

    // decimal: the same request, with the identifier in decimal and with the "&h" prefix
    ClickWidget(f9().LabelMsgUnits);
    ASSERT_EQ(f9().LabelMsgUnits->text(), "d");
    for (const char* id : {"1601", "&h641", "&H641"}) {
        SCOPED_TRACE(id);
        // The same bytes as above in decimal: 64 is 40h, 16 is 10h and 1601 is 641h. The prefix
        // makes a single box hexadecimal and works in either letter case.
        typeRow({"64", "0", "16", "0", "0", "0", "0", "0", id, "8", "0"});
        send(0);
        sent = takeSent();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_TRUE(sameFrame(sent[0], 0x641, 0, 8, {0x40, 0x00, 0x10, 0x00, 0, 0, 0, 0}));
    }
}

TEST_F(MsgRowTest, BoxesWithoutANumberThatFitsTheirFieldSendNothing)
{
    struct Case {
        const char* name;
        bool hex;
        std::array<const char*, 11> row;
        bool sent;
        // Left at nullptr, the case checks the title and "Nothing was sent" but not the reason
        // given.
        const char* says = nullptr; // part of the refusal
    };
    // Several rows sit on both sides of a limit: 7FF is sent and 800 is refused, and with type 2
    // the limit moves to 1FFFFFFF. In hex mode 100 is 256, one more than a byte or the type can
    // hold. The prefix does not lift a limit: &hFF fits a byte, &h800 is no standard identifier.
    const Case cases[] = {
        {"largest standard id", true, {"1", "", "", "", "", "", "", "", "7FF", "1", "0"}, true},
        {"standard id above 7FF", true, {"1", "", "", "", "", "", "", "", "800", "1", "0"}, false, "7FFh"},
        {"largest extended id", true, {"1", "", "", "", "", "", "", "", "1FFFFFFF", "1", "2"}, true},
        {"extended id above 1FFFFFFF", true, {"1", "", "", "", "", "", "", "", "20000000", "1", "2"}, false, "1FFFFFFFh"},
        {"id of many digits", true, {"1", "", "", "", "", "", "", "", "123456789ABCDEF01", "1", "0"}, false},
        {"length above 8", true, {"1", "", "", "", "", "", "", "", "123", "9", "0"}, false, "length"},
        {"byte above 255", true, {"1", "", "", "100", "", "", "", "", "123", "8", "0"}, false, "Data byte 3"},
        {"type above 255", true, {"1", "", "", "", "", "", "", "", "123", "1", "100"}, false, "frame type"},
        {"remote frame, empty boxes read 0", true, {"", "", "", "", "", "", "", "", "123", "0", "1"}, true},
        // text that is no number is refused, never sent as 0 (an identifier 0 is an NMT command)
        {"id no number", true, {"h", "e", "l", "l", "o", "", "", "", "zzz", "5", "0"}, false, "\"zzz\""},
        {"byte no number", true, {"1", "hello", "", "", "", "", "", "", "123", "2", "0"}, false, "\"hello\""},
        {"length no number", true, {"1", "", "", "", "", "", "", "", "123", "x", "0"}, false, "\"x\""},
        {"type no number", true, {"1", "", "", "", "", "", "", "", "123", "1", "?"}, false, "\"?\""},
        {"prefix in hex mode", true, {"1", "", "", "", "", "", "", "", "&h641", "1", "0"}, false, "\"&h641\""},
        {"decimal: negative byte", false, {"-1", "", "", "", "", "", "", "", "100", "1", "0"}, false, "Data byte 0"},
        {"decimal: hex digits without prefix", false, {"1A", "", "", "", "", "", "", "", "100", "1", "0"}, false, "\"1A\""},
        {"decimal: id no number", false, {"1", "", "", "", "", "", "", "", "zzz", "1", "0"}, false, "\"zzz\""},
        {"decimal: prefixed id above 7FF", false, {"1", "", "", "", "", "", "", "", "&h800", "1", "0"}, false, "7FFh"},
        {"decimal: prefixed byte", false, {"&hFF", "", "", "", "", "", "", "", "&h7FF", "1", "0"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The base stays as the case before left it, so the label is clicked only when it differs
        // from the one wanted.
        if ((f9().LabelMsgUnits->text() == "h") != c.hex) ClickWidget(f9().LabelMsgUnits);
        // The dialogs of earlier cases pile up here; without clearing them, index 0 below would
        // show an old message.
        dialogs.boxes.clear();
        dialogs.shown.clear();
        typeRow(c.row);
        send(0);
        // The count also covers refused rows: the message alone is not enough, the bus must have
        // stayed quiet as well.
        EXPECT_EQ(takeSent().size(), c.sent ? 1u : 0u);
        if (c.sent) {
            EXPECT_TRUE(dialogs.shown.isEmpty());
        } else {
            ASSERT_EQ(dialogs.boxes.size(), 1u);
            EXPECT_EQ(dialogs.boxes[0].title, "Send Msg0");
            EXPECT_TRUE(dialogs.shown[0].contains("Nothing was sent")) << dialogs.shown[0].toStdString();
            if (c.says) {
                EXPECT_TRUE(dialogs.shown[0].contains(QString::fromLatin1(c.says))) << dialogs.shown[0].toStdString();
            }
        }
    }
}

TEST_F(MsgRowTest, FixedRowsAndTheirReplies)
{
    // The row sends the same request as row 0 above, but with its contents fixed and the node id
    // filled in: 600h + 41h.
    send(1);
    std::vector<CanMsg> sent = takeSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_TRUE(sameFrame(sent[0], 0x641, 0, 8, {0x40, 0x00, 0x10, 0x00, 0, 0, 0, 0}));
    // The single line is the reply of the drive; the request goes to the script pane.
    EXPECT_EQ(traceLines().size(), 1);

    f9().RichTextBox1_MsgBd[1]->clear();
    send(2);
    sent = takeSent();
    ASSERT_EQ(sent.size(), 1u);
    // A guard request is a remote frame to 700h + 41h = 741h, so its data bytes stay 0 and the
    // reply comes back under the same id.
    EXPECT_TRUE(sameFrame(sent[0], 0x741, 1, 1, {0, 0, 0, 0, 0, 0, 0, 0}));
    ASSERT_EQ(traceLines().size(), 1); // the guard reply
    // 7Fh is the pre-operational state in CANopen, which fits the missing PDO further down.
    EXPECT_TRUE(traceLines()[0].startsWith("<< T,  Id=0741, Rtr=00, Data= 7F"));
    EXPECT_EQ(f9().TraceCount[0]->text(), "1");
    EXPECT_EQ(f9().TraceCount[1]->text(), "1");

    f9().RichTextBox1_MsgBd[1]->clear();
    send(3);
    sent = takeSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_TRUE(sameFrame(sent[0], 0x80, 0, 1, {0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_TRUE(f9().RichTextBox1_MsgBd[0]->text().endsWith(">> Id=0080, Rtr=00, Data= 00\r\n"));
    EXPECT_TRUE(traceLines().isEmpty()); // a node that is not operational sends no PDO on SYNC

    // an operational node answers SYNC with its first transmit PDO
    drive->setNmtState(sim::NmtState::Operational);
    // A pass before the trace is emptied, so that a frame caused by the change of state is not
    // taken for the answer to SYNC.
    app->PollCanBus();
    f9().RichTextBox1_MsgBd[1]->clear();
    send(3);
    takeSent();
    ASSERT_EQ(traceLines().size(), 1);
    EXPECT_TRUE(traceLines()[0].startsWith("<< T,  Id=01C1, Rtr=00, Data= ")) << traceLines()[0].toStdString();

    // node id 0: taken from the main window's box
    link().glbNodeId = 0;
    f1().Text1_NodeId->setText("5");
    send(2);
    sent = takeSent();
    ASSERT_EQ(sent.size(), 1u);
    // 700h + 5 gives 705h, which shows that the number came from the box and not from the 0 in the
    // link.
    EXPECT_EQ(uint32_t{sent[0].ID}, 0x705u);
}

TEST_F(MsgRowTest, FramesArrivingBeforeTheRequestAreParkedForTheTick)
{
    // they arrive during the pre-read, after the tick's own receive step
    bus.inject(makeCanMsg(0x5C1, 8, {0x60, 0x40, 0x60, 0}), 20);
    bus.inject(makeCanMsg(0x1C1, 2, {0x37, 0x06}), 30);
    send(3);
    // Neither frame may be lost or taken for an answer to the row's own request; both have to be
    // in their queue when the pass is over.
    EXPECT_FALSE(link().SdoQueue.empty());
    EXPECT_FALSE(link().MiscRxQueue.empty());
    EXPECT_FALSE(trace().contains("Id=01C1")); // parked, not traced here
}
