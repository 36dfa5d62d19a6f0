#pragma once
// Base of every window: a QWidget with its window number. Windows are created hidden the first
// time the program refers to them (Forms::get).
#include <QPointer>
#include <QVariant>
#include <QWidget>

class Vantor;

class VForm : public QWidget {
    Q_OBJECT
public:
    VForm(Vantor& app, int number, const QString& caption);
    ~VForm() override;
    int number() const { return number_; }
    Vantor& app() { return app_; }
    // The window's refresh routine (its contents' reads and writes).
    virtual void refresh() {}
    // The window's turn of the refresh cycle: by default its refresh routine while it is visible.
    // A window whose routine also works hidden, or does other work on its turn, overrides it.
    virtual void turn()
    {
        if (isVisible()) refresh();
    }

protected:
    void closeEvent(QCloseEvent* e) override;
    bool event(QEvent* e) override;
    // The window became the active one. `fromOtherWindow`: the user brought it forward from
    // another window of the program, not on the return from a message box or file dialog the
    // window opened itself. Windows whose activation handler runs on every activation ignore it.
    virtual void activated(bool fromOtherWindow) {}
    void showEvent(QShowEvent* e) override;
    void moveEvent(QMoveEvent* e) override;

private:
    Vantor& app_;
    int number_;
    bool fitted_ = false; // the kit has fitted the window to its contents and the screen
    static inline QPointer<VForm> lastActivated_; // the program's window that was activated last
};

// A control's Tag, kept as a property on the widget.
inline QString Tag(const QWidget* w) { return w->property("Tag").toString(); }
inline void SetTag(QWidget* w, const QString& t) { w->setProperty("Tag", t); }
