// The watch that ends a long pass of reads once the node has stopped answering.
#include "link/silence.h"
#include "sdo_fixture.h"

namespace {

struct Silence : SdoLink {
    void SetUp() override
    {
        SdoLink::SetUp();
        drive.od().addNumber(0x2000, 0, 2, 5);
    }
    void read() { link.SdoReadIndex(0x2000, 0, false); }
    void abortedRead() { link.SdoReadIndex(0x2999, 0, false); }
};

TEST_F(Silence, CountsOnlyUnansweredReadsInARow)
{
    SilenceWatch watch(link);
    abortedRead();
    EXPECT_FALSE(watch.noteRead()) << "an abort is an answer";
    drive.sdoSilentRequests = 2;
    read();
    EXPECT_FALSE(watch.noteRead());
    read();
    EXPECT_FALSE(watch.noteRead());
    read(); // answered again: the count starts over
    EXPECT_FALSE(watch.noteRead());
    drive.sdoSilentRequests = -1;
    read();
    EXPECT_FALSE(watch.noteRead());
    read();
    EXPECT_FALSE(watch.noteRead());
    read();
    EXPECT_TRUE(watch.noteRead());
    EXPECT_TRUE(watch.silent());
}

} // namespace
