// Captions, caption cycles clicked by the user and numeric requests served by a refresh routine.
#include <gtest/gtest.h>
#include <QCheckBox>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>

#include "app/controls.h"
#include "app/vform.h"
#include "fixture.h"

namespace {

TEST(KitCaptions, EveryKindOfControlShowsItsCaption)
{
    QLabel label;
    QPushButton button;
    QCheckBox check;
    QLineEdit box;
    QTextEdit rich;
    QGroupBox frame;
    for (QWidget* w : std::initializer_list<QWidget*>{&label, &button, &check, &box, &rich, &frame}) {
        SetCaption(w, QStringLiteral("Update is On"));
        EXPECT_EQ(Caption(w), QStringLiteral("Update is On")) << w->metaObject()->className();
    }
    EXPECT_EQ(button.text(), QStringLiteral("Update is On"));
    EXPECT_EQ(frame.title(), QStringLiteral("Update is On"));
}

// A caption shows as given: "&&" and a single "&" both show one "&" on buttons and frames,
// which would take a single "&" as the mark of a shortcut letter; labels show their text as it is.
TEST(KitCaptions, AnAmpersandShowsAndMarksNoShortcut)
{
    struct Case {
        const char* given;
        const char* shown;
    } cases[] = {
        {"MsgWindow & Scripts", "MsgWindow & Scripts"},
        {"Homing (Ch11), External IO (Ch20),  Bridge && Brake", "Homing (Ch11), External IO (Ch20),  Bridge & Brake"},
        {"Position && Velocity Status (Ch8, 12, && 14)", "Position & Velocity Status (Ch8, 12, & 14)"},
        {"&Start", "&Start"},
        {"No mark", "No mark"},
    };
    for (const Case& c : cases) {
        QPushButton button;
        QCheckBox check;
        QGroupBox frame;
        for (QWidget* w : std::initializer_list<QWidget*>{&button, &check, &frame}) {
            SetCaption(w, QString::fromLatin1(c.given));
            EXPECT_EQ(Caption(w), QString::fromLatin1(c.shown)) << c.given << " " << w->metaObject()->className();
        }
        EXPECT_TRUE(QKeySequence::mnemonic(button.text()).isEmpty()) << c.given;
        EXPECT_TRUE(QKeySequence::mnemonic(frame.title()).isEmpty()) << c.given;
        // what the button's face shows: its text less the marks
        EXPECT_EQ(QString(button.text()).replace(QStringLiteral("&&"), QStringLiteral("&")), QString::fromLatin1(c.shown));
    }
}

struct CycleCase {
    const char* start;
    int clicks;
    const char* after;
};

TEST(KitCaptionCycle, ClicksMoveTheLeadLagButtonsThroughTheirCycles)
{
    const CycleCase update[] = {
        {"Update is Off", 1, "Update is On"}, {"Update is On", 1, "Update Once"},
        {"Update Once", 1, "Update is Off"},  {"Update is On", 3, "Update is On"},
        {"Something else", 2, "Something else"}, // a caption outside the cycle stays
    };
    for (const CycleCase& c : update) {
        QPushButton b(QString::fromLatin1(c.start));
        caption::Bind(&b, kLeadLagUpdateCycle);
        for (int i = 0; i < c.clicks; ++i) ClickWidget(&b);
        EXPECT_EQ(b.text(), QString::fromLatin1(c.after)) << c.start << " x" << c.clicks;
    }
    const CycleCase clear[] = {{"Clear", 1, "Clear-ing"}, {"Clear", 2, "Clear"}, {"Clear-ing", 1, "Clear"}};
    for (const CycleCase& c : clear) {
        QPushButton b(QString::fromLatin1(c.start));
        caption::Bind(&b, kLeadLagClearCycle);
        for (int i = 0; i < c.clicks; ++i) ClickWidget(&b);
        EXPECT_EQ(b.text(), QString::fromLatin1(c.after)) << c.start << " x" << c.clicks;
    }
}

TEST(KitCaptionCycle, TheRefreshServesOnceOrEveryTurnAsTheCaptionSays)
{
    QPushButton update(QStringLiteral("Update is Off"));
    QPushButton clear(QStringLiteral("Clear"));
    caption::Bind(&update, kLeadLagUpdateCycle);
    caption::Bind(&clear, kLeadLagClearCycle);
    int strobes = 0, clears = 0;
    auto turn = [&] {
        caption::Serve(&update, kLeadLagUpdateCycle, [&] { ++strobes; });
        caption::Serve(&clear, kLeadLagClearCycle, [&] { ++clears; });
    };

    turn();
    EXPECT_EQ(strobes, 0);
    ClickWidget(&update); // Update is On: every turn
    turn();
    turn();
    EXPECT_EQ(strobes, 2);
    EXPECT_EQ(update.text(), QStringLiteral("Update is On"));
    ClickWidget(&update); // Update Once: one turn, then off
    turn();
    turn();
    EXPECT_EQ(strobes, 3);
    EXPECT_EQ(update.text(), QStringLiteral("Update is Off"));

    ClickWidget(&clear);
    ClickWidget(&clear); // the second click withdraws the request
    turn();
    EXPECT_EQ(clears, 0);
    ClickWidget(&clear);
    EXPECT_TRUE(caption::Requests(&clear, kLeadLagClearCycle));
    turn();
    turn();
    EXPECT_EQ(clears, 1);
    EXPECT_EQ(clear.text(), QStringLiteral("Clear"));
}

TEST(KitCaptionCycle, AClickWhileTheRequestIsServedWaitsForTheNextTurn)
{
    QPushButton update(QStringLiteral("Update Once"));
    caption::Bind(&update, kLeadLagUpdateCycle);
    int strobes = 0;
    // The user clicks three times during the bus wait: the caption is back at "Update Once", a
    // new request that the end of this turn must not take for the one it served.
    caption::Serve(&update, kLeadLagUpdateCycle, [&] {
        ++strobes;
        for (int i = 0; i < 3; ++i) ClickWidget(&update);
    });
    EXPECT_EQ(update.text(), QStringLiteral("Update Once"));
    caption::Serve(&update, kLeadLagUpdateCycle, [&] { ++strobes; });
    EXPECT_EQ(strobes, 2);
    EXPECT_EQ(update.text(), QStringLiteral("Update is Off"));
}

TEST(KitRequests, NumericTagsAreServedWithTheirNumberAndReset)
{
    struct {
        const char* tag;
        const char* resetTo;
        int served;        // -1: not served
        const char* after; // the tag afterwards
    } cases[] = {
        {"0", "", 0, ""},       {"7", "", 7, ""},      {"", "", -1, ""},      // a row of command buttons
        {"32", "0", 32, "0"},   {"128", "0", 128, "0"}, {"0", "0", -1, "0"}, // a value to write
        {"abc", "0", -1, "abc"}, {" ", "", -1, " "},
    };
    for (const auto& c : cases) {
        QPushButton b;
        SetTag(&b, QString::fromLatin1(c.tag));
        int served = -1;
        const bool did = request::ServeNumber(&b, QString::fromLatin1(c.resetTo), [&](int n) { served = n; });
        EXPECT_EQ(did, c.served >= 0) << "tag \"" << c.tag << "\"";
        EXPECT_EQ(served, c.served) << "tag \"" << c.tag << "\"";
        EXPECT_EQ(Tag(&b), QString::fromLatin1(c.after)) << "tag \"" << c.tag << "\"";
    }
}

TEST(KitRequests, ANumberPostedDuringTheServiceIsKept)
{
    QPushButton b;
    request::PostNumber(&b, 16, QStringLiteral("0"));
    std::vector<int> served;
    request::ServeNumber(&b, QStringLiteral("0"), [&](int n) {
        served.push_back(n);
        request::PostNumber(&b, 16, QStringLiteral("0")); // the same button clicked again while the value was written
    });
    EXPECT_EQ(Tag(&b), QStringLiteral("16"));
    request::ServeNumber(&b, QStringLiteral("0"), [&](int n) { served.push_back(n); });
    EXPECT_EQ(served, (std::vector<int>{16, 16}));
    EXPECT_EQ(Tag(&b), QStringLiteral("0"));
}

} // namespace
