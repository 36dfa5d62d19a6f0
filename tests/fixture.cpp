#include "fixture.h"

#include <QTemporaryDir>

QApplication& TestApp()
{
    static int argc = 1;
    static char arg0[] = "vantor_tests";
    static char* argv[] = {arg0, nullptr};
    static QApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return *app;
}

void ProgramFixture::SetUp()
{
    TestApp();
    drive = &bus.addDrive(0x41);
    sim::SetUpStandardDrive(*drive);
    bus.recordSent = true;
    app = MakeProgram(bus, clock, pump, dialogs);
    app->st.glbWorkDir = workDir.path();
}

void ProgramFixture::TearDown()
{
    app.reset();
}

void ProgramFixture::openPort(int listIndex)
{
    f1().ListBox1_BaudSelect->setCurrentRow(listIndex);
    f1().CAN_InitKey->click();
}

std::vector<CanMsg> ProgramFixture::takeSent()
{
    std::vector<CanMsg> out;
    out.swap(bus.sent);
    return out;
}
