#pragma once
// The program's windows Form1..Form38, created hidden on first reference.
#include <array>
#include <functional>
#include <memory>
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
    // The window, created (hidden, its load handler run) when it does not exist yet.
    VForm& get(int n);
    template <class T> T& as(int n) { return static_cast<T&>(get(n)); }
    bool exists(int n) const { return n >= 1 && n <= 38 && forms_[n] != nullptr; }
    bool isVisible(int n) const;
    bool destroyedOnClose(int n) const { return n == 31 || n == 18; }
    // Destroys the window later (after its close event).
    void release(int n);
    using Factory = std::function<VForm*(Vantor&)>;
    // Windows register their class here; unregistered numbers get a plain window with the caption.
    static void setFactory(int n, Factory f);

private:
    Vantor& app_;
    std::array<VForm*, 39> forms_{};
};
