// The simulated boot loader on its own, driven frame by frame through the simulated bus.
#include <gtest/gtest.h>
#include <QList>

#include "firmware_images.h"
#include "link/clock.h"
#include "link/inputalarm.h"
#include "sim/boot/bootloader.h"
#include "sim/simbus.h"
#include "sim/simdrive.h"

namespace {

struct SimLoader : ::testing::Test {
    FakeClock clock{36000.0, 0.0001};
    sim::SimBus bus{clock};
    sim::SimDrive& drive = bus.addDrive(0x41);
    sim::BootLoader& loader = sim::InstallBootLoader(drive);

    void SetUp() override
    {
        bus.CAN_Init(0x14, 0);
        loader.enter();
    }
    // Sends a frame with the given characters on the loader's input identifier.
    void send(const QByteArray& chars)
    {
        CanMsg m;
        m.ID = loader.rxId();
        m.LEN = static_cast<uint8_t>(chars.size());
        for (int i = 0; i < chars.size(); ++i) m.DATA[i] = static_cast<uint8_t>(chars[i]);
        bus.CAN_Write(m);
    }
    // A line as the program sends it: the first character alone, then up to 8 per frame, then CR.
    void line(const QByteArray& text)
    {
        send(text.left(1));
        for (int p = 1; p < text.size(); p += 8) send(text.mid(p, 8));
        send("\r");
    }
    // Every frame the loader sent since the last call: one-byte frames as characters, longer ones
    // in brackets.
    QByteArray replies()
    {
        QByteArray out;
        CanMsg m;
        clock.advance(1);
        while (bus.CAN_Read(m) == 0) {
            EXPECT_EQ(uint32_t{m.ID}, loader.txId());
            const QByteArray b(reinterpret_cast<const char*>(m.DATA), m.LEN);
            out += m.LEN == 1 ? b : "[" + b + "]";
        }
        return out;
    }
};

TEST_F(SimLoader, LockedLoaderAnswersOnlyItsUnlockLine)
{
    line("::c");
    EXPECT_EQ(replies(), QByteArray());
    line(":ZumTok");
    EXPECT_EQ(replies(), QByteArray("\x13\x06\x11\r\n"));
    EXPECT_TRUE(loader.unlocked());
    // unlocked: every frame of a line is echoed but the first and the CR
    line("::c");
    EXPECT_EQ(replies(), QByteArray("[:c]: 00040016\x06\x11\r\n"));
}

TEST_F(SimLoader, RecordsAreCheckedAndAnsweredAckOrNak)
{
    line(":ZumTok");
    replies();
    const QByteArray good = fwimg::HexRecord(0, 0x10, QByteArray::fromHex("0102"));
    QByteArray bad = good;
    bad[bad.size() - 1] = bad.endsWith('0') ? '1' : '0';
    line(good);
    EXPECT_EQ(replies(), "[" + good.mid(1, 8) + "][" + good.mid(9) + "]\x06\r\n");
    line(bad);
    EXPECT_TRUE(replies().endsWith("\x15\r\n"));
    line(fwimg::SRecord(4, 2, 0, {}));
    EXPECT_TRUE(replies().endsWith("\x15\r\n"));
    EXPECT_EQ(loader.recordsAccepted, 1);
    EXPECT_EQ(loader.recordsRefused, 2);
    EXPECT_EQ(loader.image().at(0x10), 1);
    // an image with refused records does not start, and its checksum is not zero
    line(":00000001FF");
    replies();
    line("::r");
    EXPECT_TRUE(replies().endsWith("\x15\x11\r\n"));
    EXPECT_TRUE(loader.active());
    line("::k");
    EXPECT_EQ(replies(), QByteArray("[:k]: FFFFFFFF\x06\x11\r\n"));
}

TEST_F(SimLoader, GoodSRecordImageHasZeroChecksumAndStartsWithABootUpFrame)
{
    line(":ZumTok");
    line("::M");
    replies();
    const QByteArray text = fwimg::ToSrec(fwimg::Image(0x4000, 40));
    for (const QByteArray& l : text.split('\n'))
        if (!l.isEmpty()) line(l);
    replies();
    line("::k");
    EXPECT_EQ(replies(), QByteArray("[:k]: 00000000\x06\x11\r\n"));
    EXPECT_EQ(loader.image(), fwimg::Image(0x4000, 40));
    line("::r");
    clock.advance(1);
    CanMsg m;
    std::vector<CanMsg> got;
    while (bus.CAN_Read(m) == 0) got.push_back(m);
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(uint32_t{got.back().ID}, 0x741u); // the application's boot-up
    EXPECT_EQ(got.back().DATA[0], 0);
    EXPECT_FALSE(loader.active());
}

TEST_F(SimLoader, SpecificVariantListensOnTheNodesSdoIdentifiers)
{
    loader.variant = sim::BootLoader::Variant::Specific;
    EXPECT_EQ(loader.rxId(), 0x641u);
    EXPECT_EQ(loader.txId(), 0x5C1u);
    line(":ZumTok");
    EXPECT_EQ(replies(), QByteArray("\x13\x06\x11\r\n"));
    // frames on the classic identifier are not its own
    CanMsg m;
    m.ID = 0x7F8;
    m.LEN = 1;
    m.DATA[0] = ':';
    bus.CAN_Write(m);
    EXPECT_EQ(replies(), QByteArray());
}

// The loader's version number: 5018h.0 of the application, and by SDO from a specific loader.
TEST_F(SimLoader, VersionNumberIsReadBySdoFromTheApplicationOrASpecificLoader)
{
    using A = sim::BootLoader::Answer;
    auto upload = [&](uint32_t index) {
        CanMsg m;
        m.ID = 0x641;
        m.LEN = 8;
        m.DATA[0] = 0x40;
        m.DATA[1] = index & 0xFF;
        m.DATA[2] = (index >> 8) & 0xFF;
        bus.CAN_Write(m);
        QList<QByteArray> out;
        CanMsg r;
        clock.advance(1);
        while (bus.CAN_Read(r) == 0)
            if (uint32_t{r.ID} == 0x5C1u) out << QByteArray(reinterpret_cast<const char*>(r.DATA), r.LEN);
        return out;
    };
    const QByteArray value20("\x43\x18\x50\x00\x14\x00\x00\x00", 8);
    const QByteArray noObject("\x80\x18\x50\x00\x00\x00\x02\x06", 8);
    // a classic loader does not hear the node's SDO identifier
    EXPECT_TRUE(upload(0x5018).isEmpty());
    loader.useVariant(sim::BootLoader::Variant::Specific, 20);
    EXPECT_EQ(upload(0x5018), QList<QByteArray>{value20});
    EXPECT_EQ(upload(0x1000).value(0).left(1), QByteArray("\x80")); // nothing else is there
    loader.versionInLoader = A::Abort;
    EXPECT_EQ(upload(0x5018), QList<QByteArray>{noObject});
    loader.versionInLoader = A::Silence;
    EXPECT_TRUE(upload(0x5018).isEmpty());
    EXPECT_TRUE(loader.lines.empty()); // none of it was taken for a line

    // the application answers by its object
    loader.runApplication();
    upload(0x1000); // the boot-up frame and this reply out of the way
    EXPECT_EQ(upload(0x5018), QList<QByteArray>{value20});
    loader.versionObject = A::Abort;
    EXPECT_EQ(upload(0x5018), QList<QByteArray>{noObject});
    loader.versionObject = A::Silence;
    EXPECT_TRUE(upload(0x5018).isEmpty());
}

// An image names its version; the application started from it reports it in 100Ah.
TEST_F(SimLoader, ApplicationStartedFromANewImageReportsItsVersion)
{
    line(":ZumTok");
    line("::M");
    auto img = fwimg::Image(0x100, 64);
    const QByteArray v = "VERSION=V8.1.2";
    for (int i = 0; i <= v.size(); ++i) img[0x110 + i] = i < v.size() ? static_cast<uint8_t>(v[i]) : 0;
    for (const QByteArray& l : fwimg::ToHex(img).split('\n'))
        if (!l.trimmed().isEmpty()) line(l.trimmed());
    replies();
    line("::r");
    EXPECT_FALSE(loader.active());
    EXPECT_EQ(drive.od().text(0x100A, 0), QByteArray("V8.1.2"));
    // a restart without a new image keeps it
    drive.setVersion("V1");
    loader.enter();
    line(":ZumTok");
    line("::r");
    EXPECT_EQ(drive.od().text(0x100A, 0), QByteArray("V1"));
}

// The wire model: off by default; on, each frame takes its bit time and answers queue behind it.
TEST_F(SimLoader, WireModelSpacesFramesByTheirBitTime)
{
    line(":ZumTok");
    replies();
    bus.CAN_Close();
    bus.CAN_Init(0x1C, 0); // 500 kbit/s
    EXPECT_FALSE(bus.wireModel);
    clock.setStep(0);
    const double start = bus.nowMs();
    send(":");
    send("ZumTok");
    send("\r");
    CanMsg m;
    EXPECT_EQ(bus.CAN_Read(m), 0u); // at once without the wire model
    while (bus.CAN_Read(m) == 0) {}
    bus.wireModel = true;
    send(":");
    send("ZumTok"); // echo after this frame's 95 bits
    send("\r");     // after the echo: the 5 answer characters
    const double oneByte = 55 * 1000.0 / 500000, sixBytes = 95 * 1000.0 / 500000;
    EXPECT_DOUBLE_EQ(bus.wireBusyMs, oneByte + sixBytes + sixBytes + oneByte + 5 * oneByte);
    EXPECT_EQ(bus.wireFrames, 9);
    EXPECT_NE(bus.CAN_Read(m), 0u); // nothing has crossed yet
    clock.advance((oneByte + 2 * sixBytes) / 1000.0 + 1e-9);
    ASSERT_EQ(bus.CAN_Read(m), 0u);
    EXPECT_EQ(m.LEN, 6); // the echo
    EXPECT_NE(bus.CAN_Read(m), 0u);
    clock.advance(6 * oneByte / 1000.0);
    int answers = 0;
    while (bus.CAN_Read(m) == 0) ++answers;
    EXPECT_EQ(answers, 5);
    EXPECT_GE(bus.nowMs() - start, bus.wireBusyMs);
}

// A frame is read once it has crossed the wire, never before; the wait for one on its way is until
// then, and the alarm of a wait goes off when it falls due.
TEST(SimBusWire, AFrameIsReadOnceItFallsDueAndNeverBefore)
{
    FakeClock clock(100.0, 0);
    sim::SimBus bus(clock);
    bus.CAN_Init(0x14, 0);
    CanMsg m;
    m.ID = 0x123;
    bus.inject(m, 4.0);
    bus.inject(m, 12.0);
    CanMsg got;
    EXPECT_NEAR(bus.msUntilFrameDue(), 4.0, 1e-6);
    EXPECT_NE(bus.CAN_Read(got), 0u) << "due 4 ms on";
    clock.advance(0.0039);
    EXPECT_NE(bus.CAN_Read(got), 0u) << "due 0.1 ms on";
    clock.advance(0.0001);
    EXPECT_EQ(bus.msUntilFrameDue(), 0.0);
    EXPECT_EQ(bus.CAN_Read(got), 0u);
    EXPECT_NE(bus.CAN_Read(got), 0u) << "due 8 ms on";
    EXPECT_NEAR(bus.msUntilFrameDue(), 8.0, 1e-6);

    FakeAlarmPump pump(clock);
    bus.setInputAlarm(&pump);
    const double from = clock.peekMonotonic() * 1000.0;
    EXPECT_EQ(bus.msUntilInput(), -1);
    pump.WaitForInput(50);
    EXPECT_NEAR(clock.peekMonotonic() * 1000.0 - from, 8.0, 1e-6);
    EXPECT_EQ(pump.alarmWakes, 1);
    EXPECT_EQ(bus.CAN_Read(got), 0u);
    EXPECT_EQ(bus.msUntilFrameDue(), -1.0) << "nothing on its way";
}

} // namespace
