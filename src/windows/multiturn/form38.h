#pragma once
// The power-cycle test: on each of its turns the window runs one whole test cycle of a drive whose
// supply equipment outside the program switches off and on. It watches for the boot-up message,
// takes a snapshot of the multiturn values, starts the node and returns it to pre-operational,
// classifies whether the multiturn reference and the position survived, counts the outcome, and
// stops or rehomes as the user has chosen.
#include <array>
#include <QLineEdit>
#include <QPushButton>

#include "app/controls.h"
#include "app/vform.h"

class Form38 : public VForm {
    Q_OBJECT
public:
    explicit Form38(Vantor& app);

    void refresh() override { RunPvlCyclePowerTest(); }
    void RunPvlCyclePowerTest();

    void Cmd38Continue_Click();
    void Cmd38_RehomeYorN_Click();

    QLineEdit* Text38_AppVersion;
    QLineEdit* Text38_DateTime;
    QLineEdit* Text38CodeStep;
    QLineEdit* Text38TestMsg;
    QLineEdit* Text38Msg2;
    QLineEdit* Text38bFound;
    std::array<QLineEdit*, 6> Text38MiscMsg;
    QLineEdit* Text38_SearchAfterBootMs;
    QLineEdit* Text38_AfterSearchWaitMs;
    QLineEdit* Text38FailCount;
    QLineEdit* Text38PassCount1;
    QLineEdit* Text38PassCount2;
    QLineEdit* Text38PassCount3;
    QLineEdit* Text38_VextBatLowest;
    QLineEdit* Text38_VscLowest;
    QLineEdit* Text38Summary;
    QLineEdit* Text38Summary2;
    QLineEdit* Text38ReHome;
    QPushButton* Cmd38Continue;
    QPushButton* Cmd38_RehomeYorN;

    // How long the boot-up search goes on without a boot-up message, ms.
    static constexpr int kSearchLimitMs = 25151;
    // Adapter status that ends the search at once.
    static constexpr uint32_t kSearchEndStatus = 0x1C20;
    // The position the drive is parked at before each power cycle, and the tolerance.
    static constexpr int kHomePosition = 4141;
    static constexpr int kPositionTolerance = 2;

private:
    struct Snapshot;
    bool bootUpSearch(bool& found, int& shown);
    void takeSnapshot(Snapshot& s);
    bool startAndReadStatusword(int& pdoStatusword);
    int classify(const Snapshot& s, int pdoStatusword) const;
    void showSummaries(const Snapshot& s, int pdoStatusword);
    void stop();
    void rehomeDecision();
};

// The outcomes of a cycle: 1 failed (reference kept, position lost); 2-4 passed.
struct PvlOutcome {
    int number;
    const char* text;
};
inline constexpr PvlOutcome kPvlOutcomes[] = {
    {1, "Failed, RefNotLost PositionIsLost"},
    {2, "Passed, RefNotLost PositionOk"},
    {3, "Passed, RefIsLost PositionOk"},
    {4, "Passed, RefIsLost PositionIsLost"},
};
// Outcome number for a snapshot: the reference is kept when the status byte has none of the bits
// C5h and both statuswords (read and received) read 660h under mask FFFh.
int PvlOutcomeOf(int statByte, int statusword, int pdoStatusword, int position);

inline constexpr CaptionStep kStopModeCycle[] = {
    {"Continue Mode"}, {"Stop On 1"}, {"Stop On 4"}, {"Stop On 1, 4"}};
inline constexpr CaptionStep kRehomeCycle[] = {{"No Rehome on Stop"}, {"Yes Rehome on Stop"}};
