// The trace writer on the running program: window visibility, pane switches, node-guard
// counting, frames from the bus and frames the program sends.
#include "fixture.h"
#include "trace/form9.h"

namespace {

struct TraceWriterTest : ProgramFixture {
    Form9& f9() { return app->forms.as<Form9>(9); }
    QString pane(int k) { return f9().RichTextBox1_MsgBd[k]->text(); }
    // Runs polling ticks until the bus and the receive rings are empty.
    void pollAll()
    {
        for (int i = 0; i < 100 && (bus.pending() > 0 || !link().MiscRxQueue.empty()); ++i) {
            clock.advance(0.001);
            app->PollCanBus();
        }
    }
};

const CanMsg kGuardReply = makeCanMsg(0x741, 1, {0x05});
const CanMsg kGuardRequest = makeCanMsg(0x741, 0, {}, 1);

} // namespace

TEST_F(TraceWriterTest, HiddenWindowGetsNothingButEventsArePumped)
{
    const long pumped = pump.doEventsCount;
    link().TraceCanMsg(1, "<< ", kGuardReply, 100.0);
    link().TraceCanMsg(0, ">> ", kGuardRequest, 100.0);
    link().TraceText(0, "'comment");
    ASSERT_TRUE(app->forms.exists(9)); // made on first use, never shown
    EXPECT_FALSE(f9().isVisible());
    EXPECT_EQ(pane(0), QString());
    EXPECT_EQ(pane(1), QString());
    EXPECT_EQ(f9().NodeGuardRtrCount + f9().NodeGuardRespCount, 0);
    EXPECT_EQ(f9().TraceCount[0]->text(), "Text1");
    EXPECT_EQ(pump.doEventsCount - pumped, 2); // once per frame, not for text lines
}

TEST_F(TraceWriterTest, SwitchOffStopsLinesWhileNodeGuardFramesAreStillCounted)
{
    f9().show();
    f9().CmdScriptOnOff[1]->click();
    ASSERT_EQ(f9().CmdScriptOnOff[1]->text(), "Script_Is_Off");

    link().TraceCanMsg(1, "<< ", kGuardReply, 100.0);
    link().TraceCanMsg(1, "<< ", kGuardReply, 100.0);
    link().TraceCanMsg(0, ">> ", kGuardRequest, 100.0);
    link().TraceCanMsg(1, "<< ", makeCanMsg(0x742, 1, {0x05}), 100.0); // another node: not counted
    link().TraceText(1, "'not written");
    EXPECT_EQ(pane(1), QString());
    EXPECT_EQ(f9().TraceCount[0]->text(), "1");
    EXPECT_EQ(f9().TraceCount[1]->text(), "2");
    // pane 0 kept its switch on
    EXPECT_EQ(pane(0), ">> Id=0741, Rtr=01, Data=" + QString(28, u' ') + "'Node/Life Guard Request for 41\r\n");

    f9().CmdClearTrace->click();
    EXPECT_EQ(f9().TraceCount[0]->text(), "0");
    EXPECT_EQ(f9().TraceCount[1]->text(), "0");
    link().TraceCanMsg(1, "<< ", kGuardReply, 100.0);
    EXPECT_EQ(f9().TraceCount[1]->text(), "1"); // counting starts again from 0

    f9().CmdScriptOnOff[1]->click();
    link().TraceText(1, "'written");
    EXPECT_EQ(pane(1), "'written\r\n");
}

TEST_F(TraceWriterTest, TextLinesGoToThePaneOfTheirKind)
{
    f9().show();
    link().TraceText(0, "rd 1000 00");
    link().TraceText(1, "'start of script");
    link().TraceText(1, "");
    link().TraceText(7, "no pane of this kind");
    link().TraceCanMsg(-1, ">> ", kGuardReply, 1.0);
    EXPECT_EQ(pane(0), "rd 1000 00\r\n");
    EXPECT_EQ(pane(1), "'start of script\r\n\r\n");
}

TEST_F(TraceWriterTest, FramesFromTheBusAndFramesSentAreTraced)
{
    openPort();
    f9().show();
    clock.set(45296.0);
    bus.inject(makeCanMsg(0x741, 1, {0x00}));                       // boot-up of the current node
    bus.inject(makeCanMsg(0x1C1, 2, {0x37, 0x02}));                 // a transmit PDO
    bus.inject(makeCanMsg(0x7FF, 12, {1, 2, 3, 4, 5, 6, 7, 8}));    // a record with a bad length
    pollAll();
    const QStringList lines = pane(1).split("\r\n");
    ASSERT_EQ(lines.size(), 4) << pane(1).toStdString();
    EXPECT_TRUE(lines[0].startsWith("<< 45296.")) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].endsWith(",  Id=0741, Rtr=00, Data= 00" + QString(25, u' ') + "'Bootup of Node 41"))
        << lines[0].toStdString();
    EXPECT_TRUE(lines[1].contains("Id=01C1, Rtr=00, Data= 37 02" + QString(22, u' ') + "'Pdo1Tx")) << lines[1].toStdString();
    EXPECT_TRUE(lines[2].contains("Id=07FF, Rtr=00, Data= 01 02 03 04 05 06 07 08    'Len=12")) << lines[2].toStdString();
    EXPECT_EQ(lines[3], QString());
    EXPECT_EQ(f9().TraceCount[1]->text(), "1");

    // A write with tracing asked for leaves a runnable script line in the script pane.
    link().SdoWriteIndex(0x6040, 0, 15, 2, true);
    EXPECT_EQ(pane(0), ">> Id=0641, Rtr=00, Data= 2B 40 60 00 0F 00 00 00    'Wr Idx6040h00 = 15\r\n");
}

TEST_F(TraceWriterTest, UserActionsDuringATraceCallTakeEffectOnTheNextFrame)
{
    f9().show();
    int calls = 0;
    // The user clears the pane and turns its switch off while the first frame is being traced.
    pump.onDoEvents = [&] {
        if (++calls == 1) {
            f9().CmdClearScreen9MsgBd[1]->click();
            f9().CmdScriptOnOff[1]->click();
        }
    };
    link().TraceCanMsg(1, "<< ", makeCanMsg(0x123, 1, {1}), 1.0);
    link().TraceCanMsg(1, "<< ", makeCanMsg(0x123, 1, {2}), 2.0);
    pump.onDoEvents = nullptr;
    EXPECT_EQ(pane(1), QString());
}
