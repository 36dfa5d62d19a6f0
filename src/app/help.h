#pragma once
// Help texts and the shared help window. A help topic is data: its lines (a line may be limited
// to some unit types), the window size in twips that suits them and whose line breaks they are.
// Every help button shows its topic with one call.
#include <cstddef>
#include <span>
#include <QString>

class Vantor;

// True when a line belongs in the text for the connected unit type (glbUnitType).
using UnitTypeTest = bool (*)(const QString& unitType);

struct HelpLine {
    constexpr HelpLine(const char* t, UnitTypeTest w = nullptr) : text(t), when(w) {}
    const char* text;
    UnitTypeTest when; // nullptr: every unit type
};

// Whose line breaks a topic's lines are: lines given as they stand, kept so even where one is
// wider than the window (it wraps there), or lines written here to fit the window's width in
// the help font, none wrapping at the topic's size (tables keep their columns).
enum class HelpLines { AsGiven, FitWidth };

struct HelpTopic {
    std::span<const HelpLine> lines;
    int widthTwips;  // outer size of the help window
    int heightTwips;
    HelpLines breaks;
};

template <std::size_t N>
constexpr HelpTopic MakeHelpTopic(const HelpLine (&lines)[N], int widthTwips, int heightTwips, HelpLines breaks)
{
    return HelpTopic{std::span<const HelpLine>(lines, N), widthTwips, heightTwips, breaks};
}

// The topic's text for a unit type: its lines joined by CR LF.
QString HelpText(const HelpTopic& topic, const QString& unitType);

// Fills the help window with a text and gives it a size: the window is shown (it keeps its
// position), its text replaced and its outer size set (a hidden window gets its size before it
// shows).
void ShowHelp(Vantor& app, const QString& text, int widthTwips, int heightTwips, HelpLines breaks);
// The same with a topic's text for the current unit type.
void ShowHelpTopic(Vantor& app, const HelpTopic& topic);
