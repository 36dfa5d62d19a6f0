#pragma once
// Main-window buttons whose handlers belong to a subsystem above the application: the subsystem's
// installer binds its handler to the button's control name.
#include <functional>
#include <map>
#include <QString>

class MainButtons {
public:
    using Handler = std::function<void()>;
    void bind(const QString& controlName, Handler h) { handlers_[controlName] = std::move(h); }
    bool bound(const QString& controlName) const { return handlers_.count(controlName) != 0; }
    // Runs the bound handler; a button without one does nothing.
    void click(const QString& controlName) const
    {
        auto it = handlers_.find(controlName);
        if (it != handlers_.end() && it->second) it->second();
    }

private:
    std::map<QString, Handler> handlers_;
};
