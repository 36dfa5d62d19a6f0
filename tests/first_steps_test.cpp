// A newcomer's first steps: the program started as the command line and the environment say (the
// adapter, or the model the simulated drive poses as), then what the README walks through on the
// simulated drive: the grid filling, the device control window stepping to Operation Enabled, and a
// firmware upgrade with each example file.
#include <algorithm>
#include <ostream>
#include <QDir>
#include <QFile>
#include <optional>

#include "app/colours.h"
#include "app/sequencetest.h"
#include "app/start.h"
#include "example_firmware.h"
#include "fixture.h"
#include "sim/boot/bootloader.h"
#include "sim/node/presets.h"
#include "sim/node/simdrive.h"
#include "upgrade/firmwarefile.h"
#include "upgrade/form3.h"
#include "window_input.h"
#include "windows/motion/form10.h"

namespace {

// The models as the program offers them to --sim-unit.
std::vector<SimUnitChoice> OfferedSimUnits()
{
    std::vector<SimUnitChoice> out;
    for (const sim::UnitPreset& p : sim::UnitPresets())
        out.push_back({QString::fromLatin1(p.key), QString::fromLatin1(p.name)});
    return out;
}

QString ChosenName(const StartOptions& o)
{
    return o.simUnit < 0 ? QString() : OfferedSimUnits().at(static_cast<size_t>(o.simUnit)).name;
}

// --- the start options ---

struct OptionCase {
    QStringList args;
    StartEnvironment env;
    const char* adapter;
    const char* simUnit;  // the chosen model's name, "" for the standard drive
    const char* error;    // a part of the error text, nullptr when none
};

TEST(StartOptions, SimulatedModelFromArgumentsOrEnvironment)
{
    const QString names = QStringLiteral("zrk-closed-loop, zrk-open-loop, wpl, hybrid, torvex, old-v5");
    const OptionCase cases[] = {
        {{"vantor"}, {}, "", "", nullptr},
        {{"vantor", "--sim-unit", "hybrid"}, {}, "", "hybrid", nullptr},
        {{"vantor", "--sim-unit=WPL"}, {}, "", "wpl", nullptr},
        // the unit type's own spelling, the model's name, any case
        {{"vantor", "--sim-unit", "ZRK_Closed_Loop"}, {}, "", "zrk-closed-loop", nullptr},
        {{"vantor", "--sim-unit", "ZRK23 open loop"}, {}, "", "zrk-open-loop", nullptr},
        {{"vantor", "--sim-unit", "Old V5 Firmware"}, {}, "", "old-v5", nullptr},
        {{"vantor", "--sim-unit", " Torvex "}, {}, "", "torvex", nullptr},
        // the environment, and the command line before it
        {{"vantor"}, {{}, "torvex"}, "", "torvex", nullptr},
        {{"vantor", "--sim-unit", "wpl"}, {{}, "torvex"}, "", "wpl", nullptr},
        {{"vantor"}, {{}, "  "}, "", "", nullptr},
        // Qt's own options pass by
        {{"vantor", "-platform", "offscreen", "--sim-unit", "old-v5"}, {}, "", "old-v5", nullptr},
        // "sim" names the simulated drive as an adapter would
        {{"vantor", "--adapter", "sim", "--sim-unit", "wpl"}, {}, "", "wpl", nullptr},
        {{"vantor", "--sim-unit", "zrk"}, {}, "", "", "no simulated unit named \"zrk\""},
        {{"vantor"}, {{}, "Plenty"}, "", "", "no simulated unit named \"Plenty\""},
        {{"vantor", "--sim-unit"}, {}, "", "", "--sim-unit needs a value"},
        {{"vantor", "--sim-unit", "hybrid", "--adapter", "socketcan:can0"}, {}, "socketcan:can0", "hybrid",
         "does not go with an adapter"},
        {{"vantor"}, {"socketcan:can0", "hybrid"}, "socketcan:can0", "hybrid", "does not go with an adapter"},
        {{"vantor", "--simunit", "hybrid"}, {}, "", "", "unknown option --simunit"},
    };
    for (const OptionCase& c : cases) {
        const QString what = c.args.join(u' ') + QStringLiteral(" | ") + c.env.adapter + u'|' + c.env.simUnit;
        const StartOptions o = ParseStartOptions(c.args, c.env, OfferedSimUnits());
        if (c.error) {
            EXPECT_TRUE(o.error.contains(QLatin1String(c.error))) << what.toStdString() << ": " << o.error.toStdString();
            if (QByteArray(c.error).startsWith("no simulated unit")) {
                EXPECT_TRUE(o.error.endsWith(names)) << o.error.toStdString();
            }
            continue;
        }
        EXPECT_EQ(o.error, QString()) << what.toStdString();
        EXPECT_EQ(o.adapter, QLatin1String(c.adapter)) << what.toStdString();
        EXPECT_EQ(ChosenName(o), QLatin1String(c.simUnit)) << what.toStdString();
    }
}

TEST(StartOptions, HelpListsEveryModelAndBothVariables)
{
    const QString usage = UsageText(OfferedSimUnits());
    for (const SimUnitChoice& c : OfferedSimUnits())
        EXPECT_TRUE(usage.contains(c.name + QStringLiteral(" (") + c.title + u')')) << c.name.toStdString();
    for (const char* word : {"--sim-unit NAME", "VANTOR_SIM_UNIT", "VANTOR_ADAPTER", "VIZizadezez.ini"})
        EXPECT_TRUE(usage.contains(QLatin1String(word))) << word;
}

// --- the program on the simulated bus, as started ---

struct Started : ::testing::Test {
    FakeClock clock{36000.0, 0.0001};
    FakeAlarmPump pump{clock};
    ScriptedDialogs dialogs;
    sim::SimBus bus{clock};
    QTemporaryDir workDir;
    std::unique_ptr<Vantor> app;

    // The program as main() sets it up for these arguments.
    void start(const QStringList& args)
    {
        TestApp();
        const StartOptions o = ParseStartOptions(args, {}, OfferedSimUnits());
        ASSERT_EQ(o.error, QString());
        ASSERT_TRUE(o.adapter.isEmpty());
        std::optional<sim::UnitModel> model;
        if (o.simUnit >= 0) model = sim::UnitPresets()[static_cast<size_t>(o.simUnit)].model;
        sim::SetUpSimulatedBus(bus, model, pump);
        app = MakeProgram(bus, clock, pump, dialogs);
        app->st.glbWorkDir = workDir.path();
        f1().show();
    }
    void TearDown() override { app.reset(); }
    Form1& f1() { return app->form1(); }
    sim::SimDrive& drive() { return bus.drive(0); }
    sim::BootLoader& loader() { return *sim::FindBootLoader(drive()); }
    Form3& f3() { return app->forms.as<Form3>(3); }
    Form10& f10() { return app->forms.as<Form10>(10); }

    // The user picks the bit rate of the list's entry `listIndex` and clicks CAN_Init.
    void openAt(int listIndex)
    {
        f1().ListBox1_BaudSelect->setCurrentRow(listIndex);
        UserClick(f1().CAN_InitKey);
    }
    // The program on a processor so quick that its own work takes next to no time, the adapter
    // opened at the list's entry `listIndex`.
    void startQuickAt(int listIndex)
    {
        start({QStringLiteral("vantor")});
        clock.setStep(1e-7);
        openAt(listIndex);
    }
    // The user opens the adapter at the first bit rate, then ticks cycle reading; the tick runs
    // the given number of passes.
    void openAndReadCycle(long passes)
    {
        openAt(0);
        ClickWidget(f1().CheckMonitorSdo);
        ASSERT_TRUE(f1().CheckMonitorSdo->isChecked());
        readCycle(passes);
    }
    void readCycle(long passes)
    {
        app->maxPasses = passes;
        app->PollCanBus();
    }
    QPushButton* mainButton(const char* caption)
    {
        for (QPushButton* b : f1().findChildren<QPushButton*>())
            if (b->text() == QLatin1String(caption)) return b;
        ADD_FAILURE() << "no button " << caption;
        return nullptr;
    }
};

struct ModelCase {
    const char* option;    // --sim-unit's value, nullptr for none
    const char* version;   // 100Ah
    const char* unitType;  // as the tick determines it
    const char* fileType;  // the firmware file type its boot loader takes
};

const ModelCase kModels[] = {
    {nullptr, "V7.23.4", "ZRK_Open_Loop", "ZRK"},
    {"zrk-closed-loop", "V7.23.4", "ZRK_Closed_Loop", "ZRK"},
    {"zrk-open-loop", "V6.31.2", "ZRK_Open_Loop", "ZRK"},
    {"wpl", "V9.04.1", "WPL", "WPL"},
    {"hybrid", "V5.55", "Hybrid", "Hybrid"},
    {"torvex", "V5.55", "Torvex", "Torvex"},
    {"old-v5", "V5.27", "Hybrid", "Hybrid"},
};

void PrintTo(const ModelCase& c, std::ostream* os) { *os << (c.option ? c.option : "(no --sim-unit)"); }

// A test name part: the option's value, or "standard" for the drive without one.
std::string NameOf(const ModelCase& c)
{
    std::string s = c.option ? c.option : "standard";
    std::replace(s.begin(), s.end(), '-', '_');
    return s;
}

QStringList ArgsFor(const ModelCase& c)
{
    QStringList args{"vantor"};
    if (c.option) args << QStringLiteral("--sim-unit") << QString::fromLatin1(c.option);
    return args;
}

struct StartedModel : Started, ::testing::WithParamInterface<ModelCase> {};

TEST_P(StartedModel, TheChosenModelIsTheDriveTheProgramFinds)
{
    const ModelCase& c = GetParam();
    start(ArgsFor(c));
    openAndReadCycle(2);
    EXPECT_EQ(app->st.glbVersion, QLatin1String(c.version));
    EXPECT_EQ(f1().Label8glbUnitType->text(), QStringLiteral(" UnitType ") + QLatin1String(c.unitType));
    // The closed-loop and Hybrid units have the torque window; the others do not offer it.
    const bool torque = QByteArray(c.unitType) == "ZRK_Closed_Loop" || QByteArray(c.unitType) == "Hybrid";
    EXPECT_EQ(f1().CmdHybrid->isVisible(), torque);
}

// The README's first steps: the grid fills, and the device control window brings the drive to
// Operation Enabled.
TEST_P(StartedModel, GridFillsAndDeviceControlStepsToOperationEnabled)
{
    start(ArgsFor(GetParam()));
    QLineEdit* controlword = f1().TextOfIndex[8]; // Idx6040h.0
    ASSERT_EQ(controlword->text(), QStringLiteral("------"));
    openAndReadCycle(2);
    EXPECT_EQ(controlword->text(), QStringLiteral("0000"));

    ClickWidget(mainButton("Device Control (Ch8)"));
    ASSERT_TRUE(f10().isVisible());
    const int kOperationEnabled = 4;
    for (int transition : {0, 2}) { // "Shutdown", then "Switch On + Enable Operation"
        ClickWidget(f10().CmdDsp402[transition]);
        readCycle(60); // every open window has its turn
    }
    EXPECT_EQ(f10().CmdDsp402FSA[kOperationEnabled]->text(), QStringLiteral("Operation Enabled"));
    EXPECT_EQ(BackColourOf(f10().CmdDsp402FSA[kOperationEnabled]), colour::ButtonShadow);
    EXPECT_EQ(controlword->text(), QStringLiteral("000F"));
}

INSTANTIATE_TEST_SUITE_P(Models, StartedModel, ::testing::ValuesIn(kModels),
                         [](const ::testing::TestParamInfo<ModelCase>& i) { return NameOf(i.param); });

// --- the simulated drive keeps the bus's pace ---

struct PaceCase {
    int listIndex; // of the bit-rate list; -1: nothing selected (the adapter opens at code 0)
    int bitrate;   // the pace expected
    const char* name;
    int failedRound = 0; // the sequence test's round that reports a missing answer; 0: none
};

void PrintTo(const PaceCase& c, std::ostream* os) { *os << c.name; }
std::string CaseName(const ::testing::TestParamInfo<PaceCase>& i) { return i.param.name; }

struct StartedPace : Started, ::testing::WithParamInterface<PaceCase> {};

// Cycle reading makes as many transfers a second as the wire lets through at the chosen bit rate
// (with none chosen, the drive takes the code the adapter opens at and talks at the fastest rate):
// each request and its reply (eight data bytes each) cross the wire one after the other. The
// program waits for each reply until it has crossed instead of asking again and again, and pumps
// no more often than every Link::kPacedPumpMs: a key typed in the middle of a transfer reaches its
// box once that transfer and the next have crossed.
TEST_P(StartedPace, CycleReadingMakesAsManyTransfersAsTheWireAllows)
{
    startQuickAt(GetParam().listIndex);
    ClickWidget(f1().CheckMonitorSdo);
    readCycle(5); // the unit type is found
    ASSERT_FALSE(app->st.glbUnitType.isEmpty());
    QLineEdit* box = f1().Text1LssNodeId;
    UserClick(box);
    ASSERT_TRUE(box->hasFocus());
    box->clear();

    const long transfers0 = drive().sdoRequests;
    const long rests0 = pump.alarmWakes + pump.sleeps;
    std::vector<double> pumpsAt;
    pump.onDoEvents = [&] { pumpsAt.push_back(clock.peekMonotonic()); };
    const double start = clock.peekMonotonic();
    double typedAt = -1, arrivedAt = -1;
    bus.onProgramFrame = [&](const CanMsg&) {
        if (typedAt < 0 && clock.peekMonotonic() - start >= 0.5) {
            typedAt = clock.peekMonotonic();
            wsinput::TypeInto(box, QStringLiteral("7"));
        }
    };
    QObject::connect(box, &QLineEdit::textChanged, box, [&] { arrivedAt = clock.peekMonotonic(); });
    while (clock.peekMonotonic() - start < 1.0) readCycle(10);
    pump.onDoEvents = nullptr;
    bus.onProgramFrame = nullptr;
    const double seconds = clock.peekMonotonic() - start;
    const double transfers = static_cast<double>(drive().sdoRequests - transfers0);
    EXPECT_EQ(app->link.glbNoReplyTimeouts, 0);

    const double wireLimit = GetParam().bitrate / (2.0 * sim::SimBus::FrameBits(8));
    EXPECT_NEAR(transfers / seconds, wireLimit, 0.1 * wireLimit);
    EXPECT_GE(static_cast<double>(pump.alarmWakes + pump.sleeps - rests0), transfers)
        << "a wait a transfer at least: no reply is read before it has crossed the wire";
    const double every = Link::kPacedPumpMs;
    ASSERT_GE(pumpsAt.size(), 2u);
    double longest = 0;
    for (size_t i = 1; i < pumpsAt.size(); ++i) longest = std::max(longest, pumpsAt[i] - pumpsAt[i - 1]);
    const double transferMs = 1000.0 / wireLimit;
    EXPECT_LE(longest * 1000, every + transferMs) << "the longest time without a pump";
    EXPECT_LE(static_cast<double>(pumpsAt.size()), seconds * 1000 / every + 1) << "pumps";
    EXPECT_EQ(box->text(), QStringLiteral("7"));
    EXPECT_GE(arrivedAt, typedAt);
    // a key typed inside a group of transfers waits for the group: the longest of a pass here is
    // the version read, a request and a segment
    EXPECT_LE((arrivedAt - typedAt) * 1000, every + 2 * transferMs) << "the key's wait";
}

INSTANTIATE_TEST_SUITE_P(BitRates, StartedPace,
                         ::testing::Values(PaceCase{0, 1000000, "rate1M"}, PaceCase{4, 125000, "rate125k"},
                                           PaceCase{-1, 1000000, "noRateSelected"}),
                         CaseName);

// No exchange is quicker than the wire: a reply is read once the request and the reply have crossed
// it, never before. A sequence-test round (NMT start, the SDO write and its reply, the node's PDO)
// takes at least the bit time of the start, the request and the reply. At 20 kbit/s a round's
// frames take longer on the wire than the round waits for its two answers (20 ms each), so they
// back up behind the round before, and the second round reports the missing answer, as on a real
// bus at that rate; at 10 kbit/s the first one does.
struct StartedWire : Started, ::testing::WithParamInterface<PaceCase> {};

TEST_P(StartedWire, NoSequenceTestRoundIsQuickerThanItsFramesOnTheWire)
{
    startQuickAt(GetParam().listIndex);
    std::vector<double> rounds;
    double roundFrom = -1;
    bus.onProgramFrame = [&](const CanMsg& m) {
        if (m.ID != 0 || m.DATA[1] != 0x41) return;
        const double now = clock.peekMonotonic() * 1000.0;
        if (m.DATA[0] == 0x01) roundFrom = now;
        else if (m.DATA[0] == 0x80 && roundFrom >= 0) rounds.push_back(now - roundFrom);
    };
    dialogs.defaultAnswer = MsgBoxResult::Cancel; // a failed round ends the test
    UserClick(f1().Cmd_SequenceTest);
    bus.onProgramFrame = nullptr;
    const int failed = GetParam().failedRound;
    if (failed == 0) {
        EXPECT_TRUE(dialogs.boxes.empty()) << "every round passed";
        EXPECT_EQ(rounds.size(), static_cast<size_t>(kSequenceTestRounds));
    } else {
        ASSERT_EQ(dialogs.boxes.size(), 1u);
        EXPECT_TRUE(dialogs.boxes[0].prompt.startsWith(QStringLiteral("x=%1,").arg(failed)))
            << dialogs.boxes[0].prompt.toStdString();
        EXPECT_EQ(rounds.size(), static_cast<size_t>(failed));
    }
    ASSERT_FALSE(rounds.empty());
    const double bitMs = 1000.0 / GetParam().bitrate;
    const double roundWireMs = (sim::SimBus::FrameBits(2) + 2 * sim::SimBus::FrameBits(8)) * bitMs;
    EXPECT_GE(*std::min_element(rounds.begin(), rounds.end()), roundWireMs - 1e-6) << "the quickest round";
}

INSTANTIATE_TEST_SUITE_P(BitRates, StartedWire,
                         ::testing::Values(PaceCase{0, 1000000, "rate1M"}, PaceCase{4, 125000, "rate125k"},
                                           PaceCase{6, 50000, "rate50k"}, PaceCase{7, 20000, "rate20k", 2},
                                           PaceCase{8, 10000, "rate10k", 1}),
                         CaseName);

// --- the example firmware files ---

QString ExamplePath(const char* name) { return QDir(QStringLiteral(VANTOR_EXAMPLES_DIR)).filePath(QLatin1String(name)); }

TEST(ExampleFirmware, FilesInTheTreeAreWhatTheGeneratorWrites)
{
    for (const examples::ExampleFile& e : examples::Files()) {
        QFile f(ExamplePath(e.name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << e.name << ": run scripts/examples.sh";
        EXPECT_TRUE(f.readAll() == e.content) << e.name << " differs from what scripts/examples.sh writes";
    }
}

TEST(ExampleFirmware, EachFileTypeHasAGoodFileAndOneFailsItsCheck)
{
    QStringList types;
    int refused = 0;
    for (const examples::ExampleFile& e : examples::Files()) {
        const QString type = FirmwareFileType(ExamplePath(e.name));
        const FirmwareCheck check = CheckFirmwareFile(ExamplePath(e.name), FormatOfType(type));
        EXPECT_EQ(check.ok, QByteArray(e.version) != "") << e.name << ": " << check.message.toStdString();
        if (check.ok) types << type;
        else ++refused;
    }
    types.sort();
    EXPECT_EQ(types, QStringList({"Hybrid", "Torvex", "WPL", "ZRK"}));
    EXPECT_EQ(refused, 1);
}

const char* ExampleFor(const char* fileType)
{
    for (const examples::ExampleFile& e : examples::Files())
        if (QByteArray(e.version) != "" && FirmwareFileType(QLatin1String(e.name)) == QLatin1String(fileType))
            return e.name;
    return nullptr;
}

const examples::ExampleFile& Example(const char* name)
{
    static const std::vector<examples::ExampleFile> files = examples::Files();
    for (const examples::ExampleFile& e : files)
        if (QByteArray(e.name) == name) return e;
    return files.front();
}

struct UpgradeCase {
    ModelCase model;
    const char* file;  // nullptr: the model's own example
};

void PrintTo(const UpgradeCase& c, std::ostream* os)
{
    PrintTo(c.model, os);
    if (c.file) *os << " with " << c.file;
}

struct ExampleUpgrade : Started, ::testing::WithParamInterface<UpgradeCase> {
    const char* fileName() const
    {
        const UpgradeCase& c = GetParam();
        return c.file ? c.file : ExampleFor(c.model.fileType);
    }
    // The user opens the port, lets the unit type be found, opens the upgrade window with
    // "Upgrade" and types the example's path into its file box.
    void prepare()
    {
        start(ArgsFor(GetParam().model));
        openAndReadCycle(2);
        ClickWidget(f1().Cmd1UpgradeMode);
        ASSERT_TRUE(f3().isVisible());
        ASSERT_FALSE(f1().CheckMonitorSdo->isChecked());
        RetypeText(f3().Combo1PgmFile->lineEdit(), ExamplePath(fileName()));
        ASSERT_EQ(f3().Combo1PgmFile->currentText(), ExamplePath(fileName()));
    }
};

// The upgrade window's steps one by one: into the loader, "Pgm Steps", "Run Application".
TEST_P(ExampleUpgrade, StepByStepInTheUpgradeWindow)
{
    prepare();
    const examples::ExampleFile& e = Example(fileName());
    const QString type = QLatin1String(GetParam().model.fileType);
    ClickWidget(f3().Cmd1WriteToCorruptIdx5300h0With6102);
    ClickWidget(f3().WriteToResetIdx5300h0With6103);
    ASSERT_TRUE(loader().active());
    ClickWidget(f3().Cmd3PgmSteps);
    if (QByteArray(e.version) == "") {
        // The file is checked before anything goes to the loader.
        EXPECT_TRUE(f3().Text3Status->text().startsWith(QStringLiteral("Checksum wrong in line ")))
            << f3().Text3Status->text().toStdString();
        EXPECT_TRUE(loader().image().empty());
        EXPECT_TRUE(loader().lines.empty());
        return;
    }
    EXPECT_EQ(f3().Text3VerifyConfig->text(), QStringLiteral("UnitType=%1, FileType=%1").arg(type));
    EXPECT_EQ(f3().Text3Status->text(), QStringLiteral("Application Download Complete"));
    ClickWidget(f3().Cmd3RunApp);
    EXPECT_EQ(f3().Text3Status->text(), QStringLiteral("Run"));
    EXPECT_FALSE(loader().active());
    // Back on the main window, cycle reading finds the new firmware.
    f3().close();
    ClickWidget(f1().CheckMonitorSdo);
    readCycle(2);
    EXPECT_EQ(app->st.glbVersion, QLatin1String(e.version));
}

// The main window's "Repeat Upgrade": from the running application to the new one in one go.
TEST_P(ExampleUpgrade, RepeatUpgradeFromTheMainWindow)
{
    prepare();
    const examples::ExampleFile& e = Example(fileName());
    f3().close();
    ClickWidget(f1().CmdUpgradePt1);
    if (QByteArray(e.version) == "") {
        ASSERT_EQ(dialogs.boxes.size(), 1u);
        EXPECT_EQ(dialogs.boxes[0].title, QStringLiteral("Upgrade File Error"));
        EXPECT_TRUE(loader().image().empty());
        return;
    }
    EXPECT_EQ(dialogs.shown, QStringList({QStringLiteral("Application Version Determined to be ") + e.version}));
    EXPECT_EQ(drive().od().text(0x100A, 0), QByteArray(e.version));
}

// A file of another type given to "Repeat Upgrade" (the README's note): the drive is taken into
// its boot loader, with its application marked corrupt, before the loader can tell the unit's
// type, so it stays there after the mismatch. Cycle reading then gets no answers and "Run
// Application" answers "Run Failed"; "Repeat Upgrade" with the file of the unit's type is the way
// out, from the loader as from the application.
TEST_F(Started, AFileOfAnotherTypeLeavesTheDriveInItsLoaderUntilTheRightFileIsUpgraded)
{
    start({QStringLiteral("vantor")});
    openAndReadCycle(2);
    ClickWidget(f1().Cmd1UpgradeMode);
    RetypeText(f3().Combo1PgmFile->lineEdit(), ExamplePath("WPL_CAN_v9p05p0.kvt"));
    f3().close();
    ClickWidget(f1().CmdUpgradePt1);
    EXPECT_EQ(f3().Text3Status->text(), QStringLiteral("Caution: UnitType and FileType Mis-Match"));
    EXPECT_TRUE(loader().active());
    EXPECT_TRUE(loader().image().empty()) << "nothing erased or written";

    // The user goes back to cycle reading: the application does not answer.
    f3().close();
    if (!f1().Label2->text().startsWith(QStringLiteral("Initted"))) ClickWidget(f1().CAN_InitKey);
    const long timeoutsBefore = app->link.glbNoReplyTimeouts;
    if (!f1().CheckMonitorSdo->isChecked()) ClickWidget(f1().CheckMonitorSdo);
    readCycle(1);
    EXPECT_GT(app->link.glbNoReplyTimeouts, timeoutsBefore);
    ClickWidget(f1().CheckMonitorSdo);

    ClickWidget(f1().Cmd1UpgradeMode);
    ClickWidget(f3().Cmd3RunApp);
    EXPECT_EQ(f3().Text3Status->text(), QStringLiteral("Run Failed"));
    EXPECT_TRUE(loader().active());

    RetypeText(f3().Combo1PgmFile->lineEdit(), ExamplePath("ZRK_CAN_v7p24p0.kvt"));
    f3().close();
    dialogs.shown.clear();
    ClickWidget(f1().CmdUpgradePt1);
    EXPECT_EQ(dialogs.shown, QStringList({QStringLiteral("Application Version Determined to be V7.24.0")}));
    EXPECT_FALSE(loader().active());
    EXPECT_EQ(drive().od().text(0x100A, 0), QByteArray("V7.24.0"));
}

std::vector<UpgradeCase> UpgradeCases()
{
    std::vector<UpgradeCase> out;
    for (const ModelCase& m : kModels) out.push_back({m, nullptr});
    out.push_back({kModels[0], "ZRK_CAN_v7p24p0_bad_checksum.kvt"});
    return out;
}

INSTANTIATE_TEST_SUITE_P(Models, ExampleUpgrade, ::testing::ValuesIn(UpgradeCases()),
                         [](const ::testing::TestParamInfo<UpgradeCase>& i) {
                             return NameOf(i.param.model) + (i.param.file ? "_broken_file" : "");
                         });

} // namespace
