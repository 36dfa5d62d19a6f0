// The message screen's script and trace files fed any bytes: a file opens into the script pane,
// and once saved it opens and saves again unchanged; its lines go into the trace pane as traced
// lines do, and the trace is saved.
#include "fuzzing.h"

#include <QAction>
#include <QFile>
#include <memory>

#include "app/dialogs.h"
#include "link/clock.h"
#include "program/program.h"
#include "sim/setup.h"
#include "sim/simbus.h"
#include "trace/form9.h"

namespace {

struct Program {
    FakeClock clock{36000.0, 0.0001};
    FakeEventPump pump{clock};
    ScriptedDialogs dialogs;
    sim::SimBus bus{clock};
    std::unique_ptr<Vantor> app;
    Program()
    {
        fuzz::App();
        sim::SetUpStandardDrive(bus.addDrive(0x41));
        app = MakeProgram(bus, clock, pump, dialogs);
        app->st.glbWorkDir = fuzz::ScratchPath("");
    }
    Form9& f9() { return app->forms.as<Form9>(9); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Program p;
    Form9& f9 = p.f9();
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString opened = fuzz::ScratchPath("opened.scp");
    const QString saved = fuzz::ScratchPath("saved.scp");
    fuzz::WriteFile(opened, bytes);

    // Opened, saved, opened again: from then on saving and opening change nothing (an empty
    // file comes back as one empty line, as an empty pane is saved).
    p.dialogs.fileNames.push_back(opened);
    f9.mnuOpenAndLoadScriptFile->trigger();
    p.dialogs.fileNames.push_back(saved);
    f9.mnuSaveScriptToFile->trigger();
    const QByteArray written = fuzz::ReadFile(saved);
    p.dialogs.fileNames.push_back(saved);
    f9.mnuOpenAndLoadScriptFile->trigger();
    const QString pane = f9.RichTextBox1_MsgBd[0]->text();
    p.dialogs.fileNames.push_back(saved);
    f9.mnuSaveScriptToFile->trigger();
    FUZZ_CHECK(fuzz::ReadFile(saved) == written);
    p.dialogs.fileNames.push_back(saved);
    f9.mnuOpenAndLoadScriptFile->trigger();
    FUZZ_CHECK(f9.RichTextBox1_MsgBd[0]->text() == pane);

    // The same lines into the trace pane, then the trace saved.
    f9.RichTextBox1_MsgBd[1]->clear();
    f9.appendTraceLines(pane.split(QStringLiteral("\r\n")));
    p.dialogs.fileNames.push_back(fuzz::ScratchPath("trace.rtf"));
    f9.mnuSaveTraceScript->trigger();
    p.dialogs.shown.clear();
    p.dialogs.fileDialogs.clear();
    return 0;
}
