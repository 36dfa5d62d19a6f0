// The rules the input hold promises (src/winsys/windowsystem_hold.cpp), checked on random
// schedules: two windows, each with two buttons and a text box, whose handlers run procedures of
// groups of transfers (some held over their whole run, some with a wait of their own between two
// groups, some opening a box at the click or at their end); the user clicks and types at random
// frames of held groups, several inputs often in one group, keys also into a box that is up, and
// answers each box after a while. The drive answers (short groups) or not (groups as long as a
// time-out). What each handler did, and when, is recorded and every rule checked on every schedule.
//
// 16 cases of 250 schedules each (4,000 a run), shared by the test shards. A failing schedule
// prints its seed; VANTOR_HOLD_SEED=<seed> runs that schedule alone (in the first case).
#include <gtest/gtest.h>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "fixture.h"
#include "link/clock.h"
#include "window_input.h"

namespace {

constexpr int kWindows = 2;
constexpr int kButtonsPerWindow = 2;
constexpr int kButtons = kWindows * kButtonsPerWindow;
constexpr int kBatches = 16;             // test cases, so that shards share the schedules
constexpr int kSchedulesPerBatch = 250;  // schedules each
const QString kKeyChars = QStringLiteral("abcdefghijklmnopqrstuvwxyz0123456789");

enum class BoxAt { None, Click, End };

// What a button's handler does.
struct Behaviour {
    std::vector<int> groups;  // frames of each group of transfers
    bool wholeHold = false;   // one hold over the whole procedure (it must not be interrupted)
    bool waitBetween = false; // a wait of its own, without a hold, between two groups
    BoxAt box = BoxAt::None;
};

enum class Kind { Click, Key, BoxKey };

// An input of the schedule: made as the frame-th held frame is about to be pumped (0: at once).
struct Planned {
    Kind kind;
    int target; // a button (Click), a window (Key)
    long frame;
};

struct Schedule {
    Behaviour buttons[kButtons];
    std::vector<Planned> inputs;
    std::mt19937 ticks; // lengths of the refresh's groups, box answers
};

Schedule MakeSchedule(unsigned seed)
{
    std::mt19937 r(seed);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(r); };
    Schedule s;
    s.ticks.seed(seed ^ 0x9e3779b9u);
    const bool silent = pick(0, 3) == 0; // the drive does not answer: each group waits a time-out
    for (Behaviour& b : s.buttons) {
        const int n = pick(0, 3);
        for (int i = 0; i < n; ++i) b.groups.push_back(silent ? 6 : pick(1, 4));
        b.wholeHold = n > 0 && pick(0, 4) == 0;
        b.waitBetween = n > 1 && pick(0, 2) == 0;
        const int box = pick(0, 9);
        b.box = box < 6 ? BoxAt::None : box < 8 ? BoxAt::Click : BoxAt::End;
    }
    const int inputs = pick(2, 12);
    const int spread = pick(2, 24); // small: several inputs come in one group
    for (int i = 0; i < inputs; ++i) {
        const int kind = pick(0, 9);
        Planned p{kind < 5 ? Kind::Click : kind < 9 ? Kind::Key : Kind::BoxKey, 0, pick(0, spread)};
        p.target = p.kind == Kind::Click ? pick(0, kButtons - 1) : pick(0, kWindows - 1);
        s.inputs.push_back(p);
    }
    std::stable_sort(s.inputs.begin(), s.inputs.end(), [](const Planned& a, const Planned& b) { return a.frame < b.frame; });
    return s;
}

// A pump whose held frames are counted: the user's input of a frame is made before it is pumped.
struct SchedulePump : FakeEventPump {
    using FakeEventPump::FakeEventPump;
    std::function<void()> beforeHeldFrame;
    void DoEvents() override
    {
        if (userInputHeld() && beforeHeldFrame) beforeHeldFrame();
        FakeEventPump::DoEvents();
    }
};

// One input as made and as it took effect.
struct Made {
    Kind kind;
    int target;       // a button, a window; for a key into a box, the box (-1: none was up)
    long madeAt;      // the logical time it was made
    QChar key;        // the key's text
    long startedAt = -1;
    int starts = 0;
    int landedBox = -1;   // the box a key reached (its number), -1: a window's text box
    int landedWindow = -1;
    long workBegunAt = -1; // its handler's first group or box
    std::vector<int> enclosing; // handlers running when it started (their input's number)
};

struct Group {
    long at;
    int owner;   // the input whose handler began it; -1: the refresh
    int index;   // its place in that handler
};

struct Box {
    int owner;
    bool atClick; // opened at once, no pump between the click and the box
    long openedAt, closedAt = -1;
};

struct HeldInputRules : ::testing::TestWithParam<int> {
    FakeClock clock;
    SchedulePump pump{clock};
    QWidget windows[kWindows];
    QPushButton* buttons[kButtons] = {};
    QLineEdit* edits[kWindows] = {};

    // the schedule running
    Schedule* plan = nullptr;
    std::size_t nextInput = 0;
    long frame = 0;
    long now = 0;
    std::vector<Made> made;
    std::vector<Group> groups;
    std::vector<Box> boxes;
    std::vector<int> running;                 // handlers running, innermost last
    std::vector<std::vector<int>> clicksOn{kButtons}; // clicks made on each button, not yet run
    std::map<QChar, int> keyOf;
    QPointer<QDialog> box;
    QLineEdit* boxEdit = nullptr;
    int boxNumber = -1;
    int boxSteps = 0;
    int boxAnswerAfter = 0;
    bool boxAnswered = false; // the user has clicked its OK
    std::vector<std::string> faults;

    struct KeyWatch : QObject {
        HeldInputRules* t;
        int window; // -1: a box
        int box;    // which
        KeyWatch(HeldInputRules* t, int window, int box = -1) : t(t), window(window), box(box) {}
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::KeyPress) t->keyLanded(static_cast<QKeyEvent*>(e)->text(), window, box);
            return false;
        }
    };
    std::vector<std::unique_ptr<KeyWatch>> watches;

    void SetUp() override
    {
        TestApp();
        for (int w = 0; w < kWindows; ++w) {
            windows[w].setWindowTitle(QStringLiteral("window %1").arg(w));
            windows[w].resize(240, 160);
            edits[w] = new QLineEdit(&windows[w]);
            watches.push_back(std::make_unique<KeyWatch>(this, w));
            edits[w]->installEventFilter(watches.back().get());
            for (int i = 0; i < kButtonsPerWindow; ++i) {
                const int b = w * kButtonsPerWindow + i;
                buttons[b] = new QPushButton(QStringLiteral("B%1").arg(b), &windows[w]);
                buttons[b]->setFocusPolicy(Qt::NoFocus); // the text box keeps the window's keyboard
                buttons[b]->move(0, 40 + 40 * i);
                QObject::connect(buttons[b], &QPushButton::clicked, buttons[b], [this, b] { clicked(b); });
            }
            windows[w].move(300 * w, 0);
            windows[w].show();
            edits[w]->setFocus();
        }
        wsinput::Activate(&windows[0]);
        pump.DoEvents();
        pump.beforeHeldFrame = [this] { heldFrame(); };
    }
    void TearDown() override { pump.beforeHeldFrame = nullptr; }

    long tick() { return ++now; }

    // --- the user ----------------------------------------------------------------------------------

    void make(const Planned& p)
    {
        Made m{.kind = p.kind, .target = p.target, .madeAt = tick(), .key = QChar(), .enclosing = {}};
        const int seq = int(made.size());
        if (p.kind == Kind::Click) {
            clicksOn[p.target].push_back(seq);
            made.push_back(m);
            wsinput::Click(buttons[p.target]);
            return;
        }
        m.key = kKeyChars[int(keyOf.size()) % kKeyChars.size()];
        keyOf[m.key] = seq;
        if (p.kind == Kind::BoxKey && (!box || boxAnswered)) m.kind = Kind::Key; // no box up: into the window
        if (m.kind == Kind::BoxKey) m.target = boxNumber;
        made.push_back(m);
        QWidget* into = m.kind == Kind::BoxKey ? static_cast<QWidget*>(boxEdit) : edits[p.target];
        wsinput::TypeInto(into, QString(m.key));
    }
    void heldFrame()
    {
        ++frame;
        while (nextInput < plan->inputs.size() && plan->inputs[nextInput].frame <= frame) make(plan->inputs[nextInput++]);
    }
    bool allMade() const { return nextInput == plan->inputs.size(); }

    // --- what the program does ---------------------------------------------------------------------

    // A group of transfers: its frames each a held pump.
    void group(int owner, int index, int frames)
    {
        const bool outermost = !pump.userInputHeld();
        const UserInputHold hold(pump);
        if (outermost) groups.push_back({tick(), owner, index});
        if (owner >= 0 && made[owner].workBegunAt < 0) made[owner].workBegunAt = now;
        for (int i = 0; i < frames; ++i) pump.DoEvents();
    }
    // The refresh's turn (cycle reading): a group, then a pump without a hold.
    void refresh()
    {
        group(-1, 0, std::uniform_int_distribution<int>(1, 3)(plan->ticks));
        pump.DoEvents();
    }
    void started(int seq)
    {
        Made& m = made[seq];
        ++m.starts;
        if (m.starts > 1) return;
        m.startedAt = tick();
        m.enclosing = running;
    }
    void clicked(int b)
    {
        if (clicksOn[b].empty()) {
            faults.push_back("a click on B" + std::to_string(b) + " ran that was not made (or ran twice)");
            return;
        }
        const int seq = clicksOn[b].front();
        clicksOn[b].erase(clicksOn[b].begin());
        made[std::size_t(seq)].landedWindow = b / kButtonsPerWindow;
        started(seq);
        running.push_back(seq);
        const Behaviour& how = plan->buttons[b];
        const long pumped = pump.doEventsCount; // a box opened before any pump is opened at once
        if (how.box == BoxAt::Click) openBox(seq, true);
        {
            std::optional<UserInputHold> whole;
            if (how.wholeHold) {
                whole.emplace(pump);
                groups.push_back({tick(), seq, 0});
                if (made[std::size_t(seq)].workBegunAt < 0) made[std::size_t(seq)].workBegunAt = now;
            }
            for (std::size_t i = 0; i < how.groups.size(); ++i) {
                if (i > 0 && how.waitBetween) pump.DoEvents(); // a wait of its own
                group(seq, int(i), how.groups[i]);
            }
            if (how.box == BoxAt::End && how.wholeHold) openBox(seq, pump.doEventsCount == pumped);
        }
        if (how.box == BoxAt::End && !how.wholeHold) openBox(seq, pump.doEventsCount == pumped);
        running.pop_back();
    }
    // A modal box with a text box, as the program's boxes: the window manager hands it the keyboard
    // once its loop runs; the refresh goes on in its loop; the user answers it after a few turns.
    void openBox(int owner, bool atClick)
    {
        QDialog dialog(buttons[0]->window());
        dialog.setModal(true);
        auto* layout = new QVBoxLayout(&dialog);
        auto* edit = new QLineEdit(&dialog);
        auto* ok = new QPushButton(QStringLiteral("OK"), &dialog);
        ok->setFocusPolicy(Qt::NoFocus);
        layout->addWidget(edit);
        layout->addWidget(ok);
        dialog.resize(200, 100);
        QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
        edit->setFocus();
        DeliverHeldUserInputBeforeBox(); // (as the program's boxes do)
        const QPointer<QDialog> outer = box;
        QLineEdit* outerEdit = boxEdit;
        const int outerNumber = boxNumber, outerSteps = boxSteps, outerAnswer = boxAnswerAfter;
        const bool outerAnswered = boxAnswered;
        boxes.push_back({owner, atClick, 0, -1});
        KeyWatch watch(this, -1, int(boxes.size()) - 1);
        edit->installEventFilter(&watch);
        boxNumber = int(boxes.size()) - 1;
        box = &dialog;
        boxEdit = edit;
        boxSteps = 0;
        boxAnswered = false;
        boxAnswerAfter = std::uniform_int_distribution<int>(1, 4)(plan->ticks);
        boxes.back().openedAt = tick();
        if (made[owner].workBegunAt < 0) made[owner].workBegunAt = now;
        std::function<void()> turn = [&] {
            if (!dialog.isVisible()) return;
            if (box != &dialog) { // another box is up over it
                QTimer::singleShot(0, &dialog, turn);
                return;
            }
            if (boxSteps == 0) wsinput::Activate(&dialog);
            ++boxSteps;
            if (boxSteps > 200) {
                faults.push_back("a box was never answered (its answer lost)");
                dialog.reject();
                return;
            }
            if (boxSteps == boxAnswerAfter || (boxSteps > boxAnswerAfter && allMade() && boxSteps % 8 == 0))
            {
                wsinput::Click(ok, QPoint(3, 3));
                boxAnswered = true;
            }
            refresh();
            QTimer::singleShot(0, &dialog, turn);
        };
        QTimer::singleShot(0, &dialog, turn);
        const int number = boxNumber;
        QObject::connect(&dialog, &QDialog::finished, &dialog, [&, number] { // it has gone (its loop may still run)
            boxes[std::size_t(number)].closedAt = tick();
            box = outer;
            boxEdit = outerEdit;
            boxNumber = outerNumber;
            boxSteps = outerSteps;
            boxAnswerAfter = outerAnswer;
            boxAnswered = outerAnswered;
        });
        dialog.exec();
    }
    void keyLanded(const QString& text, int window, int boxLanded)
    {
        const auto it = keyOf.find(text.isEmpty() ? QChar() : text[0]);
        if (it == keyOf.end()) {
            faults.push_back("a key arrived that was not typed: " + text.toStdString());
            return;
        }
        Made& m = made[std::size_t(it->second)];
        if (m.starts == 0) {
            m.landedWindow = window;
            m.landedBox = boxLanded;
        }
        started(it->second);
    }

    // --- one schedule ------------------------------------------------------------------------------

    void reset(Schedule& s)
    {
        plan = &s;
        nextInput = 0;
        frame = 0;
        now = 0;
        made.clear();
        groups.clear();
        boxes.clear();
        running.clear();
        for (auto& c : clicksOn) c.clear();
        keyOf.clear();
        faults.clear();
        for (QLineEdit* e : edits) e->clear();
    }
    void run(Schedule& s)
    {
        reset(s);
        while (nextInput < s.inputs.size() && s.inputs[nextInput].frame == 0) make(s.inputs[nextInput++]);
        pump.DoEvents();
        for (int turn = 0; turn < 400; ++turn) {
            if (allMade() && done()) break;
            refresh();
        }
        for (int i = 0; i < 3; ++i) pump.DoEvents();
    }
    bool done() const
    {
        for (const Made& m : made)
            if (m.starts == 0) return false;
        return true;
    }

    // --- the rules ---------------------------------------------------------------------------------

    static std::string Name(const Made& m, int seq)
    {
        std::ostringstream o;
        o << "#" << seq << (m.kind == Kind::Click ? " click on B" : m.kind == Kind::Key ? " key into window " : " key into box ")
          << m.target;
        if (m.kind != Kind::Click) o << " '" << QString(m.key).toStdString() << "'";
        return o.str();
    }
    bool boxUpBetween(long from, long to) const
    {
        for (const Box& b : boxes)
            if (b.openedAt <= to && (b.closedAt < 0 || b.closedAt >= from)) return true;
        return false;
    }
    // A key aimed at a window that reached a box: allowed only for a box that a click made before
    // the key opened at once.
    bool mayReachBox(int seq, int boxIndex) const
    {
        const Box& b = boxes[std::size_t(boxIndex)];
        return b.atClick && b.owner < seq;
    }
    void check()
    {
        for (std::string& f : faults) ADD_FAILURE() << f;
        for (std::size_t i = 0; i < made.size(); ++i) {
            const Made& m = made[i];
            const int seq = int(i);
            // nothing lost, nothing twice
            if (m.starts != 1) {
                faults.push_back(Name(m, seq) + (m.starts == 0 ? " was lost" : " took effect twice"));
                continue;
            }
            // keys where they were aimed
            if (m.kind == Kind::Key && m.landedWindow != m.target &&
                !(m.landedWindow < 0 && m.landedBox >= 0 && mayReachBox(seq, m.landedBox)))
                faults.push_back(Name(m, seq) + " reached " +
                                 (m.landedWindow < 0 ? "box " + std::to_string(m.landedBox) + " (opened after it, by #" +
                                                           std::to_string(boxes[std::size_t(m.landedBox)].owner) + ")"
                                                     : "window " + std::to_string(m.landedWindow)));
            if (m.kind == Kind::BoxKey && m.landedBox != m.target)
                faults.push_back(Name(m, seq) + " did not reach its box");
            // order: no input takes effect before one made earlier, but input for a box that is up
            // goes past input for the windows it blocks (and for a box opened after it)
            for (std::size_t j = i + 1; j < made.size(); ++j) {
                const Made& later = made[j];
                if (later.starts != 1 || later.startedAt > m.startedAt) continue;
                const bool forABox = later.landedWindow < 0 && later.kind != Kind::Click;
                if (forABox && (m.landedWindow >= 0 || m.landedBox != later.landedBox)) continue;
                faults.push_back(Name(later, int(j)) + " took effect before " + Name(m, seq) + ", made earlier");
            }
            // the work too: none begins before that of an input made earlier has begun
            for (std::size_t j = i + 1; j < made.size() && m.workBegunAt >= 0; ++j) {
                const Made& later = made[j];
                if (later.workBegunAt >= 0 && later.workBegunAt < m.workBegunAt)
                    faults.push_back(Name(later, int(j)) + " began its work before " + Name(m, seq) + ", made earlier");
            }
            // the wait: the group it came in, and the first group of each input made before it that
            // took effect meanwhile; a box up meanwhile (its windows blocked) is waited for
            if (!boxUpBetween(m.madeAt, m.startedAt)) {
                for (const Group& g : groups) {
                    if (g.at <= m.madeAt || g.at >= m.startedAt) continue;
                    if (g.owner >= 0 && g.owner < seq && g.index == 0) continue;
                    faults.push_back(Name(m, seq) + " waited for a further group (" +
                                     (g.owner < 0 ? std::string("the refresh's") : "#" + std::to_string(g.owner) + "'s group " + std::to_string(g.index)) +
                                     ")");
                    break;
                }
            }
            // input made before a click was delivered never runs inside its handler before its work
            for (int outer : m.enclosing) {
                const Made& o = made[std::size_t(outer)];
                if (o.startedAt > m.madeAt && (o.workBegunAt < 0 || o.workBegunAt > m.startedAt))
                    faults.push_back(Name(m, seq) + " ran inside the handler of " + Name(o, outer) +
                                     " before its work, though made before it ran");
            }
        }
    }
    std::string describe(const Schedule& s) const
    {
        std::ostringstream o;
        for (int b = 0; b < kButtons; ++b) {
            const Behaviour& h = s.buttons[b];
            o << "  B" << b << ": groups";
            for (int g : h.groups) o << " " << g;
            o << (h.wholeHold ? ", held whole" : "") << (h.waitBetween ? ", waits between" : "")
              << (h.box == BoxAt::Click ? ", box at click" : h.box == BoxAt::End ? ", box at end" : "") << "\n";
        }
        for (std::size_t i = 0; i < made.size(); ++i)
            o << "  " << Name(made[i], int(i)) << " made at " << made[i].madeAt << ", took effect at " << made[i].startedAt
              << (made[i].landedWindow < 0 ? " in box " + std::to_string(made[i].landedBox) : std::string(" in window ") + std::to_string(made[i].landedWindow))
              << "\n";
        for (const Group& g : groups) o << "  group at " << g.at << " of " << g.owner << " (" << g.index << ")\n";
        for (const Box& b : boxes) o << "  box of #" << b.owner << " " << b.openedAt << ".." << b.closedAt << "\n";
        return o.str();
    }
    // Runs a schedule and checks it; false (with the seed printed) when a rule is broken.
    bool runAndCheck(unsigned seed)
    {
        Schedule s = MakeSchedule(seed);
        run(s);
        check();
        if (faults.empty()) return true;
        std::string all;
        for (const std::string& f : faults) all += "  " + f + "\n";
        ADD_FAILURE() << "schedule " << seed << " (replay: VANTOR_HOLD_SEED=" << seed << ")\n"
                      << all << describe(s);
        return false;
    }
};

TEST_P(HeldInputRules, HoldOnRandomSchedules)
{
    if (const char* replay = std::getenv("VANTOR_HOLD_SEED")) {
        if (GetParam() == 0) runAndCheck(unsigned(std::strtoul(replay, nullptr, 10)));
        return;
    }
    int failed = 0;
    for (int i = 0; i < kSchedulesPerBatch && failed < 3; ++i)
        if (!runAndCheck(unsigned(GetParam() * kSchedulesPerBatch + i + 1))) ++failed;
    RecordProperty("schedules", kSchedulesPerBatch);
}

INSTANTIATE_TEST_SUITE_P(Batches, HeldInputRules, ::testing::Range(0, kBatches));

} // namespace
