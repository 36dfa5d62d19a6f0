// The motion and profile windows at the size they open on a full HD screen, on every unit model
// the simulated drive can pose as: they fit without a scroll area, their lamps are of one size,
// and the PDO window's grids and frame boxes line up under one another.
#include <QApplication>
#include <QScrollArea>

#include "app/forms.h"
#include "app/layoutkit.h"
#include "app/twipscanvas.h"
#include "app/vform.h"
#include "fixture.h"
#include "sim/node/presets.h"
#include "windows/motion/form4.h"
#include "windows/profile/form8.h"

namespace {

struct WindowFit : ProgramFixture {
    // Opens window n on the given model after one refresh pass, as the layout check does.
    VForm& open(int n, sim::UnitModel model)
    {
        sim::ApplyPreset(*drive, model);
        if (!portOpen) {
            openPort();
            f1().show();
            f1().CheckMonitorSdo->setChecked(true);
            app->maxPasses = 1;
            portOpen = true;
        }
        app->PollCanBus();
        QApplication::processEvents();
        VForm& w = app->forms.get(n);
        w.show();
        QApplication::processEvents();
        app->RefreshWindow(n);
        QApplication::processEvents();
        return w;
    }
    bool portOpen = false;
};

// Windows whose contents fit a full HD screen: they open whole, with nothing to scroll.
TEST_F(WindowFit, WindowsOpenWholeWithoutScrolling)
{
    const int windows[] = {2, 4, 5, 7, 8, 10, 11, 14, 15, 20, 36};
    const QSize max = layoutkit::MaxClientSize();
    for (const sim::UnitPreset& p : sim::UnitPresets())
        for (int n : windows) {
            SCOPED_TRACE(std::string(p.name) + ", window " + std::to_string(n));
            VForm& w = open(n, p.model);
            EXPECT_EQ(w.findChild<QScrollArea*>(), nullptr) << w.width() << "x" << w.height();
            EXPECT_LE(w.width(), max.width());
            EXPECT_LE(w.height(), max.height());
            EXPECT_GE(w.width(), layoutkit::TitleWidth(&w)) << "the title shows whole";
            w.hide();
        }
}

TEST_F(WindowFit, HomingWindowsInputLampsAreOfOneSize)
{
    for (const sim::UnitPreset& p : sim::UnitPresets()) {
        SCOPED_TRACE(p.name);
        auto& w = static_cast<Form4&>(open(4, p.model));
        for (Lamp* lamp : w.Shape4ExtInput) EXPECT_EQ(lamp->size(), w.Shape4ExtInput[0]->size());
        w.hide();
    }
}

// The communication rows and the mapping rows of one PDO stand in the same columns; each frame
// box stands under its caption, the remote request's under the frame's identifier and length.
TEST_F(WindowFit, PdoWindowsGridsAndFrameBoxesLineUp)
{
    auto& w = static_cast<Form8&>(open(8, sim::UnitModel::ZRK_Closed_Loop));
    const auto left = [&](QWidget* c) { return c->mapTo(&w, QPoint(0, 0)).x(); };
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(left(w.Text1400h_PdoConsumComm[k]), left(w.Text1600h_PdoConsumMap[0])) << k;
        EXPECT_EQ(left(w.Text1800h_PdoProduceComm[k]), left(w.Text1A00h_PdoProduceMap[0])) << k;
        EXPECT_EQ(left(w.LabelRxPdoComm[k]), left(w.LabelRxPdoMap[0])) << k;
    }
    for (int i = 0; i < 2; ++i) EXPECT_EQ(left(w.TextPdo1TxAutoRtr[i]), left(w.TextPdoRx[8 + i])) << i;
    EXPECT_TRUE(layoutkit::PairingFaults(&w).isEmpty()) << layoutkit::PairingFaults(&w).join(u'\n').toStdString();
}

} // namespace
