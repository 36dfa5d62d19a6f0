#pragma once
// The program's windows Form1..Form38, created hidden on first reference. Each subsystem's
// installer registers the factories of its windows with the program's Forms.
#include <array>
#include <cstdio>
#include <functional>
#include <memory>
#include <span>
#include <typeinfo>
#include <QString>

class VForm;
class Vantor;

struct WindowRow {
    int number;
    const char* caption;
};
// Captions of the windows (data): number -> caption; nullptr for numbers without a window.
const char* WindowCaption(int n);

class Forms {
public:
    explicit Forms(Vantor& app);
    ~Forms();
    using Factory = std::function<VForm*(Vantor&)>;
    // A window's turn of the refresh cycle when it is not the window's own turn() (window 2's
    // sampler runs without creating its window).
    using Turn = std::function<void(Vantor&)>;

    // Registers window n's class; unregistered numbers get a plain window with the caption.
    void setFactory(int n, Factory f);
    // A subsystem's windows as its installer lists them: number, title (as the window shows it)
    // and factory.
    struct Entry {
        int number;
        const char* title;
        Factory make;
    };
    void install(std::span<const Entry> windows);
    // The title an installer listed for window n, or nullptr.
    const char* listedTitle(int n) const { return n >= 1 && n <= 38 ? titles_[n] : nullptr; }
    void setTurn(int n, Turn t);

    // The window, created (hidden, its load handler run) when it does not exist yet.
    VForm& get(int n);
    // The window as its class; a window of another class is a programming error and stops here.
    template <class T> T& as(int n)
    {
        VForm& f = get(n);
        T* t = dynamic_cast<T*>(&f);
        if (!t) badCast(n, typeid(T).name());
        return *t;
    }
    bool exists(int n) const { return n >= 1 && n <= 38 && forms_[n] != nullptr; }
    bool isVisible(int n) const;
    bool destroyedOnClose(int n) const { return n == 31 || n == 18; }
    // Forgets the window and destroys it; a window inside its own turn is destroyed once the
    // turn has returned.
    void release(int n);
    // Runs window n's turn (its registered turn or its turn()), keeping the window alive until
    // the turn returns.
    void runTurn(int n);

private:
    [[noreturn]] static void badCast(int n, const char* type);
    Vantor& app_;
    std::array<VForm*, 39> forms_{};
    std::array<Factory, 39> factories_{};
    std::array<const char*, 39> titles_{};
    std::array<Turn, 39> turns_{};
    std::array<int, 39> turnDepth_{};
    std::array<VForm*, 39> dying_{}; // released inside its own turn
};
