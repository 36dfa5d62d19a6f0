#pragma once
// The link alone (no windows) over the simulated bus with one drive at node 41h, on the fake
// clock. Helpers build frames and pick out the SDO requests the link sent.
#include <gtest/gtest.h>
#include <functional>
#include <vector>
#include <QString>
#include <QStringList>

#include "fixture.h"
#include "link/inputalarm.h"
#include "link/link.h"
#include "sim/simbus.h"
#include "sim/node/simdrive.h"

inline std::vector<int> bytesOf(const CanMsg& m)
{
    return std::vector<int>(m.DATA, m.DATA + 8);
}

inline QByteArray latin1(const char* s) { return QByteArray(s); }

struct SdoLink : ::testing::Test {
    static constexpr int kNode = 0x41;
    FakeClock clock{36000.0, 0.0001};
    FakeAlarmPump pump{clock}; // the bus's alarm is set by the tests that need it
    sim::SimBus bus{clock};
    sim::SimDrive& drive = bus.addDrive(kNode);
    PlainLinkUi ui;
    Link link{bus, clock, pump, ui};
    RecordingTrace trace;

    void SetUp() override
    {
        TestApp();
        bus.CAN_Init(0x14, 0);
        bus.recordSent = true;
        link.setTraceSink(&trace);
        link.glbNodeId = kNode;
    }

    // Requests the link sent to the node (COB-ID 600h + node), in order.
    std::vector<CanMsg> requests() const
    {
        std::vector<CanMsg> out;
        for (const CanMsg& m : bus.sent)
            if (m.ID == 0x600u + kNode) out.push_back(m);
        return out;
    }

    // Changes the n-th (0-based) SDO reply of the drive, or every one when n < 0; returning
    // false from edit drops the reply.
    void editReply(int n, std::function<bool(CanMsg&)> edit)
    {
        auto seen = std::make_shared<int>(0);
        bus.replyFilter = [=](CanMsg& m) {
            if (m.ID != 0x580u + kNode) return true;
            const int i = (*seen)++;
            if (n >= 0 && i != n) return true;
            return edit(m);
        };
    }

    // Milliseconds of fake time that f takes.
    double msTaken(const std::function<void()>& f)
    {
        const double t0 = clock.peekMonotonic();
        f();
        return (clock.peekMonotonic() - t0) * 1000.0;
    }
};
